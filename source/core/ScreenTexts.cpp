// The main screen's words.
#include "ScreenTexts.h"

#include "ProjectInfo.h"

#include <array>
#include <utility>

namespace ScreenTexts
{
juce::String makerName()
{
    // The name is cut at the first comma; a company name without one is kept whole.
    return juce::String (ProjectInfo::companyName).upToFirstOccurrenceOf (",", false, false).trim();
}

juce::String installerCaption()
{
    const juce::String displayName (ProjectInfo::displayName);
    const auto maker = makerName();
    // The space belongs to the test, so a longer word that merely begins with the maker's name is
    // not cut. With "Veltrona" (8 letters), substring (9) of "Veltrona Plugin Manager" leaves
    // "Plugin Manager".
    const auto name = displayName.startsWith (maker + " ") ? displayName.substring (maker.length() + 1) : displayName;
    return name.toUpperCase();
}

juce::String installerVersion() { return "v" + juce::String (ProjectInfo::versionString); }

juce::String extraHelp (const juce::String& buttonName)
{
    // Built on each call, because the website text includes the maker's name.
    const std::array<std::pair<const char*, juce::String>, 6> help{ {
        { "EULA", "Click to read End-User License Agreement" },
        { "MANUAL", "Click to open product manual in your web browser" },
        { "WEBSITE", "Click to open product page on the " + makerName() + " website" },
        { "SUPPORT", "Email and Discord support" },
        { "SETTINGS", "Click to set the install folder for each format" },
        { "CHANGES", "Click to view release notes" },
    } };

    for (const auto& [name, text] : help)
        if (buttonName == name)
            return text;

    return {};
}

juce::String formatHelp (const juce::String& format, const FormatStatus& status, const juce::String& version)
{
    // Each check below relies on the ones before it: from here on a bundle is present, and after
    // the two early returns on its version there is one to compare.
    if (status.state == FormatStatus::notInstalled)
        return "Select to install " + format;

    const auto& installed = status.installedVersion;

    // A changed bundle that does not claim to be newer is repaired by installing over it.
    if (status.state == FormatStatus::modified && (installed.isEmpty() || installed.compareNatural (version) <= 0))
        return format + " was modified since it was installed: select and install to repair it";

    // Without a version to compare, say what happens to the bundle there.
    if (installed.isEmpty())
        return "Select to replace the installed " + format + " with " + version;

    // Natural order compares runs of digits as numbers, so 2.10.0 counts as newer than 2.9.0,
    // which a plain text comparison would reverse. A modified bundle gets this far only when it
    // claims a newer version, so it ends at the downgrade text: 2.4.0 there against 2.3.0 here.
    const auto order = installed.compareNatural (version);

    if (order < 0)
        return "Select to update " + format + " from v" + installed + " to " + version;

    if (order == 0)
        return "Select to reinstall " + format + " " + version;

    return "Select to downgrade " + format + ": replaces the newer v" + installed + " with " + version;
}

juce::String installHelp (bool runFinished, bool runFailed)
{
    // Before a run has finished, runFailed has no effect, so its default value does not matter to
    // such callers.
    if (! runFinished)
        return "Click to install selected. Shift-click to uninstall selected";

    return runFailed ? juce::String ("Click to return to the formats and try again")
                     : juce::String ("Click to return to the formats");
}

juce::String nothingSelectedHelp() { return "Select one or more formats first: nothing to install or uninstall"; }

juce::String installCaption (bool uninstall) { return uninstall ? "UNINSTALL" : "INSTALL"; }

juce::String doneCaption() { return "DONE"; }

juce::String confirmUninstallCaption() { return "UNINSTALL?"; }

juce::String confirmUninstallHelp (const juce::StringArray& formats)
{
    // An empty list still gives a complete sentence: "Click again to remove nothing (no format is
    // selected). Anything else cancels".
    const auto what =
        formats.isEmpty() ? juce::String ("nothing (no format is selected)") : formats.joinIntoString (", ");
    return "Click again to remove " + what + ". Anything else cancels";
}

juce::String runHeadline (bool succeeded, bool wasUninstall)
{
    // The outcome is chosen before the kind, so a failed uninstall reads "UNINSTALL FAILED" and
    // never "UNINSTALLED".
    if (succeeded)
        return wasUninstall ? "UNINSTALLED" : "INSTALLED";

    return wasUninstall ? "UNINSTALL FAILED" : "INSTALL FAILED";
}

juce::String runningHeadline (const RunTracker::Snapshot& progress)
{
    // A stop request outranks waiting, and waiting outranks the kind of run: an uninstall that
    // waits and is then asked to stop reads "CLOSING".
    if (progress.stopAsked)
        return "CLOSING";

    // One waiting format is enough, even while others are further on.
    if (progress.anyWaiting())
        return "WAITING";

    return progress.uninstall ? "UNINSTALLING" : "INSTALLING";
}

juce::String runningCaption() { return "WORKING"; }

juce::String runningHelp (bool stopAsked)
{
    // The text promises completion just for formats under way, matching askToStop(), after which
    // no further format starts.
    if (stopAsked)
        return "Closing once the formats under way are complete";

    return "Keys and clicks are ignored until the run ends. Closing lets the formats under way complete";
}

juce::String runStepLine (int format, RunTracker::Step step, int secondsWaited)
{
    using Step = RunTracker::Step;
    juce::String what;

    // There is no default case, which lets a compiler that checks enum switches point out a step
    // added without words.
    switch (step)
    {
        case Step::notInRun:
            // Returns before the format's name is added, so a format outside the run gives an
            // empty line and not a bare "LV2: ".
            return {};
        case Step::starting:
            what = "starting";
            break;
        case Step::waiting:
            // This is the one step that uses secondsWaited; for the others the value is ignored.
            what = "waiting for another run (" + juce::String (secondsWaited) + " s)";
            break;
        case Step::unpacking:
            what = "unpacking";
            break;
        case Step::syncing:
            what = "syncing to disk";
            break;
        case Step::removing:
            what = "removing";
            break;
        case Step::done:
            what = "done";
            break;
    }

    // The index is not checked here, so format must be a valid position in formatTable.
    return juce::String (formatTable[(size_t) format].name) + ": " + what;
}

juce::String runResultLine (int format, const FormatResult& result, bool wasUninstall, const juce::String& version)
{
    // Failure is tested first, so a failed uninstall shows its reason instead of "removed". The
    // version appears only after a successful install; an uninstall never mentions it.
    const auto outcome = ! result.succeeded() ? reasonText (result)
                         : wasUninstall       ? juce::String ("removed")
                                              : "installed " + version;
    return juce::String (formatTable[(size_t) format].name) + ": " + outcome;
}
} // namespace ScreenTexts
