// File-system operations of an install on open folders: opening and making folders, removing trees, writing,
// syncing and the swap.
#include "FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace FileOps
{
namespace
{
    std::mutex hookLock;
    std::function<void (const char*)> currentHook;
    std::function<int (const char*, const std::string&)> currentFault;

    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

    bool sameFile (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

    // The names inside an open folder, "." and ".." left out.
    int namesIn (int folder, std::vector<std::string>& names)
    {
        const auto copy = dup (folder);

        if (copy < 0)
            return errno;

        auto* dir = fdopendir (copy);

        if (dir == nullptr)
        {
            const auto error = errno;
            close (copy);
            return error;
        }

        while (auto* item = readdir (dir))
            if (std::strcmp (item->d_name, ".") != 0 && std::strcmp (item->d_name, "..") != 0)
                names.emplace_back (item->d_name);

        closedir (dir);
        return 0;
    }

    // A folder without read access for its owner can only be opened once its mode is fixed: that happens
    // through an O_PATH descriptor of the very folder, never through its name.
    int openForRemoval (int parent, const std::string& name, Fd& folder)
    {
        if (const auto error = openFolderAt (parent, name, folder); error != EACCES)
            return error;

        Fd handle (openat (parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat before, after;

        if (! handle.isOpen() || fstat (handle.get(), &before) != 0)
            return errno;

        const auto viaProc = "/proc/self/fd/" + std::to_string (handle.get());

        if (chmod (viaProc.c_str(), (before.st_mode & 07777) | S_IRWXU) != 0)
            return EACCES;

        if (const auto error = openFolderAt (parent, name, folder); error != 0)
            return error;

        return fstat (folder.get(), &after) == 0 && sameFile (before, after) ? 0 : ESTALE;
    }

    bool othersCanChange (const struct stat& info)
    {
        if (info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0)
            return false;

        return info.st_uid != geteuid() || (info.st_mode & S_IWOTH) != 0
               || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0);
    }

    // The first folder among path and those above it that others can change; links are looked at as links.
    std::string firstChangeable (const std::string& path, std::string& deepestExisting)
    {
        // "/" first, then each longer prefix up to the whole path.
        std::vector<std::string> prefixes{ "/" };

        for (auto slash = path.find ('/', 1);; slash = path.find ('/', slash + 1))
        {
            if (auto prefix = path.substr (0, slash); prefix.size() > 1)
                prefixes.push_back (std::move (prefix));

            if (slash == std::string::npos)
                break;
        }

        for (auto& prefix : prefixes)
        {
            struct stat info;

            if (lstat (prefix.c_str(), &info) != 0)
                break;

            deepestExisting = prefix;

            if (S_ISDIR (info.st_mode) && othersCanChange (info))
                return prefix;
        }

        return {};
    }
} // namespace

Fd::Fd (Fd&& other) noexcept
    : fd (std::exchange (other.fd, -1))
{
}

Fd& Fd::operator= (Fd&& other) noexcept
{
    if (this != &other)
        reset (std::exchange (other.fd, -1));

    return *this;
}

void Fd::reset (int descriptor)
{
    if (fd >= 0)
        close (fd);

    fd = descriptor;
}

std::string parentOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');

    if (slash == std::string::npos)
        return ".";

    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

int openFolder (const std::string& path, Fd& folder)
{
    const auto fd = open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto error = fd < 0 ? errno : 0;
    folder.reset (fd);
    return error;
}

int openFolderAt (int parent, const std::string& name, Fd& folder)
{
    const auto fd = openat (parent, name.c_str(), folderFlags);
    const auto error = fd < 0 ? errno : 0;
    folder.reset (fd);
    return error;
}

int makeFolderAt (int parent, const std::string& name, Fd& folder)
{
    const auto made = mkdirat (parent, name.c_str(), 0755) == 0;

    if (! made && errno != EEXIST)
        return errno;

    if (const auto error = openFolderAt (parent, name, folder); error != 0)
        return error;

    // Under a umask such as 0277 the folder would lock its owner out of every later install.
    struct stat info;

    if (made && fstat (folder.get(), &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
        fchmod (folder.get(), (info.st_mode & 07777) | S_IRWXU);

    return 0;
}

int makeFolders (const std::string& path, Fd& folder, bool& brokenLink)
{
    brokenLink = false;

    const auto error = openFolder (path, folder);

    if (error != ENOENT)
        return error;

    hook ("installFolderMissing");

    // Link or folder is decided from this one look: a folder that another run made meanwhile is used.
    struct stat info;

    if (lstat (path.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return openFolder (path, folder);

        brokenLink = S_ISLNK (info.st_mode);
        return brokenLink ? ENOENT : ENOTDIR;
    }

    if (errno != ENOENT)
        return errno;

    const auto parent = parentOf (path);

    if (parent == path || parent == ".")
        return ENOENT;

    Fd above;
    bool parentIsBrokenLink = false;

    if (const auto parentError = makeFolders (parent, above, parentIsBrokenLink); parentError != 0)
        return parentIsBrokenLink ? ENOTDIR : parentError;

    if (const auto makeError = makeFolderAt (above.get(), path.substr (path.find_last_of ('/') + 1), folder);
        makeError != 0)
        return makeError;

    // The new folder's entry reaches the disk before anything is put into it: each folder of the chain is
    // synced once it holds the next one, up to the first that already existed.
    return syncFd (above.get());
}

int removeTreeAt (int parent, const std::string& name, long expectedOwner)
{
    struct stat info;

    if (fstatat (parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;

    if (! S_ISDIR (info.st_mode))
    {
        if (expectedOwner >= 0)
            return S_ISLNK (info.st_mode) ? ELOOP : ENOTDIR;

        if (const auto error = fault ("remove", name); error != 0)
            return error;

        return unlinkat (parent, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
    }

    Fd folder;

    if (const auto error = openForRemoval (parent, name, folder); error != 0)
        return error == ENOENT ? 0 : error;

    if (fstat (folder.get(), &info) != 0)
        return errno;

    if (expectedOwner >= 0 && (long) info.st_uid != expectedOwner)
        return EPERM;

    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        fchmod (folder.get(), (info.st_mode & 07777) | S_IRWXU);

    std::vector<std::string> children;
    auto firstError = namesIn (folder.get(), children);

    for (auto& child : children)
        if (const auto error = removeTreeAt (folder.get(), child); error != 0 && firstError == 0)
            firstError = error;

    if (firstError == 0)
        firstError = fault ("remove", name);

    if (firstError == 0 && unlinkat (parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        firstError = errno;

    return firstError;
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

void setTimesAt (int folder, const std::string& name, time_t modified)
{
    const struct timespec times[2] = { { modified, 0 }, { modified, 0 } };
    utimensat (folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int syncFd (int fd)
{
    const auto error = fsync (fd) == 0 ? 0 : errno;

    // Some file systems have nothing to sync and say so.
    return error == EINVAL ? 0 : error;
}

int syncAt (int folder, const std::string& name)
{
    const Fd fd (openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.isOpen() ? syncFd (fd.get()) : errno;
}

int renameAt (int fromFolder, const std::string& fromName, int toFolder, const std::string& toName)
{
    if (const auto error = fault ("rename", fromName); error != 0)
        return error;

    return renameat (fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
}

int moveNoReplace (int fromFolder, const std::string& fromName, int toFolder, const std::string& toName)
{
    if (const auto error = fault ("rename", fromName); error != 0)
        return error;

    if (renameat2 (fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;

    // Without the flag: one more look just before, which is the best such a file system allows.
    struct stat info;

    if (fstatat (toFolder, toName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;

    return renameat (fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
}

int swapIntoPlace (int newFolder,
                   const std::string& newName,
                   int destFolder,
                   const std::string& destName,
                   const std::string& backupName,
                   const std::function<int()>& beforeTwoRenames)
{
    const auto* source = newName.c_str();
    const auto* destination = destName.c_str();

    // A run of another installer may create the destination at any moment: never move anything onto it.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        struct stat info;

        if (fstatat (destFolder, destination, &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT)
                return errno;

            hook ("destinationChecked");

            // What appeared since the look above is someone else's: it stays (EEXIST).
            return moveNoReplace (newFolder, newName, destFolder, destName);
        }

        // One atomic step where the file system offers it: the destination is never missing.
        auto error = fault ("exchange", destName);

        if (error == 0)
            error = renameat2 (newFolder, source, destFolder, destination, RENAME_EXCHANGE) == 0 ? 0 : errno;

        if (error == 0)
            return 0;

        if (error == ENOENT)
            continue;

        if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
            return error;

        if (beforeTwoRenames)
            if (const auto recordError = beforeTwoRenames(); recordError != 0)
                return recordError;

        hook ("beforeFirstRename");

        if (const auto moveError = renameAt (destFolder, destName, newFolder, backupName); moveError != 0)
            return moveError;

        hook ("betweenRenames");

        if (const auto moveError = renameAt (newFolder, newName, destFolder, destName); moveError != 0)
        {
            renameat (newFolder, backupName.c_str(), destFolder, destination);
            return moveError;
        }

        return 0;
    }

    return EEXIST;
}

std::string changeableByOthers (const std::string& path)
{
    std::string deepest;

    if (auto found = firstChangeable (path, deepest); ! found.empty())
        return found;

    // The same for the folders the written path leads to, once its links are resolved.
    char resolved[PATH_MAX];

    if (deepest.empty() || realpath (deepest.c_str(), resolved) == nullptr)
        return {};

    std::string ignored;
    return firstChangeable (resolved, ignored);
}

void setHook (std::function<void (const char*)> newHook)
{
    const std::lock_guard<std::mutex> guard (hookLock);
    currentHook = std::move (newHook);
}

void setFault (std::function<int (const char*, const std::string&)> newFault)
{
    const std::lock_guard<std::mutex> guard (hookLock);
    currentFault = std::move (newFault);
}

int fault (const char* step, const std::string& name)
{
    std::function<int (const char*, const std::string&)> toCall;

    {
        const std::lock_guard<std::mutex> guard (hookLock);
        toCall = currentFault;
    }

    return toCall ? toCall (step, name) : 0;
}

void hook (const char* point)
{
    std::function<void (const char*)> toCall;

    {
        const std::lock_guard<std::mutex> guard (hookLock);
        toCall = currentHook;
    }

    if (toCall)
        toCall (point);
}
} // namespace FileOps
