// Install errors: classifying an errno and the words that name an error.
#include "InstallError.h"

#include "StagingArea.h"

#include <cerrno>
#include <cstring>

// Sorts the errno of a failed step into an error kind, builds the results that carry it, and turns
// finished results and clean-up notes into text. Results start in succeeded, failedWith or
// failedWithErrno, which mark them attempted; warnAbout may then add a late failure to one that
// succeeded. The errno is kept beside the kind because systemError covers many errnos and its
// words come from that number alone. No state is shared between calls, so worker threads can build
// results side by side.
InstallError errorForErrno (int errnoValue)
{
    switch (errnoValue)
    {
        case ENOSPC:
        case EDQUOT:
            return InstallError::diskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return InstallError::notWritable;
        case ENAMETOOLONG:
            return InstallError::pathTooLong;
        case ELOOP:
            return InstallError::linkInTheWay;
        default:
            return InstallError::systemError;
    }
}

// A default FormatResult does not count as succeeded, because attempted starts false; an
// unselected job's result stays that way.
FormatResult succeeded()
{
    FormatResult result;
    result.attempted = true;
    return result;
}

// EDQUOT gives diskFull with EDQUOT kept beside it. Even 0 gives a failure, since it falls through
// to systemError, so callers test for 0 first.
FormatResult failedWithErrno (int errnoValue) { return failedWith (errorForErrno (errnoValue), errnoValue); }

FormatResult failedWith (InstallError error, int errnoValue)
{
    FormatResult result;
    result.attempted = true;
    result.error = error;
    result.errnoValue = errnoValue;
    return result;
}

void warnAbout (FormatResult& result, InstallWarning warning, int errnoValue)
{
    // The first warning stays; a later one is dropped.
    if (! result.succeeded() || result.warning != InstallWarning::none)
        return;

    result.warning = warning;
    result.warningErrno = errnoValue;
}

namespace
{
juce::String errnoWords (int errnoValue)
{
    // Runs may end on worker threads: the thread-safe form, GNU flavour (returns the text to use).
    char buffer[256] = {};
    // The returned pointer may be to a constant string with buffer left untouched, so the text is
    // taken from it and not from buffer.
    return juce::String (strerror_r (errnoValue, buffer, sizeof (buffer))).toLowerCase();
}

juce::String words (const FormatResult& result)
{
    switch (result.error)
    {
        case InstallError::none:
            return {};
        case InstallError::notConfigured:
            return "no install folder set";
        case InstallError::invalidBundleName:
            return "invalid bundle name";
        case InstallError::folderIsFile:
            return "install folder is a file";
        case InstallError::folderIsBrokenLink:
            return "install folder is a broken link";
        case InstallError::notWritable:
            return "folder not writable";
        case InstallError::diskFull:
            return "disk full";
        case InstallError::pathTooLong:
            return "path too long";
        case InstallError::damagedArchive:
            return "damaged archive";
        case InstallError::refusedArchiveEntry:
            return "refused archive entry";
        case InstallError::outOfMemory:
            return "out of memory";
        case InstallError::linkInTheWay:
            return "a link is in the way (links are not followed there)";
        case InstallError::changeableByOthers:
            return result.path + " is writable by other users; refused when running as root";
        case InstallError::notOurLockFile:
            // For this kind errnoValue holds the negative code from taking the lock, not an errno,
            // so it must not reach errnoWords.
            return result.path + " is not our lock file ("
                   + juce::String (Staging::describeNotOurLock (result.errnoValue)) + ")";
        // The one kind without words of its own: it leaves the switch and is described by its
        // errno.
        case InstallError::systemError:
            break;
    }

    return errnoWords (result.errnoValue);
}
} // namespace

juce::String reasonText (const FormatResult& result)
{
    const auto text = words (result);

    // Errors that name their file say so themselves; the others name it after their words (a lock's path).
    if (result.path.isEmpty() || result.error == InstallError::changeableByOthers
        || result.error == InstallError::notOurLockFile)
        return text;

    // A lock wait that ran out lands here: ETIMEDOUT is a systemError, so its errno words are
    // followed by the lock's path in brackets.
    return text + " (" + result.path + ")";
}

juce::String warningText (const FormatResult& result)
{
    switch (result.warning)
    {
        case InstallWarning::none:
            return {};
        case InstallWarning::notSynced:
            return "could not sync to disk: " + errnoWords (result.warningErrno);
    }

    return {};
}

juce::String cleanupText (const CleanupNote& note)
{
    // The path is held as UTF-8 bytes; without this conversion, names with non-ASCII letters would
    // come out garbled.
    const auto path = juce::String::fromUTF8 (note.path.c_str());

    switch (note.kind)
    {
        case CleanupNote::restoredOld:
            return "restored the previous bundle " + path + " left by an interrupted run";
        case CleanupNote::finishedNew:
            return "finished putting the new bundle " + path + " in place after an interrupted run";
        case CleanupNote::finishedRemoval:
            return "finished removing " + path + ", which an interrupted run had left partly deleted";
        case CleanupNote::areaNotRemoved:
            return "could not remove the staging area " + path + " (" + errnoWords (note.errnoValue)
                   + "); it stays, and the next start tries again";
    }

    return {};
}
