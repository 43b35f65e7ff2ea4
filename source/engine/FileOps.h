// The file-system operations of an install, relative to open folders: each returns 0 or the errno that
// stopped it. Below a folder that is open, links are never followed: a link met there fails the step.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace FileOps
{
// A descriptor that closes itself.
class Fd final
{
public:
    Fd() = default;
    explicit Fd (int descriptor)
        : fd (descriptor)
    {
    }
    Fd (Fd&& other) noexcept;
    Fd& operator= (Fd&& other) noexcept;
    Fd (const Fd&) = delete;
    Fd& operator= (const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    void reset (int descriptor = -1);

private:
    int fd = -1;
};

// The folder holding path: "." for a bare name, "/" for a top-level one.
std::string parentOf (const std::string& path);

// Opens a folder by its path; links on the way are followed (a user's ~/.vst3 may link to another disk).
int openFolder (const std::string& path, Fd& folder);

// Opens the folder name inside parent, never through a link (ELOOP or ENOTDIR then).
int openFolderAt (int parent, const std::string& name, Fd& folder);

// Makes the folder name inside parent (an existing folder is fine) and opens it, never through a link. A
// folder it makes gets 0755 as the umask allows, but always keeps the owner's own rights.
int makeFolderAt (int parent, const std::string& name, Fd& folder);

// Opens the folder at path, making it and any missing folders above it. What already exists is used as it
// is (links included) and keeps its mode. brokenLink: set when path itself is a link to nothing.
int makeFolders (const std::string& path, Fd& folder, bool& brokenLink);

// Removes name inside parent: a file, a link, or a folder with everything below it (read-only folders are
// made writable through their descriptors). A folder is entered only through openat without following
// links; expectedOwner >= 0 also requires the top folder to belong to that user. Returns the first error.
int removeTreeAt (int parent, const std::string& name, long expectedOwner = -1);

// Writes all of data, retrying after interruptions.
int writeAll (int fd, const uint8_t* data, size_t size);

// Sets both times of name inside folder (a link itself, never its target); failures are ignored.
void setTimesAt (int folder, const std::string& name, time_t modified);

// fsync of an open file or folder; file systems with nothing to sync count as done.
int syncFd (int fd);

// fsync of name inside folder, opened without following a link.
int syncAt (int folder, const std::string& name);

// Puts newFolder/newName in place of destFolder/destName. An existing destination (folder, file or link)
// ends up at newName or backupName inside newFolder; on failure the destination is as it was. Where the file
// system refuses the atomic exchange, the destination leaves in one rename and the new one comes in with a
// second: beforeTwoRenames runs first (an error from it stops the swap), so that a kill in between can be
// put right later.
int swapIntoPlace (int newFolder,
                   const std::string& newName,
                   int destFolder,
                   const std::string& destName,
                   const std::string& backupName,
                   const std::function<int()>& beforeTwoRenames = {});

// Renames fromFolder/fromName to toFolder/toName (replacing what rename replaces). Returns 0 or an errno value.
int renameAt (int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

// Moves fromFolder/fromName to toFolder/toName, never onto anything there (EEXIST then).
int moveNoReplace (int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

// Running as root: the first folder, from the top, of path and the folders above it (as written and as
// resolved) that another user can change, unless it is root's and sticky. Empty when there is none.
std::string changeableByOthers (const std::string& path);

// Test seam: called with a point's name between a check and the step it guards.
void setHook (std::function<void (const char* point)> hook);
void hook (const char* point);

// Test seam: an errno for a step on name to fail with in place of doing it, or 0. The steps are "remove"
// (a file or folder of a tree), "exchange" and "rename".
void setFault (std::function<int (const char* step, const std::string& name)> fault);
int fault (const char* step, const std::string& name);
} // namespace FileOps
