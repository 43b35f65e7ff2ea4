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
    uint32_t permissions = 0; // the permission bits a Unix archive records; 0 when it records none
};

// What an archive may unpack to: far above the bundles carried, far below what would fill a disk or take
// minutes. Entries of more than ratioCheckedFrom bytes may not unpack to more than highestRatio times their
// compressed size (a few kilobytes of one repeated byte compress a thousandfold, harmlessly).
constexpr uint64_t largestEntry = uint64_t (1) << 30;
constexpr uint64_t largestTotal = uint64_t (1) << 30;
constexpr uint64_t ratioCheckedFrom = 4 << 20;
constexpr uint64_t highestRatio = 200;

// A non-empty path element that is neither "." nor ".." and holds no slash.
bool isPlainName (const std::string& name);

// Lists the archive's entries. Every entry must lie below bundleName; entries that would leave the
// folder, links and other special files, repeated names and entries past the limits above are refused, and
// the archive is refused as a whole. An entry whose local header disagrees with the central directory makes
// the archive damaged. Returns none, damagedArchive or refusedArchiveEntry.
InstallError
    readArchive (const uint8_t* archive, size_t size, const std::string& bundleName, std::vector<Entry>& entries);
} // namespace ZipReader
