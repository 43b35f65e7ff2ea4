// The main screen's words, without a window: the hover help of every button, the captions around the
// install pill and the lines that report a finished run. The maker and the installer's version come from
// the build's project info.
#pragma once

#include "FormatStatus.h"
#include "Formats.h"
#include "InstallError.h"
#include "RunTracker.h"

#include <juce_core/juce_core.h>

namespace ScreenTexts
{
// The maker's name without its legal form: "Veltrona" of "Veltrona, Inc.".
juce::String makerName();

// The installer's name below the maker's logo: "PLUGIN MANAGER" of "Veltrona Plugin Manager".
juce::String installerCaption();

// "v1.3.0": the installer's own version.
juce::String installerVersion();

// The hover help of an extras button ("EULA", "WEBSITE", ...); empty for other names.
juce::String extraHelp (const juce::String& buttonName);

// The hover help of a format row: what selecting it and installing will do to what is there.
juce::String formatHelp (const juce::String& format, const FormatStatus& status, const juce::String& version);

// The hover help of the install pill: before a run, or after one (when it leads back to the formats).
juce::String installHelp (bool runFinished, bool runFailed = true);

// The hover help of the install pill while no format is selected, and so it does nothing.
juce::String nothingSelectedHelp();

// The caption beneath the install pill, and after a run, when the pill leads back to the formats.
juce::String installCaption (bool uninstall);
juce::String doneCaption();

// The caption while an uninstall waits for its confirming second activation.
juce::String confirmUninstallCaption();

// The help line meanwhile: what a second activation removes, and that anything else cancels.
juce::String confirmUninstallHelp (const juce::StringArray& formats);

// The headline over a finished run, naming its kind: "INSTALLED", "UNINSTALLED", "INSTALL FAILED", ...
juce::String runHeadline (bool succeeded, bool wasUninstall);

// While a run works: the headline ("INSTALLING", "UNINSTALLING", "WAITING" while another run holds the folders,
// "CLOSING" once the window waits to close), the caption beneath the pill and the help line.
juce::String runningHeadline (const RunTracker::Snapshot& progress);
juce::String runningCaption();
juce::String runningHelp (bool stopAsked);

// One format's line while a run works: "LV2: unpacking", "VST3: waiting for another run (12 s)".
juce::String runStepLine (int format, RunTracker::Step step, int secondsWaited);

// One format's line after a run: "CLAP: installed 2.3.0", "VST3: removed", "VST3: install folder is a file".
juce::String runResultLine (int format, const FormatResult& result, bool wasUninstall, const juce::String& version);

// The lines of the formats the run was asked to do, in table order.
template <typename Results>
juce::StringArray runResultLines (const Results& results, bool wasUninstall, const juce::String& version)
{
    juce::StringArray lines;

    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].attempted)
            lines.add (runResultLine ((int) i, results[i], wasUninstall, version));

    return lines;
}
} // namespace ScreenTexts
