// Staging areas beside the install folders, and the removal of those left by runs that are gone.
#include "StagingArea.h"

#include "FileOps.h"
#include "SwapRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

const char* const Staging::prefix = ".vl-installer-staging-";
const char* const Staging::lockSuffix = ".lock";
const char* const Staging::runLockName = ".vl-installer.lock";

namespace
{
bool endsWith (const std::string& name, const std::string& end)
{
    return name.size() > end.size() && name.compare (name.size() - end.size(), end.size(), end) == 0;
}

std::string randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator (std::random_device{}());
    std::uniform_int_distribution<size_t> pick (0, sizeof (letters) - 2);

    std::string suffix;

    for (int i = 0; i < 6; ++i)
        suffix += letters[pick (generator)];

    return suffix;
}
} // namespace

//==============================================================================
int Staging::Area::create (const Place& where)
{
    remove();

    const auto copy = fcntl (where.fd, F_DUPFD_CLOEXEC, 0);

    if (copy < 0)
        return errno;

    place.reset (copy);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = prefix + randomSuffix();
        struct stat info;

        // A folder of that name belongs to someone else.
        if (fstatat (copy, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            continue;

        if (errno != ENOENT)
            return errno;

        // The lock comes first: a folder of ours never exists without its lock.
        HeldLock areaLock;
        const auto lockName = candidate + lockSuffix;
        const auto file = openat (copy, lockName.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (file < 0)
        {
            if (errno == EEXIST)
                continue;

            return errno;
        }

        close (file);

        // Someone cleaning up may have taken it for a dead one and removed it in between: then pick another.
        if (const auto error = areaLock.acquire (copy, lockName, false, true); error != 0)
        {
            if (error == ENOENT)
                continue;

            return error;
        }

        if (mkdirat (copy, candidate.c_str(), 0700) != 0)
        {
            if (errno == EEXIST)
                continue;

            return errno;
        }

        // From here on the area is reached only through this descriptor: a link put in its place is never
        // followed, and a swapped folder fails the open.
        if (const auto error = FileOps::openFolderAt (copy, candidate, area); error != 0)
        {
            areaLock.abandon();
            return error;
        }

        // Whatever the umask, the run itself must be able to work in its area.
        fchmod (area.get(), 0700);

        name = candidate;
        lock = std::move (areaLock);
        return 0;
    }

    return EEXIST;
}

int Staging::Area::remove()
{
    if (! lock.isHeld())
        return 0;

    area.reset();
    const auto error = FileOps::removeTreeAt (place.get(), name, (long) geteuid());

    if (error == 0)
        lock.release();
    else
        lock.abandon();

    name.clear();
    place.reset();
    return error;
}

void Staging::Area::keep()
{
    lock.abandon();
    area.reset();
    name.clear();
    place.reset();
}

//==============================================================================
int Staging::removeStale (const Place& where, std::vector<CleanupNote>& notes)
{
    const auto place = where.fd;

    std::vector<std::string> lockNames;

    {
        const auto copy = dup (place);
        auto* dir = copy >= 0 ? fdopendir (copy) : nullptr;

        if (dir == nullptr)
        {
            if (copy >= 0)
                close (copy);

            return 0;
        }

        const std::string start (prefix);

        while (auto* item = readdir (dir))
        {
            const std::string name (item->d_name);

            if (name.compare (0, start.size(), start) == 0 && endsWith (name, lockSuffix)
                && name.size() > start.size() + std::strlen (lockSuffix))
                lockNames.push_back (name);
        }

        closedir (dir);
    }

    // A run lock file that anyone can take was left by a killed run: taking and releasing it removes it.
    HeldLock runLock;

    if (runLock.acquire (place, runLockName, false, false) == 0)
        runLock.release();

    int removed = 0;
    const auto user = geteuid();

    for (auto& lockName : lockNames)
    {
        const auto areaName = lockName.substr (0, lockName.size() - std::strlen (lockSuffix));
        HeldLock areaLock;

        // Taken at once: nobody holds it, so the run that made the area is gone. Taking it also checks that
        // the lock is a plain file of this user.
        if (areaLock.acquire (place, lockName, false, false) != 0)
            continue;

        struct stat info;

        if (fstatat (place, areaName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && (! S_ISDIR (info.st_mode) || info.st_uid != user))
        {
            areaLock.abandon();
            continue;
        }

        FileOps::hook ("staleAreaChecked");

        const auto areaPath = where.path + "/" + areaName;
        const auto keepArea = [&] (int error)
        {
            notes.push_back ({ CleanupNote::areaNotRemoved, areaPath, error });
            areaLock.abandon();
        };

        // A bundle the killed run had between places is put back whole before anything of the area goes.
        {
            FileOps::Fd area;
            struct stat opened;

            if (const auto error = FileOps::openFolderAt (place, areaName, area); error == 0)
            {
                if (fstat (area.get(), &opened) != 0 || opened.st_uid != user)
                {
                    areaLock.abandon();
                    continue;
                }

                if (const auto recoverError = SwapRecord::recover (place, where.path, area.get(), notes);
                    recoverError != 0)
                {
                    keepArea (recoverError);
                    continue;
                }
            }
            else if (error == ELOOP || error == ENOTDIR)
            {
                // Swapped for something else since the look above: not ours to talk about.
                areaLock.abandon();
                continue;
            }
            else if (error != ENOENT)
            {
                keepArea (error);
                continue;
            }
        }

        // The folder is entered only through a descriptor opened without following links, and must still be
        // a folder of this user: anything swapped in meanwhile fails the removal and stays.
        if (const auto error = FileOps::removeTreeAt (place, areaName, (long) user); error != 0)
        {
            // Something swapped in for the area is not ours to talk about; what is ours and stays is said.
            if (fstatat (place, areaName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR (info.st_mode)
                && info.st_uid == user)
                keepArea (error);
            else
                areaLock.abandon();

            continue;
        }

        areaLock.release();
        ++removed;
    }

    return removed;
}
