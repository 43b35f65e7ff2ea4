// Installing and uninstalling bundles: the archive is checked whole, unpacked into a hidden staging area,
// synced to the disk and swapped in where the old bundle was; an old bundle leaves its folder in one rename
// before it is deleted. Runs on the same folders wait for each other.
#include "InstallEngine.h"

#include "BundleSwap.h"
#include "FileOps.h"
#include "StagingArea.h"
#include "ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// What rules out a format before anything is looked at on disk.
FormatResult checkTarget (const std::string& installPath, const std::string& name)
{
    if (installPath.empty())
        return failedWith (InstallError::notConfigured);

    if (! ZipReader::isPlainName (name))
        return failedWith (InstallError::invalidBundleName);

    return succeeded();
}

// Root never works in a folder that someone else could swap or fill under it.
FormatResult refuseFoldersOthersCanChange (const std::string& path)
{
    if (geteuid() != 0)
        return succeeded();

    const auto changeable = FileOps::changeableByOthers (path);

    if (changeable.empty())
        return succeeded();

    auto result = failedWith (InstallError::changeableByOthers);
    result.path = juce::String::fromUTF8 (changeable.c_str());
    return result;
}

bool isWritableFolder (int folder) { return faccessat (folder, ".", W_OK | X_OK, 0) == 0; }

// Where an install folder's staging areas and run lock live: beside it, so that hosts scanning the folder
// never meet them, or inside it when its parent is not writable or on another file system.
void choosePlace (FormatTarget& target)
{
    const auto parent = FileOps::parentOf (target.installPath);
    FileOps::Fd above;
    struct stat install, beside;

    if (parent != target.installPath && FileOps::openFolder (parent, above) == 0 && isWritableFolder (above.get())
        && fstat (target.install.get(), &install) == 0 && fstat (above.get(), &beside) == 0
        && install.st_dev == beside.st_dev)
    {
        target.placeFolder = std::move (above);
        target.place = parent;
        return;
    }

    target.placeFolder.reset (fcntl (target.install.get(), F_DUPFD_CLOEXEC, 0));
    target.place = target.installPath;
}

FormatResult openInstallFolder (FormatTarget& target, bool uninstall)
{
    if (uninstall)
    {
        // No install folder (or a file in its place): no bundle to remove, and nothing is made.
        const auto error = FileOps::openFolder (target.installPath, target.install);
        return error == 0 || error == ENOENT || error == ENOTDIR ? succeeded() : failedWithErrno (error);
    }

    bool brokenLink = false;
    const auto error = FileOps::makeFolders (target.installPath, target.install, brokenLink);

    if (brokenLink)
        return failedWith (InstallError::folderIsBrokenLink);

    if (error == ENOTDIR || error == EEXIST)
        return failedWith (InstallError::folderIsFile, error);

    if (error != 0)
        return failedWithErrno (error);

    return isWritableFolder (target.install.get()) ? succeeded() : failedWithErrno (errno);
}

FormatResult prepare (const InstallJob& job, bool uninstall, FormatTarget& target)
{
    target.installPath = job.installFolder.getFullPathName().toStdString();
    target.name = job.bundleName.toStdString();

    if (auto result = checkTarget (target.installPath, target.name); ! result.succeeded())
        return result;

    // The whole archive is checked before anything on disk changes.
    if (! uninstall)
        if (const auto error =
                ZipReader::readArchive ((const uint8_t*) job.archiveData, job.archiveSize, target.name, target.entries);
            error != InstallError::none)
            return failedWith (error);

    if (auto result = refuseFoldersOthersCanChange (target.installPath); ! result.succeeded())
        return result;

    if (auto result = openInstallFolder (target, uninstall); ! result.succeeded() || ! target.install.isOpen())
    {
        result.foundNothing = result.succeeded();
        return result;
    }

    choosePlace (target);

    if (target.placeFolder.isOpen())
        return succeeded();

    target.place.clear();
    return failedWithErrno (errno);
}

// Staging areas of runs that are gone, in both places an install folder's areas can be; the formats'
// folders usually share their parent (the home folder), which is looked through once. Nothing is made, and
// root leaves alone a place that someone else can change.
std::vector<CleanupNote> removeStaleAround (const std::vector<std::string>& installPaths)
{
    std::vector<CleanupNote> notes;
    std::set<std::string> places;

    for (auto& path : installPaths)
        if (! path.empty())
            places.insert ({ FileOps::parentOf (path), path });

    for (auto& place : places)
    {
        FileOps::Fd folder;

        if (! refuseFoldersOthersCanChange (place).succeeded() || FileOps::openFolder (place, folder) != 0)
            continue;

        Staging::removeStale ({ folder.get(), place }, notes);
    }

    return notes;
}
} // namespace

//==============================================================================
FormatResult InstallEngine::installBundle (const juce::File& installFolder,
                                           const juce::String& bundleName,
                                           const void* archiveData,
                                           size_t archiveSize)
{
    return run ({ { true, installFolder, bundleName, archiveData, archiveSize } }, false)[0];
}

FormatResult InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName)
{
    return run ({ { true, installFolder, bundleName, nullptr, 0 } }, true)[0];
}

std::vector<FormatResult>
    InstallEngine::run (const std::vector<InstallJob>& jobs, bool uninstall, const RunOptions& options)
{
    std::vector<FormatResult> results (jobs.size());
    std::vector<FormatTarget> targets (jobs.size());
    std::vector<Staging::Place> places;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (! jobs[i].selected)
            continue;

        results[i] = prepare (jobs[i], uninstall, targets[i]);

        if (! targets[i].place.empty())
            places.push_back (targets[i].stagingPlace());
    }

    const auto ended = [&] (size_t i)
    {
        if (options.formatDone)
            options.formatDone ((int) i);
    };

    std::vector<Staging::HeldLock> locks;
    std::string failedLock;
    const auto lockError =
        Staging::lockPlaces (places, options.onLongWait, locks, failedLock, options.lockWaitLimit, options.shouldStop);

    if (lockError == ETIMEDOUT && options.onLockTimeout)
        options.onLockTimeout (failedLock);
    else if (lockError == 0 && options.onLocksHeld)
        options.onLocksHeld();

    // Formats with nothing to do on disk, or that cannot wait their turn, are done now.
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (lockError != 0 && ! targets[i].place.empty())
        {
            results[i] =
                lockError < 0 ? failedWith (InstallError::notOurLockFile, lockError) : failedWithErrno (lockError);
            results[i].path = juce::String::fromUTF8 (failedLock.c_str());
            targets[i].place.clear();
        }

        if (jobs[i].selected && targets[i].place.empty())
            ended (i);
    }

    std::vector<std::string> installPaths;

    for (auto& target : targets)
        if (! target.place.empty())
            installPaths.push_back (target.installPath);

    auto notes = removeStaleAround (installPaths);

    const auto runJob = [&] (size_t i)
    {
        // A stop asked for before the job began leaves its format as it was.
        if (options.shouldStop && options.shouldStop())
        {
            results[i] = failedWithErrno (ECANCELED);
            ended (i);
            return;
        }

        const BundleSwap::StepReport step = [&options, i] (RunStep s)
        {
            if (options.onStep)
                options.onStep ((int) i, s);
        };

        results[i] = uninstall ? BundleSwap::uninstall (targets[i], options.durable, step)
                               : BundleSwap::install (targets[i], options.durable, step);
        ended (i);
    };

    // The formats are independent: each inflates on its own thread, and the run returns when all are done.
    std::vector<std::thread> workers;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (targets[i].place.empty())
            continue;

        try
        {
            workers.emplace_back (runJob, i);
        }
        catch (const std::system_error&)
        {
            runJob (i);
        }
    }

    for (auto& worker : workers)
        worker.join();

    for (auto& target : targets)
        notes.insert (notes.end(), target.notes.begin(), target.notes.end());

    if (! notes.empty() && options.onCleanupNotes)
        options.onCleanupNotes (notes);

    return results;
}

std::vector<CleanupNote> InstallEngine::removeStaleStaging (const std::vector<juce::File>& installFolders)
{
    std::vector<std::string> installPaths;

    for (auto& folder : installFolders)
        installPaths.push_back (folder.getFullPathName().toStdString());

    return removeStaleAround (installPaths);
}
