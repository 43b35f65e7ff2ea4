// Putting a format's new bundle in place and taking its bundle away. Where the file system refuses the atomic
// exchange, or any move of the bundle, the staging area holds a synced record of what is under way, for the
// next start to finish after a kill.
#include "BundleSwap.h"

#include "SwapRecord.h"
#include "Unpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// The folders whose entries make the new bundle visible: the install folder, and its parent, which may have
// just gained the install folder.
int syncInstallFolder (const FormatTarget& target)
{
    if (const auto error = FileOps::syncFd (target.install.get()); error != 0)
        return error;

    FileOps::Fd parent;

    if (FileOps::openFolder (FileOps::parentOf (target.installPath), parent) != 0)
        return 0;

    return FileOps::syncFd (parent.get());
}

// The record of what a run is about to do to the bundle, written into its area before the step, for the
// next start to finish if the run is killed in the middle.
int writeRecord (const FormatTarget& target, const Staging::Place& place, int area, SwapRecord::Stage stage)
{
    SwapRecord::Record record;
    struct stat folder;

    if (fstat (target.install.get(), &folder) != 0)
        return errno;

    record.folder =
        place.path == target.installPath ? "." : target.installPath.substr (target.installPath.rfind ('/') + 1);
    record.bundle = target.name;
    record.folderDevice = folder.st_dev;
    record.folderInode = folder.st_ino;
    record.stage = stage;
    return SwapRecord::write (area, record);
}

// Deletes the bundle where it is, once the record says so; a failed deletion keeps the area, for the next
// start to try again.
int removeInPlace (const FormatTarget& target,
                   const Staging::Place& place,
                   Staging::Area& area,
                   SwapRecord::Stage stage)
{
    if (const auto error = writeRecord (target, place, area.fd(), stage); error != 0)
        return error;

    FileOps::hook ("beforeInPlaceRemoval");

    if (const auto error = FileOps::removeTreeAt (target.install.get(), target.name); error != 0)
    {
        area.keep();
        return error;
    }

    return 0;
}

// Where neither rename can move the old bundle (the lower layer of an overlay): it is deleted where it is and
// the new one, synced in the area, moves in. A kill on the way is finished by the next start.
FormatResult replaceInPlace (const FormatTarget& target, const Staging::Place& place, Staging::Area& area)
{
    if (const auto error = removeInPlace (target, place, area, SwapRecord::Stage::replaceInPlace); error != 0)
        return failedWithErrno (error);

    FileOps::hook ("afterInPlaceRemoval");

    if (const auto error = FileOps::moveNoReplace (area.fd(), "new", target.install.get(), target.name); error != 0)
    {
        area.keep();
        return failedWithErrno (error);
    }

    return succeeded();
}

// The run's own area goes once its part is done; one that cannot is left, and said.
void removeArea (FormatTarget& target, const Staging::Place& place, Staging::Area& area)
{
    const auto path = place.path + "/" + area.folderName();

    if (const auto error = area.remove(); error != 0)
        target.notes.push_back ({ CleanupNote::areaNotRemoved, path, error });
}

FormatResult installThrough (FormatTarget& target,
                             Staging::Place& place,
                             Staging::Area& area,
                             bool durable,
                             const BundleSwap::StepReport& step,
                             bool& retry)
{
    retry = false;
    Unpacker unpacker (area.fd(), "new", durable);
    step (RunStep::unpacking);

    if (auto result = unpacker.unpack (target.entries); ! result.succeeded())
        return result;

    // The bytes are on the disk before the bundle's name can point at them.
    if (durable)
    {
        step (RunStep::syncing);

        if (const auto error = unpacker.syncToDisk(); error != 0)
            return failedWithErrno (error);
    }

    FileOps::hook ("beforeSwap");
    const auto recordStage = durable ? SwapRecord::Stage::replace : SwapRecord::Stage::restore;
    auto error = FileOps::swapIntoPlace (area.fd(),
                                         "new",
                                         target.install.get(),
                                         target.name,
                                         "old",
                                         [&] { return writeRecord (target, place, area.fd(), recordStage); });

    if (error == EXDEV)
    {
        // A bind mount can share a device number and still refuse the move: stage inside instead.
        if (place.path != target.installPath)
        {
            place = { target.install.get(), target.installPath };
            retry = true;
            return succeeded();
        }

        auto result = replaceInPlace (target, place, area);

        if (! result.succeeded())
            return result;

        error = 0;
    }

    if (error != 0)
        return failedWithErrno (error);

    SwapRecord::clear (area.fd());

    // From here on the new bundle is the installed one: a later failure is a warning on a success. Its
    // times were set, and synced, while it was still in the staging area.
    FileOps::hook ("afterSwap");
    auto result = succeeded();

    if (durable)
        if (const auto syncError = syncInstallFolder (target); syncError != 0)
            warnAbout (result, InstallWarning::notSynced, syncError);

    return result;
}

FormatResult
    uninstallThrough (FormatTarget& target, Staging::Place& place, Staging::Area& area, bool durable, bool& retry)
{
    retry = false;
    auto nothingThere = succeeded();
    nothingThere.foundNothing = true;

    // One rename takes the whole bundle out of the folder that hosts scan; only then is it deleted. If it
    // cannot be moved, nothing of it is touched.
    auto error = FileOps::renameAt (target.install.get(), target.name, area.fd(), "old");

    if (error == EXDEV && place.path != target.installPath)
    {
        place = { target.install.get(), target.installPath };
        retry = true;
        return succeeded();
    }

    if (error == EXDEV)
    {
        // Nothing can move it (the lower layer of an overlay): it is deleted where it is, and a kill on the
        // way is finished by the next start from the record.
        if (const auto removeError = removeInPlace (target, place, area, SwapRecord::Stage::removeInPlace);
            removeError != 0)
            return failedWithErrno (removeError);

        SwapRecord::clear (area.fd());
        error = 0;
    }

    // Another run took it away first.
    if (error != 0)
        return error == ENOENT ? nothingThere : failedWithErrno (error);

    // The bundle has left its folder: the uninstall is done, and a failed sync is said with it.
    FileOps::hook ("afterSwap");
    auto result = succeeded();

    if (durable)
        if (const auto syncError = FileOps::syncFd (target.install.get()); syncError != 0)
            warnAbout (result, InstallWarning::notSynced, syncError);

    return result;
}
// Runs one attempt in a fresh staging area, then clears that area; an attempt that asks for another (the
// place moved inside the install folder) gets a new area there.
template <typename Attempt>
FormatResult inFreshAreas (FormatTarget& target, Attempt&& attempt)
{
    auto place = target.stagingPlace();

    for (;;)
    {
        Staging::Area area;

        if (const auto error = area.create (place); error != 0)
            return failedWithErrno (error);

        const auto usedPlace = place;
        bool retry = false;
        auto result = attempt (place, area, retry);

        // The old bundle, if there was one, now lies in the staging area and goes with it.
        removeArea (target, usedPlace, area);

        if (! retry)
            return result;
    }
}
} // namespace

FormatResult BundleSwap::install (FormatTarget& target, bool durable, const StepReport& step)
{
    return inFreshAreas (target,
                         [&] (Staging::Place& place, Staging::Area& area, bool& retry)
                         { return installThrough (target, place, area, durable, step, retry); });
}

FormatResult BundleSwap::uninstall (FormatTarget& target, bool durable, const StepReport& step)
{
    struct stat info;

    auto nothingThere = succeeded();
    nothingThere.foundNothing = true;

    if (fstatat (target.install.get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? nothingThere : failedWithErrno (errno);

    step (RunStep::removing);

    return inFreshAreas (target,
                         [&] (Staging::Place& place, Staging::Area& area, bool& retry)
                         { return uninstallThrough (target, place, area, durable, retry); });
}
