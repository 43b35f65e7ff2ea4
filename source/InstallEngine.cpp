// Installing and uninstalling bundles: the archive is checked whole, unpacked into a hidden staging folder,
// and swapped in where the old bundle was.
#include "InstallEngine.h"

#include "FileOps.h"
#include "ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
FormatResult failedWithErrno (int error) { return failedWith (errorForErrno (error), error); }

FormatResult succeeded()
{
    FormatResult result;
    result.attempted = true;
    return result;
}

//==============================================================================
// Unpacks the checked entries below root (the new bundle's path inside the staging folder).
class Unpacker final
{
public:
    explicit Unpacker (std::string rootPath)
        : root (std::move (rootPath))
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
                if (const auto error = FileOps::makeFolders (path); error != 0)
                    return failedInStaging (error);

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

private:
    // Inside our own fresh staging folder a clash can only come from the archive itself.
    static FormatResult failedInStaging (int error)
    {
        if (error == ENOTDIR || error == EEXIST || error == EISDIR || error == ELOOP)
            return failedWith (InstallError::damagedArchive, error);

        return failedWithErrno (error);
    }

    FormatResult unpackFile (const ZipReader::Entry& entry, const std::string& path)
    {
        if (path != root)
            if (const auto error = FileOps::makeFolders (FileOps::parentOf (path)); error != 0)
                return failedInStaging (error);

        const auto fd = open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (fd < 0)
            return failedInStaging (errno);

        auto result = writeContents (entry, fd);

        if (result.succeeded())
        {
            const struct timespec times[2] = { { entry.modified, 0 }, { entry.modified, 0 } };
            futimens (fd, times);
        }

        // Some file systems report a full disk only when the file is closed.
        if (close (fd) != 0 && result.succeeded())
            result = failedWithErrno (errno);

        return result;
    }

    FormatResult writeContents (const ZipReader::Entry& entry, int fd)
    {
        if (const auto error = reader.start (entry); error != InstallError::none)
            return failedWith (error);

        for (;;)
        {
            const uint8_t* chunk = nullptr;
            size_t chunkSize = 0;

            if (const auto error = reader.next (chunk, chunkSize); error != InstallError::none)
                return failedWith (error);

            if (chunkSize == 0)
                return succeeded();

            if (const auto error = FileOps::writeAll (fd, chunk, chunkSize); error != 0)
                return failedWithErrno (error);
        }
    }

    std::string root;
    ZipReader::EntryReader reader;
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
} // namespace

//==============================================================================
FormatResult InstallEngine::installBundle (const juce::File& installFolder,
                                           const juce::String& bundleName,
                                           const void* archiveData,
                                           size_t archiveSize)
{
    const auto installPath = installFolder.getFullPathName().toStdString();
    const auto name = bundleName.toStdString();

    if (auto result = checkTarget (installPath, name); ! result.succeeded())
        return result;

    // The whole archive is checked before anything on disk changes.
    std::vector<ZipReader::Entry> entries;

    if (const auto error = ZipReader::readArchive ((const uint8_t*) archiveData, archiveSize, name, entries);
        error != InstallError::none)
        return failedWith (error);

    if (auto result = prepareInstallFolder (installPath); ! result.succeeded())
        return result;

    if (access (installPath.c_str(), W_OK | X_OK) != 0)
        return failedWithErrno (errno);

    const auto destination = installPath + "/" + name;

    for (const auto allowSibling : { true, false })
    {
        std::string staging;

        if (const auto error = FileOps::createStaging (installPath, allowSibling, staging); error != 0)
            return failedWithErrno (error);

        const auto newPath = staging + "/new";
        Unpacker unpacker (newPath);

        if (auto result = unpacker.unpack (entries); ! result.succeeded())
        {
            FileOps::removeTree (staging, true);
            return result;
        }

        const auto error = FileOps::swapIntoPlace (newPath, destination, staging + "/old");

        // A bind mount can share a device number and still refuse the move: stage inside instead.
        if (error == EXDEV && allowSibling && FileOps::parentOf (staging) != installPath)
        {
            FileOps::removeTree (staging, true);
            continue;
        }

        // The old bundle, if there was one, now lies in the staging folder and goes with it.
        FileOps::removeTree (staging, true);

        if (error != 0)
            return failedWithErrno (error);

        // Moving a folder may touch its time; it keeps the one from the archive.
        for (auto& entry : entries)
            if (entry.isDirectory && entry.relativePath.empty())
                FileOps::setTimes (destination, entry.modified);

        return succeeded();
    }

    return failedWith (InstallError::stagingFailed, EXDEV);
}

FormatResult InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName)
{
    const auto installPath = installFolder.getFullPathName().toStdString();
    const auto name = bundleName.toStdString();

    if (auto result = checkTarget (installPath, name); ! result.succeeded())
        return result;

    const auto bundlePath = installPath + "/" + name;
    struct stat info;

    // Without the right to remove the bundle's name, deleting its contents would only gut it.
    if (lstat (bundlePath.c_str(), &info) == 0 && access (installPath.c_str(), W_OK | X_OK) != 0)
        return failedWithErrno (errno);

    const auto error = FileOps::removeTree (bundlePath, false);

    // ENOTDIR: the install folder is a file, so there is no bundle to remove.
    if (error != 0 && error != ENOTDIR)
        return failedWithErrno (error);

    return succeeded();
}

std::array<FormatResult, 3> InstallEngine::run (const std::array<InstallJob, 3>& jobs, bool uninstall)
{
    std::array<FormatResult, 3> results;

    const auto runJob = [&] (size_t i)
    {
        const auto& job = jobs[i];
        results[i] = uninstall ? uninstallBundle (job.installFolder, job.bundleName)
                               : installBundle (job.installFolder, job.bundleName, job.archiveData, job.archiveSize);
    };

    // The formats are independent: each inflates on its own thread, and the run returns when all are done.
    std::vector<std::thread> workers;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (! jobs[i].selected)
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
