// Hidden staging areas beside the install folders, and the locks that keep runs apart. A lock file exists
// only while a run holds it, so a staging area whose lock anyone can take was left by a run that is gone.
#pragma once

#include "FileOps.h"
#include "InstallError.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Staging
{
// Staging areas are named prefix + six random characters; their lock file adds lockSuffix.
extern const char* const prefix;
extern const char* const lockSuffix;

// The run lock of a place, beside its staging areas.
extern const char* const runLockName;

// Why a lock file is not ours to use (returned in place of an errno value, which is never negative).
enum NotOurLock
{
    lockIsLink = -1,
    lockIsNotAFile = -2,
    lockIsSomeoneElses = -3
};

// "a link", "not a regular file", "owned by another user"; empty for anything else.
std::string describeNotOurLock (int error);

// An open folder where staging areas and run locks live, with its path for messages.
struct Place
{
    int fd = -1;
    std::string path;
};

// An exclusive flock on a lock file. Releasing removes the file first, so nobody is ever left holding a lock
// on a file that no longer has its name; a waiter that meets such a file tries again with the new one.
class HeldLock final
{
public:
    HeldLock() = default;
    HeldLock (HeldLock&& other) noexcept;
    HeldLock& operator= (HeldLock&& other) noexcept;
    HeldLock (const HeldLock&) = delete;
    HeldLock& operator= (const HeldLock&) = delete;
    ~HeldLock() { release(); }

    // Takes the lock named name in folder, never through a link; a file there that is not a plain file of
    // this user is refused with a NotOurLock value. create: make the file when it is missing (ENOENT
    // otherwise); wait: block until it is free (EWOULDBLOCK otherwise). Returns 0 or an errno value.
    int acquire (int folder, const std::string& name, bool create, bool wait);

    // The same for a path, through its folder.
    int acquire (const std::string& path, bool create, bool wait);

    bool isHeld() const { return fd >= 0; }
    void release();

    // Lets go of the lock but leaves the file, for a later run to find free and act on.
    void abandon();

private:
    FileOps::Fd folder;
    std::string name;
    int fd = -1;
};

// Takes the run locks of several places (each place's runLockName) in one fixed order, so that two runs
// can never wait for each other. Calls onLongWait once when the wait has taken over a second.
// Returns 0 or the error of the first lock that could not be taken (then none is held), with its path in
// failedLock. With a waitLimit of zero or more, gives up after that long with ETIMEDOUT; gives up with
// ECANCELED as soon as shouldStop says true while it waits.
int lockPlaces (const std::vector<Place>& places,
                const std::function<void()>& onLongWait,
                std::vector<HeldLock>& locks,
                std::string& failedLock,
                std::chrono::milliseconds waitLimit = std::chrono::milliseconds (-1),
                const std::function<bool()>& shouldStop = nullptr);

// A fresh staging folder in a place, held by its lock until it is removed.
class Area final
{
public:
    Area() = default;
    Area (const Area&) = delete;
    Area& operator= (const Area&) = delete;
    ~Area() { remove(); }

    // Returns 0 or an errno value.
    int create (const Place& place);

    // The open area, where everything of the run is done relative to.
    int fd() const { return area.get(); }

    // The area's name inside its place.
    const std::string& folderName() const { return name; }

    // Removes the folder with everything in it, read-only folders included, then the lock. What cannot be
    // removed keeps its lock file, so that a later run tries again. Returns 0 or the first error.
    int remove();

    // Leaves the area as it is, with its lock file free: a later start finishes what it holds.
    void keep();

private:
    FileOps::Fd place, area;
    std::string name;
    HeldLock lock;
};

// Removes the staging areas in place whose lock no live run holds, and a run lock file nobody holds. Only
// what this user owns is touched: an area is removed when it is a real folder named with our prefix and
// both it and its lock file belong to the user the program runs as. Folders without a lock file of ours are
// left alone: another installer may be using them. An area whose swap record says a bundle was between
// places has it put back whole first. What was put right, and every area that could not be removed, goes to
// notes. Returns how many areas were removed.
int removeStale (const Place& place, std::vector<CleanupNote>& notes);
} // namespace Staging
