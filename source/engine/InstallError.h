// What went wrong for one format in an install run: one error kind plus the errno behind it. Words for
// people are made at the edge (the screen, the terminal) by reasonText.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

enum class InstallError
{
    none,
    notConfigured,      // no install folder set
    invalidBundleName,  // the bundle name is not a plain file name
    folderIsFile,       // the install folder, or a folder on its path, is a file
    folderIsBrokenLink, // the install folder is a link to nothing
    notWritable,        // EACCES, EPERM, EROFS
    diskFull,           // ENOSPC, EDQUOT
    pathTooLong,        // ENAMETOOLONG
    damagedArchive,     // the embedded archive does not read back as written
    refusedArchiveEntry,
    outOfMemory,
    linkInTheWay,       // ELOOP: a link where the run must find a folder or file of its own
    changeableByOthers, // root, and a folder (path) that another user can change
    notOurLockFile,     // path is a link or something else that is not our lock; errnoValue says which
    systemError         // any other errno
};

// What went wrong after the new state was already in place: the run still succeeded.
enum class InstallWarning
{
    none,
    notSynced // the swap is done, but syncing it to the disk failed
};

// The error kind of an errno from a file-system call.
InstallError errorForErrno (int errnoValue);

// The outcome of one format in one run.
struct FormatResult
{
    bool attempted = false; // the format was selected for the run
    InstallError error = InstallError::none;
    int errnoValue = 0;        // the errno behind the error, 0 when none was involved
    juce::String path;         // the folder or file an error names, where it names one
    bool foundNothing = false; // an uninstall that found no bundle to remove
    InstallWarning warning = InstallWarning::none;
    int warningErrno = 0; // the errno behind the warning

    bool succeeded() const { return attempted && error == InstallError::none; }
};

// An attempted format that went well, a failed one, and one failed by an errno from a file-system call.
FormatResult succeeded();
FormatResult failedWith (InstallError error, int errnoValue = 0);
FormatResult failedWithErrno (int errnoValue);

// Marks a succeeded result with a late failure; a failed result keeps its error alone.
void warnAbout (FormatResult& result, InstallWarning warning, int errnoValue);

// Short words for the screen and the terminal: "folder not writable", "disk full", ...; empty on success.
juce::String reasonText (const FormatResult& result);

// Short words for a warning: "could not sync to disk: input/output error"; empty when there is none.
juce::String warningText (const FormatResult& result);

// What putting right or clearing away the leftovers of runs did, for the user to hear about: a bundle put
// back whole after a run was killed half way through, or a staging area that could not be removed.
struct CleanupNote
{
    enum Kind
    {
        restoredOld,     // the old bundle, moved aside by a killed run, is back in place
        finishedNew,     // the new bundle of a killed run, complete and synced, was put in place
        finishedRemoval, // a bundle a killed run was deleting in place is gone
        areaNotRemoved   // a staging area is left where it is; a later start tries again
    };

    Kind kind = areaNotRemoved;
    std::string path; // the bundle, or the staging area
    int errnoValue = 0;

    bool operator== (const CleanupNote& other) const { return kind == other.kind && path == other.path; }
};

// "restored the previous bundle /home/u/.vst3/Quillon.vst3 left by an interrupted run", ...
juce::String cleanupText (const CleanupNote& note);
