// Installing and uninstalling bundles from archive bytes. A bundle is replaced only once the whole new
// bundle has been unpacked: a failed update leaves the old one exactly as it was.
#pragma once

#include "InstallError.h"

#include <juce_core/juce_core.h>
#include <array>

// One format's part of a run.
struct InstallJob
{
    bool selected = false;
    juce::File installFolder; // empty: not configured
    juce::String bundleName;  // "Quillon.vst3"
    const void* archiveData = nullptr;
    size_t archiveSize = 0;
};

namespace InstallEngine
{
// Unpacks the archive (whose top level holds exactly bundleName) and puts it in place of
// installFolder / bundleName.
FormatResult installBundle (const juce::File& installFolder,
                            const juce::String& bundleName,
                            const void* archiveData,
                            size_t archiveSize);

// Removes installFolder / bundleName; symbolic links are removed as links, never followed.
// An absent bundle counts as removed.
FormatResult uninstallBundle (const juce::File& installFolder, const juce::String& bundleName);

// A whole run over the three formats, in format order; unselected formats are not attempted.
// Returns when every format is done (the archives may be unpacked side by side).
std::array<FormatResult, 3> run (const std::array<InstallJob, 3>& jobs, bool uninstall);
} // namespace InstallEngine
