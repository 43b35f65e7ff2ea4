// The zip reader: the central directory and the checks on every entry.
#include "ZipReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace ZipReader
{
namespace
{
    uint16_t read16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
    uint32_t read32 (const uint8_t* p) { return (uint32_t) read16 (p) | ((uint32_t) read16 (p + 2) << 16); }

    time_t fromDosTime (uint16_t time, uint16_t date)
    {
        std::tm t{};
        t.tm_year = ((date >> 9) & 0x7f) + 80;
        t.tm_mon = ((date >> 5) & 0x0f) - 1;
        t.tm_mday = date & 0x1f;
        t.tm_hour = (time >> 11) & 0x1f;
        t.tm_min = (time >> 5) & 0x3f;
        t.tm_sec = (time & 0x1f) * 2;
        t.tm_isdst = -1;
        return std::mktime (&t);
    }

    // The modification time from an "extended timestamp" extra field (UTC), if there is one.
    bool readExtendedTime (const uint8_t* extra, size_t length, time_t& result)
    {
        while (length >= 4)
        {
            const auto tag = read16 (extra);
            const auto size = (size_t) read16 (extra + 2);

            if (size > length - 4)
                return false;

            if (tag == 0x5455 && size >= 5 && (extra[4] & 1) != 0)
            {
                result = (time_t) (int32_t) read32 (extra + 5);
                return true;
            }

            extra += 4 + size;
            length -= 4 + size;
        }

        return false;
    }
} // namespace

bool isPlainName (const std::string& name)
{
    return ! name.empty() && name != "." && name != ".." && name.find ('/') == std::string::npos
           && name.find ('\0') == std::string::npos;
}

InstallError
    readArchive (const uint8_t* archive, size_t size, const std::string& bundleName, std::vector<Entry>& entries)
{
    const auto damaged = InstallError::damagedArchive;
    const auto refused = InstallError::refusedArchiveEntry;

    if (archive == nullptr || size < 22)
        return damaged;

    // The end record sits in the last 22 + 65535 bytes (its comment is at most 64 KB long).
    size_t end = size - 22;
    const size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;

    while (read32 (archive + end) != 0x06054b50)
    {
        if (end == lowest)
            return damaged;

        --end;
    }

    const uint8_t* eocd = archive + end;
    const auto count = (size_t) read16 (eocd + 10);
    const auto directorySize = (size_t) read32 (eocd + 12);
    const auto directoryOffset = (size_t) read32 (eocd + 16);

    if (read16 (eocd + 4) != 0 || read16 (eocd + 6) != 0 || count != read16 (eocd + 8) || count == 0
        || directoryOffset > end || directorySize > end - directoryOffset)
        return damaged;

    const uint8_t* p = archive + directoryOffset;
    const uint8_t* const directoryEnd = p + directorySize;
    std::set<std::string> names;
    uint64_t total = 0;

    for (size_t i = 0; i < count; ++i)
    {
        if (directoryEnd - p < 46 || read32 (p) != 0x02014b50)
            return damaged;

        const auto madeBy = (uint16_t) (read16 (p + 4) >> 8);
        const auto flags = read16 (p + 8);
        const auto nameLength = (size_t) read16 (p + 28);
        const auto extraLength = (size_t) read16 (p + 30);
        const auto commentLength = (size_t) read16 (p + 32);
        const auto externalAttributes = read32 (p + 38);
        const auto localOffset = (size_t) read32 (p + 42);

        if ((size_t) (directoryEnd - p) < 46 + nameLength + extraLength + commentLength)
            return damaged;

        Entry entry;
        entry.method = read16 (p + 10);
        entry.crc = read32 (p + 16);
        entry.compressedSize = read32 (p + 20);
        entry.size = read32 (p + 24);

        const auto* const storedName = p + 46;
        std::string name ((const char*) storedName, nameLength);

        if (! readExtendedTime (p + 46 + nameLength, extraLength, entry.modified))
            entry.modified = fromDosTime (read16 (p + 12), read16 (p + 14));

        p += 46 + nameLength + extraLength + commentLength;

        // Encrypted entries, and sizes or offsets that need the 64-bit extension, are not ours.
        if ((flags & 1) != 0 || entry.size == 0xffffffff || entry.compressedSize == 0xffffffff
            || localOffset == 0xffffffff)
            return damaged;

        // Unix modes sit in the upper half of the external attributes. Many tools leave the file type out
        // (Python's zipfile writes a bare 0600, Windows tools no Unix mode at all): such an entry is a file, or
        // a folder by its name. Only a type that says link or special file is refused.
        const auto unixMode = (mode_t) (externalAttributes >> 16);
        const auto fromUnix = madeBy == 3 || madeBy == 19;
        const auto unixType = fromUnix ? (unixMode & S_IFMT) : 0;

        if (unixType != 0 && unixType != S_IFREG && unixType != S_IFDIR)
            return refused;

        entry.permissions = fromUnix ? (uint32_t) (unixMode & 07777) : 0;

        entry.isDirectory =
            (! name.empty() && name.back() == '/') || unixType == S_IFDIR || (externalAttributes & 0x10) != 0;

        if (! name.empty() && name.back() == '/')
            name.pop_back();

        // Each path element must be a plain name; the first one must be the bundle.
        if (name.empty() || name.find ('\\') != std::string::npos)
            return refused;

        const auto firstSlash = name.find ('/');

        if (name.substr (0, firstSlash) != bundleName)
            return refused;

        if (firstSlash != std::string::npos)
        {
            entry.relativePath = name.substr (firstSlash + 1);

            for (size_t start = 0; start <= entry.relativePath.size();)
            {
                const auto slash = std::min (entry.relativePath.find ('/', start), entry.relativePath.size());

                if (! isPlainName (entry.relativePath.substr (start, slash - start)))
                    return refused;

                start = slash + 1;
            }
        }

        // The entry's data, after its local header.
        if (localOffset > directoryOffset || directoryOffset - localOffset < 30
            || read32 (archive + localOffset) != 0x04034b50)
            return damaged;

        const auto* local = archive + localOffset;
        const auto localNameLength = (size_t) read16 (local + 26);
        const auto dataOffset = localOffset + 30 + localNameLength + read16 (local + 28);

        if (dataOffset > directoryOffset || entry.compressedSize > directoryOffset - dataOffset)
            return damaged;

        // The local header must tell the same story; with a data descriptor (flag 3) its checksum and sizes
        // may be left zero.
        const auto deferred = (read16 (local + 6) & 8) != 0;
        const auto sameOrDeferred = [deferred] (uint64_t localValue, uint64_t central)
        { return localValue == central || (deferred && localValue == 0); };

        if (read16 (local + 8) != entry.method || ! sameOrDeferred (read32 (local + 14), entry.crc)
            || ! sameOrDeferred (read32 (local + 18), entry.compressedSize)
            || ! sameOrDeferred (read32 (local + 22), entry.size) || localNameLength != nameLength
            || std::memcmp (local + 30, storedName, nameLength) != 0)
            return damaged;

        entry.data = archive + dataOffset;

        if (entry.isDirectory ? entry.size != 0
                              : (entry.method != 8 && (entry.method != 0 || entry.size != entry.compressedSize)))
            return damaged;

        // Checked before anything is reserved or written: one name once, and sizes within the limits.
        if (! names.insert (name).second || entry.size > largestEntry || entry.size > largestTotal - total
            || (entry.size > ratioCheckedFrom && entry.size / highestRatio > entry.compressedSize))
            return refused;

        total += entry.size;
        entries.push_back (std::move (entry));
    }

    return InstallError::none;
}
} // namespace ZipReader
