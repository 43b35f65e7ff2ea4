// Tells when something may have changed in the install folders, through inotify: a window re-reads the
// formats' status then, instead of polling, and so sees what another window or the command line did.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class FolderWatcher final
{
public:
    FolderWatcher();
    ~FolderWatcher();

    // Watches these folders, and the folder holding each so that a folder made or removed later is seen.
    // Calling it again replaces what was watched; folders that do not exist yet are skipped.
    void watch (const std::vector<juce::File>& folders);

    // Readable when events are pending; -1 when the system gave no inotify instance.
    int descriptor() const noexcept { return fd; }

    // Reads every pending event without waiting. True when there was at least one: then watch() again, so
    // that a folder that has just appeared is watched too.
    bool takeChanges();

private:
    void clear();

    int fd = -1;
    std::vector<int> watches;

    JUCE_DECLARE_NON_COPYABLE (FolderWatcher)
};
