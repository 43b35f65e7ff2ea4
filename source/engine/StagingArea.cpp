// Staging areas and run locks: flock on files that live only as long as their holder.
#include "StagingArea.h"

#include "FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <tuple>
#include <utility>

const char* const Staging::prefix = ".vl-installer-staging-";
const char* const Staging::lockSuffix = ".lock";
const char* const Staging::runLockName = ".vl-installer.lock";

namespace
{
bool sameFile (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// How long a waiter sleeps between tries, and after how long a wait is worth telling the user about.
constexpr auto pollInterval = std::chrono::milliseconds (20);
constexpr auto longWait = std::chrono::seconds (1);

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
Staging::HeldLock::HeldLock (HeldLock&& other) noexcept
    : path (std::move (other.path))
    , fd (std::exchange (other.fd, -1))
{
}

Staging::HeldLock& Staging::HeldLock::operator= (HeldLock&& other) noexcept
{
    if (this != &other)
    {
        release();
        path = std::move (other.path);
        fd = std::exchange (other.fd, -1);
    }

    return *this;
}

int Staging::HeldLock::acquire (const std::string& lockPath, bool create, bool wait)
{
    release();

    for (;;)
    {
        const auto flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
        const auto file = open (lockPath.c_str(), flags, 0600);

        if (file < 0)
            return errno;

        int result;

        do
            result = flock (file, LOCK_EX | (wait ? 0 : LOCK_NB));
        while (result != 0 && errno == EINTR);

        if (result != 0)
        {
            const auto error = errno;
            close (file);
            return error;
        }

        // The holder before us may have removed the file after we opened it: then this lock guards nothing.
        struct stat held, named;

        if (fstat (file, &held) == 0 && lstat (lockPath.c_str(), &named) == 0 && sameFile (held, named))
        {
            path = lockPath;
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
    if (fd >= 0)
        unlink (path.c_str());

    abandon();
}

void Staging::HeldLock::abandon()
{
    if (fd >= 0)
        close (fd);

    fd = -1;
}

//==============================================================================
int Staging::lockPlaces (const std::vector<std::string>& places,
                         const std::function<void()>& onLongWait,
                         std::vector<HeldLock>& locks,
                         std::chrono::milliseconds waitLimit,
                         std::string* heldElsewhere)
{
    // One lock per folder, however it is spelled, taken in the order of the folders' identities.
    std::vector<std::tuple<dev_t, ino_t, std::string>> order;

    for (auto& place : places)
    {
        struct stat info;

        if (stat (place.c_str(), &info) != 0)
            return errno;

        order.emplace_back (info.st_dev, info.st_ino, place);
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
        const auto lockPath = std::get<2> (order[i]) + "/" + runLockName;

        for (;;)
        {
            const auto error = held[i].acquire (lockPath, true, false);

            if (error == 0)
                break;

            if (error != EWOULDBLOCK)
                return error;

            // One reading of the clock for both checks: a wait bounded at a second or less is never told.
            const auto waited = std::chrono::steady_clock::now() - start;

            if (waitLimit.count() >= 0 && waited >= waitLimit)
            {
                if (heldElsewhere != nullptr)
                    *heldElsewhere = lockPath;

                return ETIMEDOUT;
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

//==============================================================================
int Staging::Area::create (const std::string& place)
{
    remove();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = place + "/" + prefix + randomSuffix();
        struct stat info;

        // A folder of that name belongs to someone else.
        if (lstat (name.c_str(), &info) == 0)
            continue;

        if (errno != ENOENT)
            return errno;

        // The lock comes first: a folder of ours never exists without its lock.
        HeldLock areaLock;
        const auto lockPath = name + lockSuffix;
        const auto file = open (lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (file < 0)
        {
            if (errno == EEXIST)
                continue;

            return errno;
        }

        close (file);

        // Someone cleaning up may have taken it for a dead one and removed it in between: then pick another.
        if (const auto error = areaLock.acquire (lockPath, false, true); error != 0)
        {
            if (error == ENOENT)
                continue;

            return error;
        }

        if (mkdir (name.c_str(), 0700) != 0)
        {
            if (errno == EEXIST)
                continue;

            return errno;
        }

        folder = name;
        lock = std::move (areaLock);
        return 0;
    }

    return EEXIST;
}

void Staging::Area::remove()
{
    if (! lock.isHeld())
        return;

    if (FileOps::removeTree (folder) == 0)
        lock.release();
    else
        lock.abandon();

    folder.clear();
}

//==============================================================================
int Staging::removeStale (const std::string& place)
{
    std::vector<std::string> lockNames;

    if (auto* dir = opendir (place.c_str()))
    {
        const std::string start (prefix), end (lockSuffix);

        while (auto* item = readdir (dir))
        {
            const std::string name (item->d_name);

            if (name.size() > start.size() + end.size() && name.compare (0, start.size(), start) == 0
                && name.compare (name.size() - end.size(), end.size(), end) == 0)
                lockNames.push_back (name);
        }

        closedir (dir);
    }

    // A run lock file that anyone can take was left by a killed run: taking and releasing it removes it.
    HeldLock runLock;

    if (runLock.acquire (place + "/" + runLockName, false, false) == 0)
        runLock.release();

    int removed = 0;

    for (auto& name : lockNames)
    {
        const auto lockPath = place + "/" + name;
        HeldLock areaLock;

        // Taken at once: nobody holds it, so the run that made the area is gone.
        if (areaLock.acquire (lockPath, false, false) != 0)
            continue;

        if (FileOps::removeTree (lockPath.substr (0, lockPath.size() - std::strlen (lockSuffix))) != 0)
        {
            areaLock.abandon();
            continue;
        }

        areaLock.release();
        ++removed;
    }

    return removed;
}
