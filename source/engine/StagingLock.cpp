// Run locks and the locks of staging areas: flock on files that live only as long as their holder.
#include "StagingArea.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <tuple>
#include <utility>

namespace
{
bool sameFile (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// How long a waiter sleeps between tries, and after how long a wait is worth telling the user about.
constexpr auto pollInterval = std::chrono::milliseconds (20);
constexpr auto longWait = std::chrono::seconds (1);
} // namespace

//==============================================================================
std::string Staging::describeNotOurLock (int error)
{
    switch (error)
    {
        case lockIsLink:
            return "a link";
        case lockIsNotAFile:
            return "not a regular file";
        case lockIsSomeoneElses:
            return "owned by another user";
        default:
            return {};
    }
}

Staging::HeldLock::HeldLock (HeldLock&& other) noexcept
    : folder (std::move (other.folder))
    , name (std::move (other.name))
    , fd (std::exchange (other.fd, -1))
{
}

Staging::HeldLock& Staging::HeldLock::operator= (HeldLock&& other) noexcept
{
    if (this != &other)
    {
        release();
        folder = std::move (other.folder);
        name = std::move (other.name);
        fd = std::exchange (other.fd, -1);
    }

    return *this;
}

int Staging::HeldLock::acquire (const std::string& path, bool create, bool wait)
{
    FileOps::Fd parent;

    if (const auto error = FileOps::openFolder (FileOps::parentOf (path), parent); error != 0)
        return error;

    return acquire (parent.get(), path.substr (path.find_last_of ('/') + 1), create, wait);
}

int Staging::HeldLock::acquire (int lockFolder, const std::string& lockName, bool create, bool wait)
{
    release();

    for (;;)
    {
        // Never blocking on a FIFO that someone put there, never through a link.
        const auto flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (create ? O_CREAT : 0);
        const auto file = openat (lockFolder, lockName.c_str(), flags, 0600);

        if (file < 0)
            return errno == ELOOP ? lockIsLink : errno;

        struct stat held, named;
        int result = fstat (file, &held) != 0 ? errno : 0;

        if (result == 0 && ! S_ISREG (held.st_mode))
            result = lockIsNotAFile;
        else if (result == 0 && held.st_uid != geteuid())
            result = lockIsSomeoneElses;

        while (result == 0 && flock (file, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
            if (errno != EINTR)
                result = errno;

        if (result != 0)
        {
            close (file);
            return result;
        }

        // The holder before us may have removed the file after we opened it: then this lock guards nothing.
        if (fstatat (lockFolder, lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile (held, named))
        {
            const auto copy = fcntl (lockFolder, F_DUPFD_CLOEXEC, 0);

            if (copy < 0)
            {
                const auto error = errno;
                close (file);
                return error;
            }

            folder.reset (copy);
            name = lockName;
            fd = file;
            return 0;
        }

        close (file);

        if (! create)
            return ENOENT;
    }
}

void Staging::HeldLock::release()
{
    // Only the file we hold goes: whatever has taken its name since is left alone.
    struct stat held, named;

    if (fd >= 0 && fstat (fd, &held) == 0 && fstatat (folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile (held, named))
        unlinkat (folder.get(), name.c_str(), 0);

    abandon();
}

void Staging::HeldLock::abandon()
{
    if (fd >= 0)
        close (fd);

    fd = -1;
    folder.reset();
}

//==============================================================================
int Staging::lockPlaces (const std::vector<Place>& places,
                         const std::function<void()>& onLongWait,
                         std::vector<HeldLock>& locks,
                         std::string& failedLock,
                         std::chrono::milliseconds waitLimit,
                         const std::function<bool()>& shouldStop)
{
    // One lock per folder, however it is spelled, taken in the order of the folders' identities.
    std::vector<std::tuple<dev_t, ino_t, size_t>> order;

    for (size_t i = 0; i < places.size(); ++i)
    {
        struct stat info;

        if (fstat (places[i].fd, &info) != 0)
            return errno;

        order.emplace_back (info.st_dev, info.st_ino, i);
    }

    std::sort (order.begin(), order.end());
    order.erase (std::unique (order.begin(),
                              order.end(),
                              [] (const auto& a, const auto& b)
                              { return std::get<0> (a) == std::get<0> (b) && std::get<1> (a) == std::get<1> (b); }),
                 order.end());

    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    std::vector<HeldLock> held (order.size());

    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& place = places[std::get<2> (order[i])];

        for (;;)
        {
            const auto error = held[i].acquire (place.fd, runLockName, true, false);

            if (error == 0)
                break;

            if (error != EWOULDBLOCK)
            {
                failedLock = place.path + "/" + runLockName;
                return error;
            }

            // One reading of the clock for both checks: a wait bounded at a second or less is never told.
            const auto waited = std::chrono::steady_clock::now() - start;

            if (waitLimit.count() >= 0 && waited >= waitLimit)
            {
                failedLock = place.path + "/" + runLockName;
                return ETIMEDOUT;
            }

            if (shouldStop != nullptr && shouldStop())
            {
                failedLock = place.path + "/" + runLockName;
                return ECANCELED;
            }

            if (! told && waited >= longWait)
            {
                told = true;

                if (onLongWait != nullptr)
                    onLongWait();
            }

            std::this_thread::sleep_for (pollInterval);
        }
    }

    locks = std::move (held);
    return 0;
}
