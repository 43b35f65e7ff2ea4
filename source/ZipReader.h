// Reading a zip archive in place, from its bytes in memory: the entries of one bundle, checked before anything
// is written, and each entry's contents in checked chunks. Touches no file.
#pragma once

#include "InstallError.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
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

// Hands out an entry's contents in chunks; the size and checksum are checked once the last chunk is out.
// One reader serves many entries, one after the other, and keeps its buffer between them.
class EntryReader final
{
public:
    EntryReader();
    ~EntryReader();

    // Starts on an entry (a file, not a folder). Returns none or outOfMemory.
    InstallError start (const Entry& entry);

    // The next chunk, valid until the next call; a chunk of size 0 marks the end. Returns damagedArchive
    // when the contents do not match the entry.
    InstallError next (const uint8_t*& chunk, size_t& chunkSize);

private:
    struct Stream;
    std::unique_ptr<Stream> stream;
    std::unique_ptr<uint8_t[]> buffer;
};
} // namespace ZipReader
