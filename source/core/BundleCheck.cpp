// Comparing an installed bundle with its archive: the archive's listing walked against the disk with lstat, each
// file's CRC-32 from libdeflate, then the disk walked through open folders for what the archive does not hold.
#include "BundleCheck.h"

#include "ZipReader.h"

#include <libdeflate.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

namespace
{
// The CRC-32 of an open file's bytes; false when it could not be read to the end.
bool crcOfFile (int fd, uint64_t size, uint32_t& crc)
{
    static constexpr size_t chunkSize = 1 << 20;
    std::vector<unsigned char> buffer (chunkSize);
    crc = 0;
    uint64_t done = 0;

    // Reads until the expected size is reached. An end of file before that means the file shrank
    // and counts as a failure; an empty file skips the loop and keeps the CRC 0.
    while (done < size)
    {
        const auto got = read (fd, buffer.data(), buffer.size());

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return false;

        // The CRC so far is the start value for the next chunk, so the result does not depend on
        // how read() splits the file.
        crc = libdeflate_crc32 (crc, buffer.data(), (size_t) got);
        done += (uint64_t) got;
    }

    // Each read asks for a whole buffer, so a file that has grown can carry done past size: 12
    // bytes read for an expected 10 is no match.
    return done == size;
}

bool sameFileBytes (const std::string& path, const ZipReader::Entry& entry)
{
    // O_NOFOLLOW refuses a link in the file's place, and O_NONBLOCK keeps a named pipe there from
    // blocking the open.
    const auto fd = open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info;
    uint32_t crc = 0;
    // The checks run on the open descriptor, so they describe the very file that is read. Kind and
    // size come first: a mismatch there saves reading the contents.
    const auto same = fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (uint64_t) info.st_size == entry.size
                      && crcOfFile (fd, entry.size, crc) && crc == entry.crc;
    close (fd);
    return same;
}

std::string shownPath (const std::string& bundleName, const std::string& relative)
{
    return relative.empty() ? bundleName : bundleName + "/" + relative;
}

// The slash is part of the comparison, so "a/b" covers "a/b/c" but not "a/bc". The empty name is
// the bundle itself and covers every path except its own.
bool isBelowAny (const std::string& relative, const std::set<std::string>& folders)
{
    for (const auto& folder : folders)
        if (folder.empty() ? ! relative.empty() : relative.compare (0, folder.size() + 1, folder + "/") == 0)
            return true;

    return false;
}

// Everything below an open folder that is not expected; folders of the archive are walked into, others are
// reported as a whole.
void findExtras (int folderFd,
                 const std::string& relative,
                 const std::map<std::string, const ZipReader::Entry*>& expected,
                 const std::string& bundleName,
                 std::vector<std::string>& extra)
{
    // On success the stream owns the descriptor and closedir() closes it; on failure it is still
    // ours to close.
    auto* folder = fdopendir (folderFd);

    if (folder == nullptr)
    {
        close (folderFd);
        return;
    }

    while (const auto* item = readdir (folder))
    {
        const std::string name (item->d_name);

        if (name == "." || name == "..")
            continue;

        const auto path = relative.empty() ? name : relative + "/" + name;
        const auto found = expected.find (path);

        if (found == expected.end())
        {
            extra.push_back (shownPath (bundleName, path));
            continue;
        }

        // A null entry is a folder the archive only implies, so it is walked like a listed one.
        // Files were already compared by compareBundle().
        if (found->second != nullptr && ! found->second->isDirectory)
            continue;

        // Opened relative to the folder being read, so a renamed parent cannot redirect the walk.
        // A link or file in a folder's place fails to open and is skipped; compareBundle() looks
        // at its kind itself.
        const auto child = openat (dirfd (folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

        if (child >= 0)
            findExtras (child, path, expected, bundleName, extra);
    }

    closedir (folder);
}
} // namespace

BundleComparison compareBundle (const std::string& bundlePath,
                                const std::string& bundleName,
                                const void* archive,
                                size_t archiveSize)
{
    BundleComparison result;
    std::vector<ZipReader::Entry> entries;

    // The archive is read before the disk is looked at, and errnoValue stays 0 here, which tells a
    // damaged archive from a path that cannot be examined.
    if (ZipReader::readArchive ((const uint8_t*) archive, archiveSize, bundleName, entries) != InstallError::none)
    {
        result.outcome = BundleComparison::unreadable;
        return result;
    }

    struct stat info;

    if (lstat (bundlePath.c_str(), &info) != 0)
    {
        result.errnoValue = errno;
        // Only ENOENT means absent. Another error, such as a denied permission, says nothing about
        // whether the bundle is there.
        result.outcome = errno == ENOENT ? BundleComparison::absent : BundleComparison::unreadable;
        return result;
    }

    // Every path the archive makes, folders it only implies included (null entry), parents before children.
    std::map<std::string, const ZipReader::Entry*> expected;

    for (const auto& entry : entries)
    {
        // Assignment replaces a null entry left by an earlier child, while emplace() below never
        // overwrites a listed one, so the order of the listing does not matter. "Contents/x/y.so"
        // also adds "Contents", "Contents/x" and the root "". The pointers lead into entries,
        // which must not change from here on.
        expected[entry.relativePath] = &entry;

        for (auto slash = entry.relativePath.find ('/'); slash != std::string::npos;
             slash = entry.relativePath.find ('/', slash + 1))
            expected.emplace (entry.relativePath.substr (0, slash), nullptr);

        if (! entry.relativePath.empty())
            expected.emplace ("", nullptr);
    }

    // Folders that are not real folders: what lies below them is not looked at through them.
    std::set<std::string> brokenFolders;

    for (const auto& [relative, entry] : expected)
    {
        // The map's order brings a folder before its contents, so a broken one is already recorded
        // when they come up and only the folder is reported.
        if (isBelowAny (relative, brokenFolders))
            continue;

        const auto path = relative.empty() ? bundlePath : bundlePath + "/" + relative;
        const auto isFolder = entry == nullptr || entry->isDirectory;

        if (lstat (path.c_str(), &info) != 0)
        {
            result.missing.push_back (shownPath (bundleName, relative));

            if (isFolder)
                brokenFolders.insert (relative);

            continue;
        }

        const auto same = isFolder ? S_ISDIR (info.st_mode) : sameFileBytes (path, *entry);

        if (! same)
        {
            result.changed.push_back (shownPath (bundleName, relative));

            if (isFolder)
                brokenFolders.insert (relative);
        }
    }

    const auto root = expected.find ("");
    // A bundle that is a single file has a root entry that is no folder, and then there is nothing
    // to walk for extras.
    const auto rootIsFolder = root != expected.end() && (root->second == nullptr || root->second->isDirectory);

    if (rootIsFolder && brokenFolders.count ("") == 0)
    {
        const auto top = open (bundlePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

        // findExtras() takes over the descriptor and closes it.
        if (top >= 0)
            findExtras (top, {}, expected, bundleName, result.extra);
    }

    const auto same = result.changed.empty() && result.missing.empty() && result.extra.empty();
    result.outcome = same ? BundleComparison::identical : BundleComparison::modified;
    return result;
}
