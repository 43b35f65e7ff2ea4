// The file-system operations of an install, on plain paths: each returns 0 or the errno that stopped it.
// Links are never followed where that could reach outside the install folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace FileOps
{
// The folder holding path: "." for a bare name, "/" for a top-level one.
std::string parentOf (const std::string& path);

// Removes a file, a link or a folder with everything below it; links are removed, never followed, and
// read-only folders are made writable first (it only ever removes our own staging areas).
// Returns the first error met (0 when everything is gone).
int removeTree (const std::string& path);

// mkdir -p; an existing folder is fine, anything else in the way gives ENOTDIR.
int makeFolders (const std::string& path);

// Writes all of data, retrying after interruptions.
int writeAll (int fd, const uint8_t* data, size_t size);

// Sets both times of path (a link itself, not its target); failures are ignored.
void setTimes (const std::string& path, time_t modified);

// fsync of a file or a folder; file systems with nothing to sync count as done. Links are followed only
// when asked: an install folder may be a link to the real one, what we unpacked never is.
int syncPath (const std::string& path, bool followLinks = false);

// Puts newPath in place of destination. An existing destination (folder, file or link) ends up at
// newPath or backupPath, both inside the staging folder; on failure the destination is as it was.
int swapIntoPlace (const std::string& newPath, const std::string& destination, const std::string& backupPath);
} // namespace FileOps
