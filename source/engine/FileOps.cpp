// File-system operations of an install: removing trees, making folders, writing, staging and the swap.
#include "FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace FileOps
{
std::string parentOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');

    if (slash == std::string::npos)
        return ".";

    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

int removeTree (const std::string& path)
{
    struct stat info;

    if (lstat (path.c_str(), &info) != 0)
        return errno == ENOENT ? 0 : errno;

    if (! S_ISDIR (info.st_mode))
        return unlink (path.c_str()) == 0 || errno == ENOENT ? 0 : errno;

    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        chmod (path.c_str(), info.st_mode | S_IRWXU);

    std::vector<std::string> children;
    int firstError = 0;

    if (auto* dir = opendir (path.c_str()))
    {
        while (auto* item = readdir (dir))
            if (std::strcmp (item->d_name, ".") != 0 && std::strcmp (item->d_name, "..") != 0)
                children.push_back (path + "/" + item->d_name);

        closedir (dir);
    }
    else
    {
        firstError = errno;
    }

    for (auto& child : children)
        if (const auto error = removeTree (child); error != 0 && firstError == 0)
            firstError = error;

    if (rmdir (path.c_str()) != 0 && errno != ENOENT && firstError == 0)
        firstError = errno;

    return firstError;
}

int makeFolders (const std::string& path)
{
    if (mkdir (path.c_str(), 0777) == 0)
        return 0;

    auto error = errno;

    if (error == ENOENT && path != "/" && path != ".")
    {
        if (const auto parentError = makeFolders (parentOf (path)); parentError != 0)
            return parentError;

        if (mkdir (path.c_str(), 0777) == 0)
            return 0;

        error = errno;
    }

    if (error == EEXIST)
    {
        struct stat info;
        return stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) ? 0 : ENOTDIR;
    }

    return error;
}

int writeAll (int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return errno;
        }

        data += written;
        size -= (size_t) written;
    }

    return 0;
}

void setTimes (const std::string& path, time_t modified)
{
    const struct timespec times[2] = { { modified, 0 }, { modified, 0 } };
    utimensat (AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int syncPath (const std::string& path, bool followLinks)
{
    const auto fd = open (path.c_str(), O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));

    if (fd < 0)
        return errno;

    auto error = fsync (fd) == 0 ? 0 : errno;
    close (fd);

    // Some file systems have nothing to sync and say so.
    return error == EINVAL ? 0 : error;
}

int swapIntoPlace (const std::string& newPath, const std::string& destination, const std::string& backupPath)
{
    // A run of another installer may create the destination at any moment: never move anything onto it.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        struct stat info;

        if (lstat (destination.c_str(), &info) != 0)
        {
            if (errno != ENOENT)
                return errno;

            if (renameat2 (AT_FDCWD, newPath.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
                return 0;

            if (errno == EEXIST)
                continue;

            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return errno;

            return std::rename (newPath.c_str(), destination.c_str()) == 0 ? 0 : errno;
        }

        // One atomic step where the file system offers it: the destination is never missing.
        if (renameat2 (AT_FDCWD, newPath.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0)
            return 0;

        if (errno == ENOENT)
            continue;

        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;

        if (std::rename (destination.c_str(), backupPath.c_str()) != 0)
            return errno;

        if (std::rename (newPath.c_str(), destination.c_str()) != 0)
        {
            const auto error = errno;
            std::rename (backupPath.c_str(), destination.c_str());
            return error;
        }

        return 0;
    }

    return EEXIST;
}
} // namespace FileOps
