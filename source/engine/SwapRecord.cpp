// The swap record: a few lines of text, written and synced before the step it describes, read back strictly.
#include "SwapRecord.h"

#include "FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <vector>

// Turns a swap record into five lines of text and back, and finishes a killed run's bundle swap
// from it. Writing goes from format through a temporary file to a synced rename; reading bounds
// and checks the file, then leaves the verdict to parse. recover joins the two ends: it reads the
// record, lets finishFromRecord act on its stage, and clears it only when that succeeds. After an
// error the record stays, so a later start can try again. Everything works relative to folder
// descriptors that the caller keeps open.
const char* const SwapRecord::fileName = "swap-record";

namespace
{
const char* const firstLine = "vl-installer swap record 1";
constexpr size_t maxSize = 1024;

// format and parse share these spellings, so a new stage needs a case here and a place in parse's
// list of candidates.
const char* stageName (SwapRecord::Stage stage)
{
    switch (stage)
    {
        case SwapRecord::Stage::replace:
            return "replace";
        case SwapRecord::Stage::restore:
            return "restore";
        case SwapRecord::Stage::replaceInPlace:
            return "replace-in-place";
        case SwapRecord::Stage::removeInPlace:
            return "remove-in-place";
    }

    return "";
}

// One name inside a folder: never a path, never a way up.
bool isPlainName (const std::string& name)
{
    return ! name.empty() && name.size() < 256 && name != "." && name != ".." && name.find ('/') == std::string::npos
           && name.find ('\0') == std::string::npos;
}

bool readNumber (const std::string& text, unsigned long long& value)
{
    // Written without leading zeros: any other spelling is not ours.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
        return false;

    value = 0;

    for (auto c : text)
    {
        if (c < '0' || c > '9')
            return false;

        const auto digit = (unsigned long long) (c - '0');

        // Tested before multiplying, because unsigned overflow would wrap silently. With
        // 1844674407370955161 read so far, a 5 still fits and gives UINT64_MAX, while for a 6 the
        // bound drops to 1844674407370955160 and the number is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;

        value = value * 10 + digit;
    }

    return true;
}

// A link counts as existing even when it leads nowhere, since the name itself is taken.
bool exists (int folder, const std::string& name)
{
    struct stat info;
    return fstatat (folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The record's install folder, and only that very folder: a link in its place is followed only when it
// leads to the folder the record names by its identity.
int openRecordedFolder (int place, const SwapRecord::Record& record, FileOps::Fd& folder)
{
    int error = 0;

    if (record.folder == ".")
    {
        // A duplicate, so that closing folder leaves the caller's place open.
        folder.reset (fcntl (place, F_DUPFD_CLOEXEC, 0));
        error = folder.isOpen() ? 0 : errno;
    }
    else
    {
        error = FileOps::openFolderAt (place, record.folder, folder);
    }

    // Not opened through a link: ELOOP, or ENOTDIR where the folder flag is checked first.
    if ((error == ELOOP || error == ENOTDIR) && record.folder != ".")
    {
        folder.reset (openat (place, record.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        error = folder.isOpen() ? 0 : errno;
    }

    if (error != 0)
        return error;

    struct stat info;

    if (fstat (folder.get(), &info) != 0)
        return errno;

    // The name alone proves nothing: another folder may have taken it since the record was
    // written. ESTALE then makes recover keep the record and touch no bundle.
    return info.st_dev == record.folderDevice && info.st_ino == record.folderInode ? 0 : ESTALE;
}

// "key value" with exactly that key.
bool valueOf (const std::string& line, const char* key, std::string& value)
{
    const std::string start = std::string (key) + " ";

    // The space belongs to the match: "folder-id 5:42" is not taken for the key "folder", because
    // a '-' stands where the space must be.
    if (line.compare (0, start.size(), start) != 0)
        return false;

    value = line.substr (start.size());
    return true;
}
} // namespace

std::string SwapRecord::format (const Record& record)
{
    std::ostringstream text;
    text << firstLine << "\n"
         << "folder " << record.folder << "\n"
         << "bundle " << record.bundle << "\n"
         << "folder-id " << (unsigned long long) record.folderDevice << ":" << (unsigned long long) record.folderInode
         << "\n"
         << "stage " << stageName (record.stage) << "\n";
    return text.str();
}

bool SwapRecord::parse (const std::string& text, Record& record)
{
    // The closing newline is required here so that the loop below finds an end for each line;
    // emptiness is tested before back(), which needs a character.
    if (text.size() > maxSize || text.empty() || text.back() != '\n')
        return false;

    std::vector<std::string> lines;

    // "a\nb\n" gives "a" and "b", with start going 0, 2, 4. An empty line is kept as an empty
    // string, so a stray one breaks the count of five.
    for (size_t start = 0; start < text.size();)
    {
        const auto end = text.find ('\n', start);
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }

    std::string folder, bundle, id, stage;

    if (lines.size() != 5 || lines[0] != firstLine || ! valueOf (lines[1], "folder", folder)
        || ! valueOf (lines[2], "bundle", bundle) || ! valueOf (lines[3], "folder-id", id)
        || ! valueOf (lines[4], "stage", stage))
        return false;

    if ((folder != "." && ! isPlainName (folder)) || ! isPlainName (bundle))
        return false;

    // Split at the first colon: a second one lands in the inode part, where readNumber refuses it.
    const auto colon = id.find (':');
    unsigned long long device = 0, inode = 0;

    if (colon == std::string::npos || ! readNumber (id.substr (0, colon), device)
        || ! readNumber (id.substr (colon + 1), inode))
        return false;

    // Filled apart from the caller's record, which stays untouched unless the whole text is
    // accepted.
    Record parsed;
    parsed.folder = folder;
    parsed.bundle = bundle;
    parsed.folderDevice = (dev_t) device;
    parsed.folderInode = (ino_t) inode;

    for (auto candidate : { Stage::replace, Stage::restore, Stage::replaceInPlace, Stage::removeInPlace })
    {
        if (stage == stageName (candidate))
        {
            parsed.stage = candidate;
            record = parsed;
            return true;
        }
    }

    return false;
}

int SwapRecord::write (int area, const Record& record)
{
    const auto text = format (record);
    // read opens only fileName, so a leftover ".part" is never taken for a record, and the next
    // write truncates it.
    const auto temporary = std::string (fileName) + ".part";

    // Written whole under another name first: a kill never leaves a record that says half of something.
    FileOps::Fd file (openat (area, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));

    if (! file.isOpen())
        return errno;

    if (const auto error = FileOps::writeAll (file.get(), (const uint8_t*) text.data(), text.size()); error != 0)
        return error;

    // The bytes must be on disk before the rename, or a crash could leave the final name on an
    // empty or partial file.
    if (const auto error = FileOps::syncFd (file.get()); error != 0)
        return error;

    if (renameat (area, temporary.c_str(), area, fileName) != 0)
        return errno;

    // Syncing the folder makes the rename itself last; the step described may begin only after
    // this returns 0.
    return FileOps::syncFd (area);
}

void SwapRecord::clear (int area) { unlinkat (area, fileName, 0); }

int SwapRecord::read (int area, Record& record)
{
    const FileOps::Fd file (openat (area, fileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    // Only a missing file is ENOENT, which recover takes as nothing to finish. Anything else
    // unreadable, a link included, becomes EINVAL and keeps the area.
    if (! file.isOpen())
        return errno == ENOENT ? ENOENT : EINVAL;

    struct stat info;

    if (fstat (file.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != geteuid()
        || info.st_size > (off_t) maxSize)
        return EINVAL;

    // One byte over the limit, so a file that grew after the size check fills the buffer and is
    // refused by parse instead of being cut to fit.
    std::string text (maxSize + 1, '\0');
    size_t filled = 0;

    for (;;)
    {
        const auto got = ::read (file.get(), &text[filled], text.size() - filled);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return EINVAL;

        // Stopping at a full buffer also keeps the next read from asking for zero bytes.
        if (got == 0 || (filled += (size_t) got) == text.size())
            break;
    }

    text.resize (filled);
    return parse (text, record) ? 0 : EINVAL;
}

namespace
{
// What recover does once the record is read: 0 when every bundle it names is whole.
int finishFromRecord (int place,
                      const std::string& placePath,
                      int area,
                      const SwapRecord::Record& record,
                      std::vector<CleanupNote>& notes)
{
    using SwapRecord::Stage;

    FileOps::Fd install;

    if (const auto error = openRecordedFolder (place, record, install); error != 0)
        return error;

    const auto folderPath = record.folder == "." ? placePath : placePath + "/" + record.folder;
    const auto bundlePath = folderPath + "/" + record.bundle;
    // Looked up once, before anything is moved or deleted.
    const auto inPlace = exists (install.get(), record.bundle);
    const auto moveIn = [&] (const char* which, CleanupNote::Kind kind)
    {
        if (const auto error = FileOps::moveNoReplace (area, which, install.get(), record.bundle); error != 0)
            return error == EEXIST ? 0 : error; // another run has put a bundle there since: it stays

        notes.push_back ({ kind, bundlePath, 0 });
        // The move must be on disk before recover clears the record that could repeat it.
        return FileOps::syncFd (install.get());
    };

    switch (record.stage)
    {
        case Stage::replace:
        case Stage::restore:
            // A bundle in place is whole here: the killed run only ever renamed whole bundles.
            if (inPlace)
                return 0;

            // Only replace promises a synced "new", so restore skips this and tries "old" first.
            if (record.stage == Stage::replace && exists (area, "new"))
                return moveIn ("new", CleanupNote::finishedNew);

            if (exists (area, "old"))
                return moveIn ("old", CleanupNote::restoredOld);

            // With no "old" left, restore falls back on "new". For replace, "new" was already
            // found missing above, so nothing remains to move.
            return exists (area, "new") ? moveIn ("new", CleanupNote::finishedNew) : 0;

        case Stage::replaceInPlace:
            // Without "new" the killed run had already moved it in.
            if (! exists (area, "new"))
                return 0;

            // What stands here may be half deleted. It can go because "new" is complete, and if
            // the removal fails, "new" and the record remain for another try.
            if (inPlace)
                if (const auto error = FileOps::removeTreeAt (install.get(), record.bundle); error != 0)
                    return error;

            return moveIn ("new", CleanupNote::finishedNew);

        case Stage::removeInPlace:
            if (! inPlace)
                return 0;

            // Deleting again from the top covers a bundle that was only partly removed.
            if (const auto error = FileOps::removeTreeAt (install.get(), record.bundle); error != 0)
                return error;

            notes.push_back ({ CleanupNote::finishedRemoval, bundlePath, 0 });
            return FileOps::syncFd (install.get());
    }

    return 0;
}
} // namespace

int SwapRecord::recover (int place, const std::string& placePath, int area, std::vector<CleanupNote>& notes)
{
    Record record;

    if (const auto error = read (area, record); error != 0)
        return error == ENOENT ? 0 : error;

    const auto error = finishFromRecord (place, placePath, area, record, notes);

    // Were a remove-in-place record to stay in an area that cannot be deleted, a later start would
    // delete a bundle installed since.
    if (error == 0)
        clear (area);

    return error;
}
