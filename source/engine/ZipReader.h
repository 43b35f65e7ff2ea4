// Reading a zip archive in place, from its bytes in memory: the entries of one bundle, checked before anything
// is written. Touches no file.
#pragma once

#include "InstallError.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace ZipReader
{
// One archive entry, found in the central directory.
struct Entry
{
    std::string relativePath; // below the bundle; empty for the bundle itself
    bool isDirectory = false;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    const uint8_t* data = nullptr; // the compressed bytes, inside the archive
    time_t modified = 0;
};

// A non-empty path element that is neither "." nor ".." and holds no slash.
bool isPlainName (const std::string& name);

// Lists the archive's entries. Every entry must lie below bundleName; entries that would leave the
// folder, links and other special files are refused, and the archive is refused as a whole.
// Returns none, damagedArchive or refusedArchiveEntry.
InstallError
    readArchive (const uint8_t* archive, size_t size, const std::string& bundleName, std::vector<Entry>& entries);
} // namespace ZipReader
