// Installing and uninstalling bundles: the archive is checked whole, unpacked into a hidden staging area,
// synced to the disk and swapped in where the old bundle was; an old bundle leaves its folder in one rename
// before it is deleted. Runs on the same folders wait for each other.
#include "InstallEngine.h"

#include "EntryWriter.h"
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
//==============================================================================
// Unpacks the checked entries below root (the new bundle's path inside the staging area). When durable,
// each file starts on its way to the disk as soon as it is written.
class Unpacker final
{
public:
    Unpacker (std::string rootPath, bool durableRun)
        : root (std::move (rootPath))
        , durable (durableRun)
    {
    }

    FormatResult unpack (const std::vector<ZipReader::Entry>& entries)
    {
        std::vector<std::pair<std::string, time_t>> folderTimes;

        for (auto& entry : entries)
        {
            const auto path = entry.relativePath.empty() ? root : root + "/" + entry.relativePath;

            if (entry.isDirectory)
            {
                if (const auto error = makeFolder (path); error != 0)
                    return failedInStaging (error);

                folders.push_back (path);
                folderTimes.emplace_back (path, entry.modified);
            }
            else if (auto result = unpackFile (entry, path); ! result.succeeded())
            {
                return result;
            }
        }

        // Writing into a folder changes its time, so the folders get theirs last, innermost first.
        for (auto it = folderTimes.rbegin(); it != folderTimes.rend(); ++it)
            FileOps::setTimes (it->first, it->second);

        return succeeded();
    }

    // Waits until every file and folder, and every folder entry that names one, is on the disk: files in the
    // order they were written (the earliest are the likeliest to be there already), then the folders,
    // innermost first.
    int syncToDisk() const
    {
        for (auto& file : files)
            if (const auto error = FileOps::syncPath (file); error != 0)
                return error;

        std::set<std::string> toSync (folders.begin(), folders.end());

        for (const auto* paths : { &files, &folders })
            for (auto& path : *paths)
                for (auto folder = FileOps::parentOf (path); folder.size() >= root.size();
                     folder = FileOps::parentOf (folder))
                    toSync.insert (folder);

        for (auto it = toSync.rbegin(); it != toSync.rend(); ++it)
            if (const auto error = FileOps::syncPath (*it); error != 0)
                return error;

        return 0;
    }

private:
    // Inside our own fresh staging area a clash can only come from the archive itself.
    static FormatResult failedInStaging (int error)
    {
        if (error == ENOTDIR || error == EEXIST || error == EISDIR || error == ELOOP)
            return failedWith (InstallError::damagedArchive, error);

        return failedWithErrno (error);
    }

    FormatResult unpackFile (const ZipReader::Entry& entry, const std::string& path)
    {
        if (path != root)
            if (const auto error = makeFolder (FileOps::parentOf (path)); error != 0)
                return failedInStaging (error);

        // Read access too: deflated entries are inflated into the file's mapping.
        const auto fd = open (path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (fd < 0)
            return failedInStaging (errno);

        files.push_back (path);
        auto result = writer.write (fd, entry);

        if (result.succeeded())
        {
            const struct timespec times[2] = { { entry.modified, 0 }, { entry.modified, 0 } };
            futimens (fd, times);

            if (durable)
                EntryWriter::startWriteBack (fd);
        }

        // Some file systems report a full disk only when the file is closed.
        if (close (fd) != 0 && result.succeeded())
            result = failedWithErrno (errno);

        return result;
    }

    // Archives list a folder before its files: each folder is made once, not again for every file in it.
    int makeFolder (const std::string& path)
    {
        if (made.count (path) != 0)
            return 0;

        const auto error = FileOps::makeFolders (path);

        if (error == 0)
            made.insert (path);

        return error;
    }

    std::string root;
    bool durable;
    EntryWriter writer;
    std::vector<std::string> files, folders;
    std::set<std::string> made;
};

// The install folder, created with its parents when missing.
FormatResult prepareInstallFolder (const std::string& path)
{
    struct stat info;

    if (stat (path.c_str(), &info) == 0)
        return S_ISDIR (info.st_mode) ? succeeded() : failedWith (InstallError::folderIsFile);

    if (errno == ENOTDIR)
        return failedWith (InstallError::folderIsFile, ENOTDIR);

    if (errno != ENOENT)
        return failedWithErrno (errno);

    if (lstat (path.c_str(), &info) == 0)
        return failedWith (InstallError::folderIsBrokenLink);

    const auto error = FileOps::makeFolders (path);

    if (error == ENOTDIR || error == EEXIST)
        return failedWith (InstallError::folderIsFile, error);

    return error == 0 ? succeeded() : failedWithErrno (error);
}

// What rules out a format before anything is looked at on disk.
FormatResult checkTarget (const std::string& installPath, const std::string& name)
{
    if (installPath.empty())
        return failedWith (InstallError::notConfigured);

    if (! ZipReader::isPlainName (name))
        return failedWith (InstallError::invalidBundleName);

    return succeeded();
}

// Where an install folder's staging areas and run lock live: beside it, so that hosts scanning the folder
// never meet them, or inside it when its parent is not writable or on another file system.
std::string preferredPlace (const std::string& installPath)
{
    const auto parent = FileOps::parentOf (installPath);
    struct stat install, above;

    if (parent != installPath && access (parent.c_str(), W_OK | X_OK) == 0 && stat (installPath.c_str(), &install) == 0
        && stat (parent.c_str(), &above) == 0 && install.st_dev == above.st_dev)
        return parent;

    return installPath;
}

// One format's part of a run, checked and ready for the moment the run holds its folders.
struct Target
{
    std::string installPath, name, place; // place: empty when there is nothing to do on disk
    std::vector<ZipReader::Entry> entries;
};

FormatResult prepare (const InstallJob& job, bool uninstall, Target& target)
{
    target.installPath = job.installFolder.getFullPathName().toStdString();
    target.name = job.bundleName.toStdString();

    if (auto result = checkTarget (target.installPath, target.name); ! result.succeeded())
        return result;

    if (uninstall)
    {
        // No install folder (or a file in its place): no bundle to remove.
        struct stat info;

        if (stat (target.installPath.c_str(), &info) != 0)
            return errno == ENOENT || errno == ENOTDIR ? succeeded() : failedWithErrno (errno);

        if (! S_ISDIR (info.st_mode))
            return succeeded();
    }
    else
    {
        // The whole archive is checked before anything on disk changes.
        if (const auto error =
                ZipReader::readArchive ((const uint8_t*) job.archiveData, job.archiveSize, target.name, target.entries);
            error != InstallError::none)
            return failedWith (error);

        if (auto result = prepareInstallFolder (target.installPath); ! result.succeeded())
            return result;

        if (access (target.installPath.c_str(), W_OK | X_OK) != 0)
            return failedWithErrno (errno);
    }

    target.place = preferredPlace (target.installPath);
    return succeeded();
}

// The folders whose entries make the new bundle visible: the install folder, and its parent, which may have
// just gained the install folder.
int syncInstallFolder (const std::string& installPath)
{
    if (const auto error = FileOps::syncPath (installPath, true); error != 0)
        return error;

    return FileOps::syncPath (FileOps::parentOf (installPath), true);
}

FormatResult install (const Target& target, bool durable)
{
    const auto destination = target.installPath + "/" + target.name;
    auto place = target.place;

    for (;;)
    {
        Staging::Area area;

        if (const auto error = area.create (place); error != 0)
            return failedWithErrno (error);

        const auto newPath = area.path() + "/new";
        Unpacker unpacker (newPath, durable);

        if (auto result = unpacker.unpack (target.entries); ! result.succeeded())
            return result;

        // The bytes are on the disk before the bundle's name can point at them.
        if (durable)
            if (const auto error = unpacker.syncToDisk(); error != 0)
                return failedWithErrno (error);

        const auto error = FileOps::swapIntoPlace (newPath, destination, area.path() + "/old");

        // A bind mount can share a device number and still refuse the move: stage inside instead.
        if (error == EXDEV && place != target.installPath)
        {
            place = target.installPath;
            continue;
        }

        if (error != 0)
            return failedWithErrno (error);

        // Moving a folder may touch its time; it keeps the one from the archive.
        for (auto& entry : target.entries)
            if (entry.isDirectory && entry.relativePath.empty())
                FileOps::setTimes (destination, entry.modified);

        if (durable)
            if (const auto syncError = syncInstallFolder (target.installPath); syncError != 0)
                return failedWithErrno (syncError);

        // The old bundle, if there was one, now lies in the staging area and goes with it.
        return succeeded();
    }
}

FormatResult uninstall (const Target& target, bool durable)
{
    const auto bundlePath = target.installPath + "/" + target.name;
    auto place = target.place;
    struct stat info;

    if (lstat (bundlePath.c_str(), &info) != 0)
        return errno == ENOENT ? succeeded() : failedWithErrno (errno);

    for (;;)
    {
        Staging::Area area;

        if (const auto error = area.create (place); error != 0)
            return failedWithErrno (error);

        // One rename takes the whole bundle out of the folder that hosts scan; only then is it deleted. If it
        // cannot be moved, nothing of it is touched.
        if (std::rename (bundlePath.c_str(), (area.path() + "/old").c_str()) != 0)
        {
            const auto error = errno;

            if (error == EXDEV && place != target.installPath)
            {
                place = target.installPath;
                continue;
            }

            return error == ENOENT ? succeeded() : failedWithErrno (error);
        }

        if (durable)
            FileOps::syncPath (target.installPath, true);

        return succeeded();
    }
}

// Staging areas of runs that are gone, in both places an install folder's areas can be; the formats'
// folders usually share their parent (the home folder), which is looked through once.
void removeStaleAround (const std::vector<std::string>& installPaths)
{
    std::set<std::string> places;

    for (auto& path : installPaths)
        if (! path.empty())
            places.insert ({ FileOps::parentOf (path), path });

    for (auto& place : places)
        Staging::removeStale (place);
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
    std::vector<Target> targets (jobs.size());
    std::vector<std::string> places;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (! jobs[i].selected)
            continue;

        results[i] = prepare (jobs[i], uninstall, targets[i]);

        if (! targets[i].place.empty())
            places.push_back (targets[i].place);
    }

    const auto ended = [&] (size_t i)
    {
        if (options.formatDone)
            options.formatDone ((int) i);
    };

    std::vector<Staging::HeldLock> locks;
    const auto lockError = Staging::lockPlaces (places, options.onLongWait, locks);

    // Formats with nothing to do on disk, or that cannot wait their turn, are done now.
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (lockError != 0 && ! targets[i].place.empty())
        {
            results[i] = failedWithErrno (lockError);
            targets[i].place.clear();
        }

        if (jobs[i].selected && targets[i].place.empty())
            ended (i);
    }

    std::vector<std::string> installPaths;

    for (auto& target : targets)
        if (! target.place.empty())
            installPaths.push_back (target.installPath);

    removeStaleAround (installPaths);

    const auto runJob = [&] (size_t i)
    {
        results[i] = uninstall ? ::uninstall (targets[i], options.durable) : install (targets[i], options.durable);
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

    return results;
}

void InstallEngine::removeStaleStaging (const std::vector<juce::File>& installFolders)
{
    std::vector<std::string> installPaths;

    for (auto& folder : installFolders)
        installPaths.push_back (folder.getFullPathName().toStdString());

    removeStaleAround (installPaths);
}
