// Installing and uninstalling bundles from archive bytes. A bundle is replaced only once the whole new
// bundle has been unpacked: a failed update leaves the old one exactly as it was.
#pragma once

#include "InstallError.h"

#include <juce_core/juce_core.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// One format's part of a run.
struct InstallJob
{
    bool selected = false;
    juce::File installFolder; // empty: not configured
    juce::String bundleName;  // "Quillon.vst3"
    const void* archiveData = nullptr;
    size_t archiveSize = 0;
};

// What a format's part of a run is doing, as RunOptions::onStep tells it.
enum class RunStep
{
    unpacking, // the new bundle is being written into its staging area
    syncing,   // the new bundle is being written through to the disk
    removing   // the old bundle is leaving its folder and being deleted
};

// How a run goes about its work.
struct RunOptions
{
    // Every file of a new bundle, and the folders that name it, reach the disk before and after the swap.
    // Only the benchmark turns this off, to show what it costs.
    bool durable = true;

    // Called once when the run has waited over a second for another run on the same folders.
    std::function<void()> onLongWait;

    // How long to wait for another run's lock before giving up (those formats then fail with ETIMEDOUT);
    // negative: as long as it takes.
    std::chrono::milliseconds lockWaitLimit{ -1 };

    // Called when the run gave up waiting, with the path of the lock another run holds.
    std::function<void (const std::string& lockPath)> onLockTimeout;

    // Called once the run holds its folders, before any of them changes.
    std::function<void()> onLocksHeld;

    // Called with each attempted job's index as soon as its part has ended, on the thread that did it.
    std::function<void (int format)> formatDone;

    // Called with a job's index as its part moves on to a step, on the thread that does it.
    std::function<void (int format, RunStep step)> onStep;

    // Asked while the run waits for another run and before each job starts: once it says true, no further
    // job starts (those fail with ECANCELED and are left as they were); jobs under way run to their end.
    std::function<bool()> shouldStop;

    // Called once at the end of a run, when its clean-up put right what killed runs left or could not remove
    // a staging area (its own or an earlier one).
    std::function<void (const std::vector<CleanupNote>& notes)> onCleanupNotes;
};

namespace InstallEngine
{
// Each call below is one run: it waits while another run (of this or another process) works on the same
// folders, and first removes the staging areas that runs which were killed left there.

// Unpacks the archive (whose top level holds exactly bundleName) and puts it in place of
// installFolder / bundleName.
FormatResult installBundle (const juce::File& installFolder,
                            const juce::String& bundleName,
                            const void* archiveData,
                            size_t archiveSize);

// Moves installFolder / bundleName out of the folder in one step, then deletes it; symbolic links are
// removed as links, never followed. An absent bundle counts as removed; a bundle that cannot be moved is
// left whole.
FormatResult uninstallBundle (const juce::File& installFolder, const juce::String& bundleName);

// A whole run over any number of jobs; unselected jobs are not attempted. The results, and the numbers
// given to formatDone, follow the jobs' order. Returns when every job is done (the archives may be unpacked
// side by side).
std::vector<FormatResult>
    run (const std::vector<InstallJob>& jobs, bool uninstall, const RunOptions& options = RunOptions());

// Removes the staging areas beside and inside these folders that no live run holds, first putting back whole
// any bundle that a killed run left between places; never waits. Every start of the program calls it. Says
// what it put right and which areas could not be removed.
std::vector<CleanupNote> removeStaleStaging (const std::vector<juce::File>& installFolders);
} // namespace InstallEngine
