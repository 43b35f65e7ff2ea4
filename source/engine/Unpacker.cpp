// Archive entries written below an open staging folder with openat and mkdirat, never following a link.
#include "Unpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// Inside our own fresh staging area a clash can only come from the archive itself.
FormatResult failedInStaging (int error)
{
    if (error == ENOTDIR || error == EEXIST || error == EISDIR || error == ELOOP)
        return failedWith (InstallError::damagedArchive, error);

    return failedWithErrno (error);
}

std::string lastName (const std::string& path) { return path.substr (path.find_last_of ('/') + 1); }
} // namespace

Unpacker::Unpacker (int areaFolder, std::string rootName, bool durableRun)
    : area (areaFolder)
    , root (std::move (rootName))
    , durable (durableRun)
{
}

int Unpacker::locate (const std::string& relativePath, int& parent, std::string& name)
{
    if (relativePath.empty())
    {
        parent = area;
        name = root;
        return 0;
    }

    const auto slash = relativePath.find_last_of ('/');
    name = lastName (relativePath);
    return folder (slash == std::string::npos ? std::string() : relativePath.substr (0, slash), parent);
}

int Unpacker::folder (const std::string& relativePath, int& fd)
{
    // Archives list a folder before its files: each folder is made and opened once.
    if (const auto found = folders.find (relativePath); found != folders.end())
    {
        fd = found->second.get();
        return 0;
    }

    int parent;
    std::string name;

    if (const auto error = locate (relativePath, parent, name); error != 0)
        return error;

    FileOps::Fd made;

    if (const auto error = FileOps::makeFolderAt (parent, name, made); error != 0)
        return error;

    fd = made.get();
    folders.emplace (relativePath, std::move (made));
    return 0;
}

FormatResult Unpacker::unpack (const std::vector<ZipReader::Entry>& entries)
{
    std::vector<std::pair<std::string, time_t>> folderTimes;

    for (auto& entry : entries)
    {
        if (entry.isDirectory)
        {
            int fd;

            if (const auto error = folder (entry.relativePath, fd); error != 0)
                return failedInStaging (error);

            folderTimes.emplace_back (entry.relativePath, entry.modified);
        }
        else if (auto result = unpackFile (entry); ! result.succeeded())
        {
            return result;
        }
    }

    // Writing into a folder changes its time, so the folders get theirs last, innermost first. The bundle's
    // own folder is named in the area, where a time set now would not survive the swap anyway.
    for (auto it = folderTimes.rbegin(); it != folderTimes.rend(); ++it)
    {
        const struct timespec times[2] = { { it->second, 0 }, { it->second, 0 } };
        futimens (folders.at (it->first).get(), times);
    }

    return succeeded();
}

mode_t Unpacker::fileModeFor (const ZipReader::Entry& entry)
{
    // The owner keeps reading and writing its own files, so that a later update or check can.
    return entry.permissions != 0 ? (mode_t) ((entry.permissions & 0755) | 0600) : 0644;
}

FormatResult Unpacker::unpackFile (const ZipReader::Entry& entry)
{
    int parent;
    std::string name;

    if (const auto error = locate (entry.relativePath, parent, name); error != 0)
        return failedInStaging (error);

    // Read access too: deflated entries are inflated into the file's mapping. The archive's mode where it
    // records one (else 0644), limited by the umask; never writable by group or others, whatever either says:
    // a plug-in binary that anyone can change runs their code in every host that loads it.
    const auto fd =
        openat (parent, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileModeFor (entry));

    if (fd < 0)
        return failedInStaging (errno);

    files.emplace_back (parent, name);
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

int Unpacker::syncToDisk() const
{
    for (auto& [parent, name] : files)
        if (const auto error = FileOps::syncAt (parent, name); error != 0)
            return error;

    // Longer paths sort after their folders: backwards is innermost first. The area itself names the bundle.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (const auto error = FileOps::syncFd (it->second.get()); error != 0)
            return error;

    return FileOps::syncFd (area);
}
