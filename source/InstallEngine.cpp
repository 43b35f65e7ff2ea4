// Installing and uninstalling bundles: a zip reader that works on the archive bytes in place, an unpack into
// a hidden staging folder, and the swap that puts the new bundle where the old one was.
#include "InstallEngine.h"

#include <zlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
//==============================================================================
const char* const stagingPrefix = ".vl-installer-staging-";
constexpr size_t outputBufferSize = 1 << 20;

juce::String reasonForErrno (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case EACCES:
        case EPERM:
        case EROFS:
            return "folder not writable";
        case ENAMETOOLONG:
            return "path too long";
        default:
            return juce::String (std::strerror (error)).toLowerCase();
    }
}

bool isPlainName (const std::string& name)
{
    return ! name.empty() && name != "." && name != ".." && name.find ('/') == std::string::npos
           && name.find ('\0') == std::string::npos;
}

std::string parentOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');

    if (slash == std::string::npos)
        return ".";

    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

//==============================================================================
// One archive entry, found in the central directory and checked before anything is written.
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

// Lists the archive's entries. Every entry must lie below bundleName; entries that would leave the
// folder, links and other special files are refused, and the archive is refused as a whole.
juce::String
    readArchive (const uint8_t* archive, size_t size, const std::string& bundleName, std::vector<Entry>& entries)
{
    const juce::String damaged ("damaged archive"), refused ("refused archive entry");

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

        std::string name ((const char*) p + 46, nameLength);

        if (! readExtendedTime (p + 46 + nameLength, extraLength, entry.modified))
            entry.modified = fromDosTime (read16 (p + 12), read16 (p + 14));

        p += 46 + nameLength + extraLength + commentLength;

        // Encrypted entries, and sizes or offsets that need the 64-bit extension, are not ours.
        if ((flags & 1) != 0 || entry.size == 0xffffffff || entry.compressedSize == 0xffffffff
            || localOffset == 0xffffffff)
            return damaged;

        // Unix modes sit in the upper half of the external attributes; only files and folders pass.
        const auto unixMode = (mode_t) (externalAttributes >> 16);
        const auto fromUnix = madeBy == 3 || madeBy == 19;

        if (fromUnix && unixMode != 0 && ! S_ISREG (unixMode) && ! S_ISDIR (unixMode))
            return refused;

        entry.isDirectory = (! name.empty() && name.back() == '/') || (fromUnix && S_ISDIR (unixMode))
                            || (externalAttributes & 0x10) != 0;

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

        const auto dataOffset =
            localOffset + 30 + read16 (archive + localOffset + 26) + read16 (archive + localOffset + 28);

        if (dataOffset > directoryOffset || entry.compressedSize > directoryOffset - dataOffset)
            return damaged;

        entry.data = archive + dataOffset;

        if (entry.isDirectory ? entry.size != 0
                              : (entry.method != 8 && (entry.method != 0 || entry.size != entry.compressedSize)))
            return damaged;

        entries.push_back (std::move (entry));
    }

    return {};
}

//==============================================================================
// Removes a file, a link or a folder with everything below it; links are removed, never followed.
// Returns the first error met (0 when everything is gone). makeWritable lets it delete read-only folders
// of its own staging area.
int removeTree (const std::string& path, bool makeWritable)
{
    struct stat info;

    if (lstat (path.c_str(), &info) != 0)
        return errno == ENOENT ? 0 : errno;

    if (! S_ISDIR (info.st_mode))
        return unlink (path.c_str()) == 0 || errno == ENOENT ? 0 : errno;

    if (makeWritable && (info.st_mode & S_IRWXU) != S_IRWXU)
        chmod (path.c_str(), info.st_mode | S_IRWXU);

    std::vector<std::string> children;
    int firstError = 0;

    if (auto* dir = opendir (path.c_str()))
    {
        while (auto* item = readdir (dir))
            if (std::strcmp (item->d_name, ".") != 0 && std::strcmp (item->d_name, "..") != 0)
                children.push_back (path + "/" + item->d_name);

        closedir (dir);
    }
    else
    {
        firstError = errno;
    }

    for (auto& child : children)
        if (const auto error = removeTree (child, makeWritable); error != 0 && firstError == 0)
            firstError = error;

    if (rmdir (path.c_str()) != 0 && errno != ENOENT && firstError == 0)
        firstError = errno;

    return firstError;
}

// mkdir -p; an existing folder is fine, anything else in the way gives ENOTDIR.
int makeFolders (const std::string& path)
{
    if (mkdir (path.c_str(), 0777) == 0)
        return 0;

    auto error = errno;

    if (error == ENOENT && path != "/" && path != ".")
    {
        if (const auto parentError = makeFolders (parentOf (path)); parentError != 0)
            return parentError;

        if (mkdir (path.c_str(), 0777) == 0)
            return 0;

        error = errno;
    }

    if (error == EEXIST)
    {
        struct stat info;
        return stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) ? 0 : ENOTDIR;
    }

    return error;
}

int writeAll (int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return errno;
        }

        data += written;
        size -= (size_t) written;
    }

    return 0;
}

void setTimes (const std::string& path, time_t modified)
{
    const struct timespec times[2] = { { modified, 0 }, { modified, 0 } };
    utimensat (AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

//==============================================================================
// Unpacks the checked entries below root (the new bundle's path inside the staging folder).
class Unpacker final
{
public:
    explicit Unpacker (std::string rootPath)
        : root (std::move (rootPath))
    {
    }

    juce::String unpack (const std::vector<Entry>& entries)
    {
        std::vector<std::pair<std::string, time_t>> folderTimes;

        for (auto& entry : entries)
        {
            const auto path = entry.relativePath.empty() ? root : root + "/" + entry.relativePath;

            if (entry.isDirectory)
            {
                if (const auto error = makeFolders (path); error != 0)
                    return reasonFor (error);

                folderTimes.emplace_back (path, entry.modified);
            }
            else if (auto reason = unpackFile (entry, path); reason.isNotEmpty())
            {
                return reason;
            }
        }

        // Writing into a folder changes its time, so the folders get theirs last, innermost first.
        for (auto it = folderTimes.rbegin(); it != folderTimes.rend(); ++it)
            setTimes (it->first, it->second);

        return {};
    }

private:
    // Inside our own fresh staging folder a clash can only come from the archive itself.
    static juce::String reasonFor (int error)
    {
        if (error == ENOTDIR || error == EEXIST || error == EISDIR || error == ELOOP)
            return "damaged archive";

        return reasonForErrno (error);
    }

    juce::String unpackFile (const Entry& entry, const std::string& path)
    {
        if (path != root)
            if (const auto error = makeFolders (parentOf (path)); error != 0)
                return reasonFor (error);

        const auto fd = open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);

        if (fd < 0)
            return reasonFor (errno);

        auto result = entry.method == 0 ? copyStored (entry, fd) : inflateInto (entry, fd);

        if (result.isEmpty())
        {
            const struct timespec times[2] = { { entry.modified, 0 }, { entry.modified, 0 } };
            futimens (fd, times);
        }

        // Some file systems report a full disk only when the file is closed.
        if (close (fd) != 0 && result.isEmpty())
            result = reasonForErrno (errno);

        return result;
    }

    juce::String copyStored (const Entry& entry, int fd)
    {
        if (crc32 (0, entry.data, (uInt) entry.size) != entry.crc)
            return "damaged archive";

        const auto error = writeAll (fd, entry.data, (size_t) entry.size);
        return error == 0 ? juce::String() : reasonForErrno (error);
    }

    juce::String inflateInto (const Entry& entry, int fd)
    {
        if (buffer == nullptr)
            buffer = std::make_unique<uint8_t[]> (outputBufferSize);

        z_stream stream{};

        if (inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
            return "out of memory";

        stream.next_in = const_cast<Bytef*> (entry.data);
        stream.avail_in = (uInt) entry.compressedSize;

        uLong crc = 0;
        uint64_t total = 0;
        juce::String result;

        for (;;)
        {
            stream.next_out = buffer.get();
            stream.avail_out = (uInt) outputBufferSize;

            const auto status = inflate (&stream, Z_NO_FLUSH);
            const auto produced = outputBufferSize - stream.avail_out;
            total += produced;

            if ((status != Z_OK && status != Z_STREAM_END) || total > entry.size || (status == Z_OK && produced == 0))
            {
                result = "damaged archive";
                break;
            }

            crc = crc32 (crc, buffer.get(), (uInt) produced);

            if (const auto error = writeAll (fd, buffer.get(), produced); error != 0)
            {
                result = reasonForErrno (error);
                break;
            }

            if (status == Z_STREAM_END)
            {
                if (total != entry.size || crc != entry.crc)
                    result = "damaged archive";

                break;
            }
        }

        inflateEnd (&stream);
        return result;
    }

    std::string root;
    std::unique_ptr<uint8_t[]> buffer;
};

//==============================================================================
// A fresh, hidden staging folder on the install folder's file system. A hidden sibling of the install
// folder is preferred so that hosts scanning the install folder never meet it; a hidden folder inside
// the install folder is the fallback when the parent is not writable or on another file system.
int createStaging (const std::string& installPath, bool allowSibling, std::string& stagingPath)
{
    struct stat installInfo;

    if (stat (installPath.c_str(), &installInfo) != 0)
        return errno;

    const auto parent = parentOf (installPath);

    if (allowSibling && parent != installPath)
    {
        auto name = (parent == "/" ? parent : parent + "/") + stagingPrefix + "XXXXXX";

        if (mkdtemp (name.data()) != nullptr)
        {
            struct stat stagingInfo;

            if (stat (name.c_str(), &stagingInfo) == 0 && stagingInfo.st_dev == installInfo.st_dev)
            {
                stagingPath = name;
                return 0;
            }

            rmdir (name.c_str());
        }
    }

    auto name = installPath + "/" + stagingPrefix + "XXXXXX";

    if (mkdtemp (name.data()) == nullptr)
        return errno;

    stagingPath = name;
    return 0;
}

// Puts newPath in place of destination. An existing destination (folder, file or link) ends up at
// newPath or backupPath, both inside the staging folder; on failure the destination is as it was.
int swapIntoPlace (const std::string& newPath, const std::string& destination, const std::string& backupPath)
{
    struct stat info;

    if (lstat (destination.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            return errno;

        return std::rename (newPath.c_str(), destination.c_str()) == 0 ? 0 : errno;
    }

    // One atomic step where the file system offers it: the destination is never missing.
    if (renameat2 (AT_FDCWD, newPath.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;

    if (std::rename (destination.c_str(), backupPath.c_str()) != 0)
        return errno;

    if (std::rename (newPath.c_str(), destination.c_str()) != 0)
    {
        const auto error = errno;
        std::rename (backupPath.c_str(), destination.c_str());
        return error;
    }

    return 0;
}

// The install folder, created with its parents when missing.
juce::String prepareInstallFolder (const std::string& path)
{
    struct stat info;

    if (stat (path.c_str(), &info) == 0)
        return S_ISDIR (info.st_mode) ? juce::String() : juce::String ("install folder is a file");

    if (errno == ENOTDIR)
        return "install folder is a file";

    if (errno != ENOENT)
        return reasonForErrno (errno);

    if (lstat (path.c_str(), &info) == 0)
        return "install folder is a broken link";

    const auto error = makeFolders (path);

    if (error == ENOTDIR || error == EEXIST)
        return "install folder is a file";

    return error == 0 ? juce::String() : reasonForErrno (error);
}

FormatResult failed (const juce::String& reason)
{
    FormatResult result;
    result.attempted = true;
    result.reason = reason;
    return result;
}
// What rules out a format before anything is looked at on disk; empty when nothing does.
juce::String targetProblem (const std::string& installPath, const std::string& name)
{
    if (installPath.empty())
        return "no install folder set";

    if (! isPlainName (name))
        return "invalid bundle name";

    return {};
}
} // namespace

//==============================================================================
FormatResult InstallEngine::installBundle (const juce::File& installFolder,
                                           const juce::String& bundleName,
                                           const void* archiveData,
                                           size_t archiveSize)
{
    const auto installPath = installFolder.getFullPathName().toStdString();
    const auto name = bundleName.toStdString();

    if (auto reason = targetProblem (installPath, name); reason.isNotEmpty())
        return failed (reason);

    // The whole archive is checked before anything on disk changes.
    std::vector<Entry> entries;

    if (auto reason = readArchive ((const uint8_t*) archiveData, archiveSize, name, entries); reason.isNotEmpty())
        return failed (reason);

    if (auto reason = prepareInstallFolder (installPath); reason.isNotEmpty())
        return failed (reason);

    if (access (installPath.c_str(), W_OK | X_OK) != 0)
        return failed (reasonForErrno (errno));

    const auto destination = installPath + "/" + name;

    for (const auto allowSibling : { true, false })
    {
        std::string staging;

        if (const auto error = createStaging (installPath, allowSibling, staging); error != 0)
            return failed (reasonForErrno (error));

        const auto newPath = staging + "/new";
        Unpacker unpacker (newPath);

        if (auto reason = unpacker.unpack (entries); reason.isNotEmpty())
        {
            removeTree (staging, true);
            return failed (reason);
        }

        const auto error = swapIntoPlace (newPath, destination, staging + "/old");

        // A bind mount can share a device number and still refuse the move: stage inside instead.
        if (error == EXDEV && allowSibling && parentOf (staging) != installPath)
        {
            removeTree (staging, true);
            continue;
        }

        // The old bundle, if there was one, now lies in the staging folder and goes with it.
        removeTree (staging, true);

        if (error != 0)
            return failed (reasonForErrno (error));

        // Moving a folder may touch its time; it keeps the one from the archive.
        for (auto& entry : entries)
            if (entry.isDirectory && entry.relativePath.empty())
                setTimes (destination, entry.modified);

        FormatResult result;
        result.attempted = true;
        result.succeeded = true;
        return result;
    }

    return failed ("could not stage the bundle");
}

FormatResult InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName)
{
    const auto installPath = installFolder.getFullPathName().toStdString();
    const auto name = bundleName.toStdString();

    if (auto reason = targetProblem (installPath, name); reason.isNotEmpty())
        return failed (reason);

    const auto bundlePath = installPath + "/" + name;
    struct stat info;

    // Without the right to remove the bundle's name, deleting its contents would only gut it.
    if (lstat (bundlePath.c_str(), &info) == 0 && access (installPath.c_str(), W_OK | X_OK) != 0)
        return failed (reasonForErrno (errno));

    const auto error = removeTree (bundlePath, false);

    // ENOTDIR: the install folder is a file, so there is no bundle to remove.
    if (error != 0 && error != ENOTDIR)
        return failed (reasonForErrno (error));

    FormatResult result;
    result.attempted = true;
    result.succeeded = true;
    return result;
}

std::array<FormatResult, 3> InstallEngine::run (const std::array<InstallJob, 3>& jobs, bool uninstall)
{
    std::array<FormatResult, 3> results;

    const auto runJob = [&] (size_t i)
    {
        const auto& job = jobs[i];
        results[i] = uninstall ? uninstallBundle (job.installFolder, job.bundleName)
                               : installBundle (job.installFolder, job.bundleName, job.archiveData, job.archiveSize);
    };

    // The formats are independent: each inflates on its own thread, and the run returns when all are done.
    std::vector<std::thread> workers;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (! jobs[i].selected)
            continue;

        try
        {
            workers.emplace_back (runJob, i);
        }
        catch (const std::system_error&)
        {
            runJob (i);
        }
    }

    for (auto& worker : workers)
        worker.join();

    return results;
}
