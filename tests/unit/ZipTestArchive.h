// Builds small zip archives in memory for the tests, including entries no well-behaved tool would write:
// links, paths leaving the folder, bad checksums.
#pragma once

#include <juce_core/juce_core.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ZipTestArchive
{
constexpr uint32_t fileMode = 0100644;
constexpr uint32_t executableMode = 0100755;
constexpr uint32_t folderMode = 040755;
constexpr uint32_t linkMode = 0120777;

// 2021-06-15 10:20:30, local time, as stored in the archive.
constexpr uint16_t dosTime = (10 << 11) | (20 << 5) | (30 / 2);
constexpr uint16_t dosDate = ((2021 - 1980) << 9) | (6 << 5) | 15;

struct Item
{
    std::string name;    // as stored, folders end in "/"
    std::string content; // a link's content is its target
    uint32_t mode = fileMode;
    bool deflated = true;
    bool corruptChecksum = false;
    bool corruptData = false; // flips bytes inside the deflated stream
    uint16_t madeBy = 3;      // 3: Unix, mode in the upper half; 0: MS-DOS, mode holds the DOS attributes

    // Headers that do not tell the truth. Both headers:
    uint32_t claimedSize = 0;       // the unpacked size claimed; 0: the real one
    int32_t compressedSizeSkew = 0; // added to the compressed size
    // The local header alone:
    const char* localName = nullptr; // none: the name
    int localMethod = -1;            // -1: the method
    int32_t localSizeSkew = 0;       // added to the unpacked size
};

inline Item folder (const std::string& name) { return { name, {}, folderMode, false }; }
inline Item file (const std::string& name, const std::string& content) { return { name, content }; }

inline std::string deflateRaw (const std::string& input)
{
    z_stream stream{};
    deflateInit2 (&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string output (deflateBound (&stream, (uLong) input.size()), '\0');
    stream.next_in = (Bytef*) input.data();
    stream.avail_in = (uInt) input.size();
    stream.next_out = (Bytef*) output.data();
    stream.avail_out = (uInt) output.size();
    deflate (&stream, Z_FINISH);
    output.resize (stream.total_out);
    deflateEnd (&stream);
    return output;
}

inline void put16 (std::string& out, uint32_t v)
{
    out += (char) (v & 0xff);
    out += (char) ((v >> 8) & 0xff);
}

inline void put32 (std::string& out, uint32_t v)
{
    put16 (out, v & 0xffff);
    put16 (out, v >> 16);
}

inline juce::MemoryBlock build (const std::vector<Item>& items)
{
    std::string out, directory;

    for (auto& item : items)
    {
        const auto isFolder = (! item.name.empty() && item.name.back() == '/')
                              || (item.madeBy == 3 ? (item.mode & 0170000) == 040000 : (item.mode & 0x10) != 0);
        const auto method = item.deflated && ! isFolder ? 8u : 0u;
        auto data = method == 8 ? deflateRaw (item.content) : item.content;
        auto crc = (uint32_t) crc32 (0, (const Bytef*) item.content.data(), (uInt) item.content.size());

        if (item.corruptChecksum)
            crc ^= 0x5a5a5a5a;

        if (item.corruptData)
            for (size_t i = data.size() / 3; i < data.size() / 3 + 8 && i < data.size(); ++i)
                data[i] = (char) ~data[i];

        const auto offset = (uint32_t) out.size();
        const auto size = item.claimedSize != 0 ? item.claimedSize : (uint32_t) item.content.size();
        const auto compressedSize = (uint32_t) (data.size() + item.compressedSizeSkew);
        const std::string localName = item.localName != nullptr ? item.localName : item.name;

        put32 (out, 0x04034b50);
        put16 (out, 20);
        put16 (out, 0);
        put16 (out, item.localMethod >= 0 ? (uint32_t) item.localMethod : method);
        put16 (out, dosTime);
        put16 (out, dosDate);
        put32 (out, crc);
        put32 (out, compressedSize);
        put32 (out, size + item.localSizeSkew);
        put16 (out, (uint32_t) localName.size());
        put16 (out, 0);
        out += localName;
        out += data;

        put32 (directory, 0x02014b50);
        put16 (directory, (uint32_t) (item.madeBy << 8) | 20);
        put16 (directory, 20);
        put16 (directory, 0);
        put16 (directory, method);
        put16 (directory, dosTime);
        put16 (directory, dosDate);
        put32 (directory, crc);
        put32 (directory, compressedSize);
        put32 (directory, size);
        put16 (directory, (uint32_t) item.name.size());
        put16 (directory, 0);
        put16 (directory, 0);
        put16 (directory, 0);
        put16 (directory, 0);
        put32 (directory, item.madeBy == 3 ? (item.mode << 16) | (isFolder ? 0x10u : 0u) : item.mode);
        put32 (directory, offset);
        directory += item.name;
    }

    const auto directoryOffset = (uint32_t) out.size();
    out += directory;

    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, (uint32_t) items.size());
    put16 (out, (uint32_t) items.size());
    put32 (out, (uint32_t) directory.size());
    put32 (out, directoryOffset);
    put16 (out, 0);

    return { out.data(), out.size() };
}

// The archive's time stamp as the unpacked files should carry it.
inline juce::Time storedTime() { return juce::Time (2021, 5, 15, 10, 20, 30, 0, true); }
} // namespace ZipTestArchive
