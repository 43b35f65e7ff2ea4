// The install engine: staged installs, updates, uninstalls, and failures that must leave the old bundle as it was.
#include "InstallEngine.h"
#include "FormatStatus.h"
#include "CaseName.h"
#include "FileTree.h"
#include "TestHome.h"
#include "ZipTestArchive.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>

#if __has_include(<BinaryData.h>)
#include <BinaryData.h>
// Set only when the build generated the header. Without it the last test skips itself, and the
// rest of the tests still build and run.
#define VL_HAVE_BINARY_DATA 1
#endif

using ZipTestArchive::file;
using ZipTestArchive::folder;
using Items = std::vector<ZipTestArchive::Item>;

namespace
{
// Hands the engine a bare pointer and length, so the block has to stay alive until the call
// returns.
FormatResult install (const juce::File& installFolder, const juce::String& bundle, const juce::MemoryBlock& zip)
{
    return InstallEngine::installBundle (installFolder, bundle, zip.getData(), zip.getSize());
}

// Folder entries come before what they hold. The library is 300012 bytes of mostly one letter, so
// it deflates well, while stored.txt has false as its last value and is stored as is. The trailing
// comma in moduleinfo.json is deliberate content: the update test compares that text exactly.
const Items vst3Items{ folder ("Quillon.vst3/"),
                       folder ("Quillon.vst3/Contents/"),
                       folder ("Quillon.vst3/Contents/Resources/"),
                       file ("Quillon.vst3/Contents/Resources/moduleinfo.json", R"({ "Version": "2.3.0", })"),
                       folder ("Quillon.vst3/Contents/x86_64-linux/"),
                       { "Quillon.vst3/Contents/x86_64-linux/Quillon.so",
                         std::string (300000, 'q') + "machine code",
                         ZipTestArchive::executableMode },
                       { "Quillon.vst3/Contents/stored.txt", "kept as is", ZipTestArchive::fileMode, false } };
} // namespace

// Fixture for the tests that touch the disk. Its helpers are public because the failure table's
// plain functions receive the fixture by reference and change its folders from outside the class.
class InstallEngineTest : public PluginFolderHome
{
public:
    // An installed older bundle with a file that the new archive does not have.
    void putOldBundle()
    {
        // These paths overlap the new archive's for two files and differ for old-only.txt, so a
        // merge of old and new can be told from a replacement. Other.vst3 is a neighbour that
        // installing and removing Quillon.vst3 must leave alone.
        writeFile ("plugins/vst3/Quillon.vst3/Contents/Resources/moduleinfo.json", R"({ "Version": "2.2.9" })");
        writeFile ("plugins/vst3/Quillon.vst3/Contents/x86_64-linux/Quillon.so", "old machine code");
        writeFile ("plugins/vst3/Quillon.vst3/Contents/old-only.txt", "only the old bundle had me");
        writeFile ("plugins/vst3/Other.vst3/keep.txt", "another product");

        // A link inside the old bundle to a folder that is not ours: removing the bundle must not follow it.
        writeFile ("shared-presets/preset.txt", "the user's own preset");
        // The link goes into Resources, which exists because moduleinfo.json was written there
        // first. A failed ASSERT in a helper returns from the helper only, so the calling test
        // would carry on.
        ASSERT_EQ (
            symlink (home.getChildFile ("shared-presets").getFullPathName().toRawUTF8(),
                     vst3Folder.getChildFile ("Quillon.vst3/Contents/Resources/presets").getFullPathName().toRawUTF8()),
            0);
    }

    bool sharedPresetsKept() const
    {
        // Reads the preset by its real path, not through the link, so the answer still holds after
        // the bundle and the link in it are gone.
        return home.getChildFile ("shared-presets/preset.txt").loadFileAsString() == "the user's own preset";
    }

    // Public so that the failure table can prepare the folder.
};

TEST_F (InstallEngineTest, FreshInstallUnpacksEveryEntryWithArchiveTimes)
{
    const auto result = install (vst3Folder, "Quillon.vst3", ZipTestArchive::build (vst3Items));

    EXPECT_TRUE (result.attempted);
    EXPECT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_EQ (result.error, InstallError::none);

    const auto tree = treeOf (vst3Folder);
    // The names come in byte order, with capitals before small letters: Resources, then
    // stored.txt, then x86_64-linux. An entry added to vst3Items has to go into its sorted place
    // here.
    const std::vector<std::string> expected{ "/Quillon.vst3",
                                             "/Quillon.vst3/Contents",
                                             "/Quillon.vst3/Contents/Resources",
                                             "/Quillon.vst3/Contents/Resources/moduleinfo.json",
                                             "/Quillon.vst3/Contents/stored.txt",
                                             "/Quillon.vst3/Contents/x86_64-linux",
                                             "/Quillon.vst3/Contents/x86_64-linux/Quillon.so" };
    EXPECT_EQ (namesIn (tree), expected);

    const auto bundle = vst3Folder.getChildFile ("Quillon.vst3");
    const auto library = bundle.getChildFile ("Contents/x86_64-linux/Quillon.so");
    EXPECT_EQ (library.loadFileAsString().toStdString(), std::string (300000, 'q') + "machine code");
    EXPECT_EQ (bundle.getChildFile ("Contents/stored.txt").loadFileAsString(), "kept as is");

    // Time stamps come from the archive, for files and folders alike.
    EXPECT_EQ (library.getLastModificationTime(), ZipTestArchive::storedTime());
    // Creating a file in a folder changes the folder's own time, so this holds only if folder
    // times are set after their contents are in place.
    EXPECT_EQ (bundle.getLastModificationTime(), ZipTestArchive::storedTime());
    EXPECT_EQ (bundle.getChildFile ("Contents").getLastModificationTime(), ZipTestArchive::storedTime());

    // Nothing else appeared beside the install folder: the staging folder is gone.
    EXPECT_EQ (namesIn (treeOf (plugins)).size(), expected.size() + 1);
}

// Files take the archive's mode where it records one, limited by the umask, and are never writable by
// group or others, whatever the archive or the umask says.
TEST_F (InstallEngineTest, FileModesFollowTheArchiveButNeverLetOthersWrite)
{
    struct ModeCase
    {
        const char* name;
        // The mode as the archive records it. Some cases include the regular file type bits
        // (0100000) and some leave them out, and both kinds must work.
        uint32_t archived;
        // The host system number from the zip format: 3 is Unix, 0 is DOS. With 0 the recorded
        // value is not a Unix mode, so the file gets the plain 0644.
        uint16_t madeBy;
        mode_t created; // before the umask
    };

    // Write access for group and others is dropped: 0777 becomes 0755 and 0664 becomes 0644. The
    // owner's write access is added where it is absent, so 0400 becomes 0600. Execute bits survive
    // even without type bits, as 0755 shows.
    const ModeCase cases[] = {
        { "library.so", 0100755, 3, 0755 }, { "text.txt", 0100644, 3, 0644 },    { "open.so", 0100777, 3, 0755 },
        { "shared.txt", 0100664, 3, 0644 }, { "private.txt", 0100600, 3, 0600 }, { "bare.txt", 0400, 3, 0600 },
        { "from-dos.txt", 0x20, 0, 0644 },  { "no-type.so", 0755, 3, 0755 },
    };

    Items items{ folder ("Quillon.vst3/") };

    for (const auto& c : cases)
    {
        ZipTestArchive::Item item = file (std::string ("Quillon.vst3/") + c.name, c.name);
        item.mode = c.archived;
        item.madeBy = c.madeBy;
        items.push_back (item);
    }

    const auto archive = ZipTestArchive::build (items);

    // A mask of 0 takes nothing away, so there the missing write bits for group and others must be
    // the engine's own doing. A mask of 077 shows that the umask still narrows the result.
    for (const mode_t mask : { 022, 0, 077 })
    {
        // The trace prints the mask in decimal: 022 shows as 18 and 077 as 63.
        SCOPED_TRACE ("umask " + std::to_string (mask));
        // The umask belongs to the whole process. It is put back straight after the install,
        // before the ASSERT that could leave the test early and pass the mask on to later tests.
        const auto previous = umask (mask);
        const auto result = install (vst3Folder, "Quillon.vst3", archive);
        umask (previous);
        ASSERT_TRUE (result.succeeded()) << reasonText (result);

        for (const auto& c : cases)
        {
            struct stat info;
            ASSERT_EQ (
                stat (vst3Folder.getChildFile ("Quillon.vst3").getChildFile (c.name).getFullPathName().toRawUTF8(),
                      &info),
                0);
            // 07777 cuts off the file type but keeps the set-user, set-group and sticky bits, so
            // those must be clear as well. For open.so under 077 the sum is 0755 & ~077 = 0700.
            EXPECT_EQ (info.st_mode & 07777, c.created & ~mask) << c.name;
        }

        // Removing the bundle makes the next mask start from a fresh install instead of an update.
        ASSERT_TRUE (InstallEngine::uninstallBundle (vst3Folder, "Quillon.vst3").succeeded());
    }
}

TEST_F (InstallEngineTest, UpdateReplacesTheWholeOldBundle)
{
    putOldBundle();

    const auto result = install (vst3Folder, "Quillon.vst3", ZipTestArchive::build (vst3Items));
    ASSERT_TRUE (result.succeeded()) << reasonText (result);

    const auto bundle = vst3Folder.getChildFile ("Quillon.vst3");
    EXPECT_FALSE (bundle.getChildFile ("Contents/old-only.txt").exists());
    EXPECT_EQ (bundle.getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString(),
               R"({ "Version": "2.3.0", })");
    EXPECT_EQ (vst3Folder.getChildFile ("Other.vst3/keep.txt").loadFileAsString(), "another product");
    EXPECT_TRUE (sharedPresetsKept());

    // Only the two bundles are left, no backup or staging folder anywhere near.
    std::vector<std::string> topLevel;

    // Paths start with a slash below the plugins folder, so two slashes reach the entries of vst3:
    // "/vst3/Quillon.vst3" is kept and "/vst3/Quillon.vst3/Contents" is not. That covers leftovers
    // both beside the install folder and directly inside it.
    for (auto& name : namesIn (treeOf (plugins)))
        if (std::count (name.begin(), name.end(), '/') <= 2)
            topLevel.push_back (name);

    EXPECT_EQ (topLevel, (std::vector<std::string>{ "/vst3", "/vst3/Other.vst3", "/vst3/Quillon.vst3" }));
}

TEST_F (InstallEngineTest, InstallCreatesAMissingFolderWithItsParents)
{
    const auto deep = home.getChildFile ("a/b/c/.vst3");

    ASSERT_TRUE (install (deep, "Quillon.vst3", ZipTestArchive::build (vst3Items)).succeeded());
    EXPECT_TRUE (deep.getChildFile ("Quillon.vst3/Contents/x86_64-linux/Quillon.so").existsAsFile());
    EXPECT_EQ (namesIn (treeOf (home.getChildFile ("a/b/c"))).front(), "/.vst3");
    // The tree of a/b holds all of a/b/c plus the entry for c itself. A difference of exactly one
    // means nothing was left beside c.
    EXPECT_EQ (treeOf (home.getChildFile ("a/b")).size(), treeOf (home.getChildFile ("a/b/c")).size() + 1);
}

TEST_F (InstallEngineTest, ClapBundleIsASingleFile)
{
    const auto clapFolder = plugins.getChildFile ("clap");
    const auto bundle = clapFolder.getChildFile ("Quillon.clap");
    writeFile ("plugins/clap/Quillon.clap", "old plug-in");

    // The archive's only entry is the bundle itself, a file at the top level with no folder entry,
    // and it has to replace the old file of the same name.
    ASSERT_TRUE (install (clapFolder, "Quillon.clap", ZipTestArchive::build ({ file ("Quillon.clap", "new plug-in") }))
                     .succeeded());
    EXPECT_TRUE (bundle.existsAsFile());
    EXPECT_EQ (bundle.loadFileAsString(), "new plug-in");
    EXPECT_EQ (treeOf (clapFolder).size(), 1u);

    const auto removed = InstallEngine::uninstallBundle (clapFolder, "Quillon.clap");
    EXPECT_TRUE (removed.succeeded());
    EXPECT_FALSE (bundle.exists());
    // Uninstalling takes the bundle but leaves the install folder, even when that folder is now
    // empty.
    EXPECT_TRUE (clapFolder.isDirectory());
}

TEST_F (InstallEngineTest, AnInstallFolderThatIsALinkInstallsIntoTheFolderItNames)
{
    // ~/.vst3 as a link to a folder on another disk is a common set-up; the link itself stays.
    const auto real = home.getChildFile ("data/vst3");
    ASSERT_TRUE (real.createDirectory());
    // symlink does not create parent folders, so the plugins folder has to exist before vst3 can
    // be made a link inside it.
    ASSERT_TRUE (plugins.createDirectory());
    ASSERT_EQ (symlink (real.getFullPathName().toRawUTF8(), vst3Folder.getFullPathName().toRawUTF8()), 0);

    const auto installed = install (vst3Folder, "Quillon.vst3", ZipTestArchive::build (vst3Items));
    EXPECT_TRUE (installed.succeeded()) << reasonText (installed);
    EXPECT_TRUE (vst3Folder.isSymbolicLink());
    // Checked by the real path: a bundle there, with vst3 still a link, proves the install went
    // through the link and did not replace it.
    EXPECT_TRUE (real.getChildFile ("Quillon.vst3/Contents/stored.txt").existsAsFile());

    const auto removed = InstallEngine::uninstallBundle (vst3Folder, "Quillon.vst3");
    EXPECT_TRUE (removed.succeeded()) << reasonText (removed);
    EXPECT_TRUE (vst3Folder.isSymbolicLink());
    EXPECT_FALSE (real.getChildFile ("Quillon.vst3").exists());
}

TEST_F (InstallEngineTest, ADestinationLinkIsReplacedAndItsTargetLeftAlone)
{
    // Keeps the Contents folder behind the link, so the last check can look for mine.txt without
    // going through the link.
    const auto target = writeFile ("elsewhere/Quillon.vst3/Contents/mine.txt", "not yours").getParentDirectory();
    ASSERT_TRUE (vst3Folder.createDirectory());
    const auto link = vst3Folder.getChildFile ("Quillon.vst3");
    ASSERT_EQ (symlink (home.getChildFile ("elsewhere/Quillon.vst3").getFullPathName().toRawUTF8(),
                        link.getFullPathName().toRawUTF8()),
               0);
    // A snapshot of the link's target. Both the install and the uninstall below are compared with
    // it, so an added, removed or changed entry would show.
    const auto elsewhere = treeOf (home.getChildFile ("elsewhere"));

    ASSERT_TRUE (install (vst3Folder, "Quillon.vst3", ZipTestArchive::build (vst3Items)).succeeded());
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_TRUE (link.getChildFile ("Contents/stored.txt").existsAsFile());
    EXPECT_EQ (treeOf (home.getChildFile ("elsewhere")), elsewhere);

    // Uninstalling a link removes the link only.
    ASSERT_TRUE (install (vst3Folder, "Quillon.vst3", ZipTestArchive::build (vst3Items)).succeeded());
    // By now the bundle is a real folder left by the installs above. It has to go first, because
    // symlink fails when the name is already taken.
    link.deleteRecursively();
    ASSERT_EQ (symlink (home.getChildFile ("elsewhere/Quillon.vst3").getFullPathName().toRawUTF8(),
                        link.getFullPathName().toRawUTF8()),
               0);
    EXPECT_TRUE (InstallEngine::uninstallBundle (vst3Folder, "Quillon.vst3").succeeded());
    // exists() follows links and would say false for a link whose target is gone, so the link
    // itself is asked about too.
    EXPECT_FALSE (link.exists() || link.isSymbolicLink());
    EXPECT_EQ (treeOf (home.getChildFile ("elsewhere")), elsewhere);
    EXPECT_TRUE (target.getChildFile ("mine.txt").existsAsFile());
}

TEST_F (InstallEngineTest, UninstallRemovesOnlyTheBundleAndAcceptsAnAbsentOne)
{
    putOldBundle();

    const auto removed = InstallEngine::uninstallBundle (vst3Folder, "Quillon.vst3");
    EXPECT_TRUE (removed.attempted);
    EXPECT_TRUE (removed.succeeded());
    EXPECT_EQ (namesIn (treeOf (vst3Folder)), (std::vector<std::string>{ "/Other.vst3", "/Other.vst3/keep.txt" }));
    EXPECT_TRUE (sharedPresetsKept());

    const auto before = treeOf (home);

    // Two kinds of absence: an install folder that no longer has the bundle, and an install folder
    // that does not exist at all. Both count as success.
    for (auto& folder : { vst3Folder, home.getChildFile ("missing/folder") })
    {
        const auto absent = InstallEngine::uninstallBundle (folder, "Quillon.vst3");
        EXPECT_TRUE (absent.succeeded()) << reasonText (absent);
    }

    // An uninstall with nothing to remove must not create anything either, such as the missing
    // folder it was pointed at.
    EXPECT_EQ (treeOf (home), before);
}

TEST_F (InstallEngineTest, AFormatWithoutFolderIsNeverResolvedAgainstTheWorkingFolder)
{
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // An empty folder joined with the bundle name could end up as a path relative to the working
    // folder. With home as the working folder that path would be the Quillon.vst3 planted below,
    // so a mistake shows in the tree.
    ASSERT_TRUE (home.setAsCurrentWorkingDirectory());
    writeFile ("Quillon.vst3/keep.txt", "in the working folder");
    const auto before = treeOf (home);

    const auto installed = install (juce::File(), "Quillon.vst3", ZipTestArchive::build (vst3Items));
    const auto removed = InstallEngine::uninstallBundle (juce::File(), "Quillon.vst3");
    // The working folder is shared by the whole process, so it is put back before the results are
    // checked.
    previous.setAsCurrentWorkingDirectory();

    for (auto& result : { installed, removed })
    {
        EXPECT_TRUE (result.attempted);
        EXPECT_FALSE (result.succeeded());
        EXPECT_EQ (reasonText (result), "no install folder set");
    }

    EXPECT_EQ (treeOf (home), before);
}

//==============================================================================
// Every failure leaves the home folder exactly as it was: the old bundle byte for byte, nothing written
// outside the install folder, no staging or backup folder anywhere.
struct FailureCase
{
    // Printed by PrintTo as the parameter's text, so it should say what is wrong with the case.
    const char* what;
    // Built into a zip inside the test. An empty list is a valid value and makes an archive
    // without entries, which is a case of its own.
    Items archive;
    InstallError error; // the words for it are tested once, with the other errors' words
    // Runs after the old bundle is in place and before the snapshot, so whatever it changes is
    // part of the state that the failed install has to preserve.
    std::function<void (InstallEngineTest&)> prepare = nullptr;
    std::function<void (juce::MemoryBlock&)> alter = nullptr; // changes the built archive
};

// A lower limit on the size of any file the process writes, while it lives. A write or reservation past it
// fails with EFBIG ("file too large") instead of filling the disk.
class FileSizeLimit
{
public:
    // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it lets the
    // write return EFBIG, so this has to happen before the limit is set, as the initialiser does.
    explicit FileSizeLimit (rlim_t bytes)
        : previousHandler (std::signal (SIGXFSZ, SIG_IGN))
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limit = previous;
        // Only the soft limit moves. The hard one stays as it was, because a process without
        // privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler, so there is no moment in which the low
        // limit is in force and the signal could end the process.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // False when setrlimit refused, for example because the wanted size is above the hard limit.
    // Tests assert it, since without the limit they would prove nothing.
    bool active = false;

private:
    void (*previousHandler) (int);
    struct rlimit previous;
};

// googletest finds this function through the parameter's namespace, so it has to stay in the same
// namespace as FailureCase. Without it a failing case would be shown as raw bytes.
void PrintTo (const FailureCase& failure, std::ostream* out) { *out << failure.what; }

// Adds the table row to the ordinary fixture, so putOldBundle and the folders are at hand and the
// test can pass itself to a case's prepare function.
class InstallFailureTest : public InstallEngineTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P (InstallFailureTest, KeepsTheOldBundleAndRecordsWhy)
{
    const auto& failure = GetParam();
    putOldBundle();

    if (failure.prepare != nullptr)
        failure.prepare (*this);

    // Taken after prepare, so the comparison at the end measures only what the install did.
    const auto before = treeOf (home);
    auto zip = ZipTestArchive::build (failure.archive);

    if (failure.alter != nullptr)
        failure.alter (zip);

    // Under the limit, space reserved for an entry that claims a huge size shows as "file too large".
    FormatResult result;
    {
        // 64 << 20 is 67108864 bytes, or 64 MiB. An entry claiming 1200 MiB must be refused from
        // its headers. If the engine tried to reserve the space first, the error would be the one
        // for EFBIG and the comparison below would fail. The inner block lifts the limit before
        // the trees are read.
        FileSizeLimit limit (64 << 20);
        ASSERT_TRUE (limit.active);
        result = install (vst3Folder, "Quillon.vst3", zip);
    }

    EXPECT_TRUE (result.attempted);
    EXPECT_FALSE (result.succeeded());
    EXPECT_EQ (result.error, failure.error) << reasonText (result);
    EXPECT_EQ (treeOf (home), before);
    // The absolute path case aims at this file, which lies outside home, so the tree comparison
    // cannot see it.
    EXPECT_FALSE (juce::File ("/tmp/vl-escaped.txt").exists());
}

namespace
{
Items withGoodStart (Items tail)
{
    // The first file is sound, so a fault that shows only while unpacking comes when there may
    // already be something written to clean up.
    Items items{ folder ("Quillon.vst3/"), file ("Quillon.vst3/first.txt", "written before the failure") };
    items.insert (items.end(), tail.begin(), tail.end());
    return items;
}

// Bytes that do not compress.
std::string noise (size_t size)
{
    std::string bytes (size, '\0');
    // A xorshift generator with a fixed start, so every run gets the same bytes. The start must
    // not be zero, because shifts and XORs of zero stay zero and the result would compress to
    // almost nothing.
    uint32_t state = 2463534242u;

    for (auto& byte : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = (char) state;
    }

    return bytes;
}

ZipTestArchive::Item liar (const std::string& name, const std::string& content, bool deflated = true)
{
    // Sets only name, content and compression and leaves the other fields at their defaults. On
    // its own it makes an honest entry; the helpers below take such an entry, change one field and
    // return the copy, so each case has one contradiction.
    ZipTestArchive::Item item{ name, content };
    item.deflated = deflated;
    return item;
}

ZipTestArchive::Item withLocalName (ZipTestArchive::Item item, const char* localName)
{
    item.localName = localName;
    return item;
}

ZipTestArchive::Item withLocalMethod (ZipTestArchive::Item item, int method)
{
    // Overrides the method in the local header alone. The case that uses it passes a stored entry
    // and gives 8, the zip number for deflate, so the two headers disagree.
    item.localMethod = method;
    return item;
}

ZipTestArchive::Item withLocalSizeSkew (ZipTestArchive::Item item, int32_t skew)
{
    // A skew of 1 is enough for the local header to disagree with the central directory about the
    // entry's size.
    item.localSizeSkew = skew;
    return item;
}

ZipTestArchive::Item withCompressedSizeSkew (ZipTestArchive::Item item, int32_t skew)
{
    // With a skew of 1 the entry claims one compressed byte more than it really has.
    item.compressedSizeSkew = skew;
    return item;
}

ZipTestArchive::Item claiming (ZipTestArchive::Item item, uint32_t size)
{
    // Replaces the recorded size and leaves the data alone. 1200u << 20 is 1258291200, above a
    // gigabyte and still within 32 bits. Two entries of 600u << 20 are 629145600 each, so neither
    // passes a gigabyte alone but their sum does. With noise as content the claimed ratio is about
    // 150 to 1, far less than long runs of zeros reach.
    item.claimedSize = size;
    return item;
}

// The end record's central directory size, one byte short.
void shortenDirectory (juce::MemoryBlock& zip)
{
    // The end record is 22 bytes long when the archive has no comment, and the directory size is
    // the four-byte field at offset 12 in it. This finds the field only while the built archive
    // ends without a comment.
    auto* size = static_cast<uint8_t*> (zip.getData()) + zip.getSize() - 22 + 12;
    // The field is little-endian. Bytes 00 01 00 00 read as 256, become 255 and are written back
    // as FF 00 00 00, which is why all four bytes are rewritten. The last byte is widened before
    // its shift so that it cannot run into a sign bit.
    const auto value = (uint32_t) (size[0] | size[1] << 8 | size[2] << 16 | (uint32_t) size[3] << 24) - 1;

    for (int i = 0; i < 4; ++i)
        size[i] = (uint8_t) (value >> (8 * i));
}

void replaceFolderWithFile (InstallEngineTest& test)
{
    // The folder must be removed first, because a file cannot take the name of an existing folder.
    // The file becomes part of the snapshot and so has to survive the install too.
    test.vst3Folder.deleteRecursively();
    test.vst3Folder.replaceWithText ("a file where the folder should be");
}
} // namespace

// Two errors split most of the table. damagedArchive is for data or headers that contradict each
// other; refusedArchiveEntry is for entries that may be well formed but are not allowed: outside
// the bundle, links, repeated names, excessive sizes. A file below another file counts as damaged,
// while a file and a folder with one name is refused. The last two members of a row are optional,
// so a row that needs only alter passes nullptr for prepare.
INSTANTIATE_TEST_SUITE_P (
    Failures,
    InstallFailureTest,
    ::testing::Values (
        FailureCase{ "install folder is a regular file", vst3Items, InstallError::folderIsFile, replaceFolderWithFile },
        FailureCase{ "second file cannot be written: its folder is a file",
                     withGoodStart ({ file ("Quillon.vst3/B/x", "a file"), file ("Quillon.vst3/B/x/y", "below it") }),
                     InstallError::damagedArchive },
        FailureCase{
            "deflate stream broken half-way",
            withGoodStart ({ { "Quillon.vst3/broken.so", std::string (100000, 'b'), 0100644, true, false, true } }),
            InstallError::damagedArchive },
        FailureCase{ "checksum mismatch",
                     withGoodStart ({ { "Quillon.vst3/bad.so", "payload", 0100644, true, true } }),
                     InstallError::damagedArchive },
        FailureCase{ "checksum mismatch in a stored entry",
                     withGoodStart ({ { "Quillon.vst3/bad.txt", "payload", 0100644, false, true } }),
                     InstallError::damagedArchive },
        FailureCase{ "parent reference inside the bundle",
                     withGoodStart ({ file ("Quillon.vst3/../../escaped.txt", "out") }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "parent reference at the top",
                     { file ("../escaped.txt", "out") },
                     InstallError::refusedArchiveEntry },
        FailureCase{ "absolute path",
                     withGoodStart ({ file ("/tmp/vl-escaped.txt", "out") }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "link pointing outside, then a file through it",
                     withGoodStart ({ { "Quillon.vst3/link", "../../../../elsewhere", ZipTestArchive::linkMode, false },
                                      file ("Quillon.vst3/link/planted.txt", "through the link") }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "entry beside the bundle",
                     withGoodStart ({ file ("Other.vst3/moduleinfo.json", "not ours") }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "entry beside the bundle whose name starts with the bundle's",
                     withGoodStart ({ file ("Quillon.vst3.bak/planted.txt", "not ours") }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "empty path element",
                     withGoodStart ({ file ("Quillon.vst3//x", "x") }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "no entries", {}, InstallError::damagedArchive },
        FailureCase{ "local header names another file",
                     withGoodStart ({ withLocalName (liar ("Quillon.vst3/a.txt", "a"), "Quillon.vst3/b.txt") }),
                     InstallError::damagedArchive },
        FailureCase{ "local header gives another method",
                     withGoodStart ({ withLocalMethod (liar ("Quillon.vst3/a.txt", "stored", false), 8) }),
                     InstallError::damagedArchive },
        FailureCase{ "local header gives another size",
                     withGoodStart ({ withLocalSizeSkew (liar ("Quillon.vst3/a.so", "deflated"), 1) }),
                     InstallError::damagedArchive },
        FailureCase{
            "two entries with one name",
            withGoodStart ({ file ("Quillon.vst3/twice.txt", "first"), file ("Quillon.vst3/twice.txt", "last") }),
            InstallError::refusedArchiveEntry },
        FailureCase{ "a file and a folder with one name",
                     withGoodStart ({ file ("Quillon.vst3/x", "a file"), folder ("Quillon.vst3/x/") }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "an entry claiming more than a gigabyte",
                     withGoodStart ({ claiming (liar ("Quillon.vst3/huge.so", noise (8 << 20)), 1200u << 20) }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "entries claiming more than a gigabyte together",
                     withGoodStart ({ claiming (liar ("Quillon.vst3/a.so", noise (4 << 20)), 600u << 20),
                                      claiming (liar ("Quillon.vst3/b.so", noise (4 << 20)), 600u << 20) }),
                     InstallError::refusedArchiveEntry },
        FailureCase{ "a ratio bomb",
                     withGoodStart ({ liar ("Quillon.vst3/zeros.so", std::string (8 << 20, '\0')) }),
                     InstallError::refusedArchiveEntry },
        FailureCase{
            "compressed size one larger than its data",
            withGoodStart ({ withCompressedSizeSkew (liar ("Quillon.vst3/last.so", std::string (5000, 'l')), 1) }),
            InstallError::damagedArchive },
        FailureCase{ "end record's directory size one smaller",
                     withGoodStart ({ file ("Quillon.vst3/a.txt", "a") }),
                     InstallError::damagedArchive,
                     nullptr,
                     shortenDirectory }),
    CaseName());

TEST_F (InstallEngineTest, TruncatedOrGarbageArchiveIsRefusedBeforeAnythingIsTouched)
{
    putOldBundle();
    const auto before = treeOf (home);
    auto zip = ZipTestArchive::build (vst3Items);

    // One byte less cuts into the 22-byte end record, half the archive loses it altogether, and 10
    // and 0 are too short to hold one. The casts give the braced list a single type.
    for (auto size : { zip.getSize() - 1, zip.getSize() / 2, (size_t) 10, (size_t) 0 })
    {
        // The bytes past size are still in memory, so an engine that read beyond the given length
        // would find a whole archive and wrongly succeed.
        const auto result = InstallEngine::installBundle (vst3Folder, "Quillon.vst3", zip.getData(), size);
        EXPECT_EQ (result.error, InstallError::damagedArchive) << size;
    }

    // This block is 4096 zero bytes: long enough for an end record, but without the signature of
    // one.
    EXPECT_EQ (install (vst3Folder, "Quillon.vst3", juce::MemoryBlock (4096, true)).error,
               InstallError::damagedArchive);
    EXPECT_EQ (treeOf (home), before);
}

TEST_F (InstallEngineTest, AWriteThatFailsHalfWayLeavesNoTrace)
{
    // The size limit makes the second, larger file fail after the first was written; deflated and stored
    // entries are written on different paths.
    putOldBundle();
    const auto before = treeOf (home);

    for (const auto deflated : { true, false })
    {
        SCOPED_TRACE (deflated ? "deflated" : "stored");
        // The letters deflate to very little, but the limit counts the bytes written to the
        // unpacked file. That makes 1048576 bytes, so both forms of the entry must reach the write
        // and fail there, not be refused for their ratio.
        const auto zip = ZipTestArchive::build (
            withGoodStart ({ liar ("Quillon.vst3/big.so", std::string (1 << 20, 'x'), deflated) }));
        FormatResult result;
        {
            // 65536 bytes leave room for first.txt and the headers of the work, but not for
            // big.so.
            FileSizeLimit limit (64 * 1024);
            ASSERT_TRUE (limit.active);
            result = install (vst3Folder, "Quillon.vst3", zip);
        }

        EXPECT_FALSE (result.succeeded());
        EXPECT_EQ (reasonText (result), "file too large");
        EXPECT_EQ (treeOf (home), before);
    }
}

// The one place that checks the words people read; every other test asserts on the error itself.
TEST (InstallErrorWords, EachErrorGetsTheWordsTheScreenShows)
{
    const std::vector<std::pair<InstallError, const char*>> kinds{
        { InstallError::notConfigured, "no install folder set" },
        { InstallError::invalidBundleName, "invalid bundle name" },
        { InstallError::folderIsFile, "install folder is a file" },
        { InstallError::folderIsBrokenLink, "install folder is a broken link" },
        { InstallError::damagedArchive, "damaged archive" },
        { InstallError::refusedArchiveEntry, "refused archive entry" },
        { InstallError::outOfMemory, "out of memory" },
    };

    // Called without an errno, so the words here depend on the kind of error alone.
    for (const auto& [kind, words] : kinds)
        EXPECT_EQ (reasonText (failedWith (kind)), words);
}

TEST (InstallErrorWords, AnErrnoGetsTheWordsTheScreenShows)
{
    // Several errno values share one text, for example ENOSPC and EDQUOT, because the reader would
    // see the same problem either way.
    const std::vector<std::pair<int, const char*>> cases{
        { ENOSPC, "disk full" },          { EDQUOT, "disk full" },          { EACCES, "folder not writable" },
        { EPERM, "folder not writable" }, { EROFS, "folder not writable" }, { ENAMETOOLONG, "path too long" },
        { EFBIG, "file too large" },
    };

    for (const auto& [error, words] : cases)
    {
        const auto result = failedWith (errorForErrno (error), error);
        EXPECT_FALSE (result.succeeded()) << words;
        EXPECT_EQ (reasonText (result), words);
        // The original errno is kept beside the broader error, so two causes with the same words
        // can still be told apart.
        EXPECT_EQ (result.errnoValue, error);
    }
}

TEST_F (InstallEngineTest, AReadOnlyInstallFolderIsReportedAsNotWritable)
{
    // Root may write to a folder whatever its mode, so the install would succeed and the test
    // would fail for no fault of the engine.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";

    putOldBundle();
    // Without write permission on the folder, no entry in it can be added, renamed or removed. Its
    // parent stays writable, so staging there could still work, and the tree comparison checks
    // that nothing is left of it.
    ASSERT_EQ (chmod (vst3Folder.getFullPathName().toRawUTF8(), 0555), 0);
    const auto before = treeOf (home);

    const auto result = install (vst3Folder, "Quillon.vst3", ZipTestArchive::build (vst3Items));
    const auto removed = InstallEngine::uninstallBundle (vst3Folder, "Quillon.vst3");
    // Write access comes back before the checks, so no result of theirs can leave the folder
    // read-only.
    chmod (vst3Folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (reasonText (result), "folder not writable");
    EXPECT_EQ (reasonText (removed), "folder not writable");
    EXPECT_EQ (treeOf (home), before);
}

TEST_F (InstallEngineTest, AReadOnlyParentMakesTheInstallStageInsideTheInstallFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";

    putOldBundle();
    // Here only the parent is read-only. vst3 itself still accepts new entries, so the install has
    // to succeed by staging in there.
    ASSERT_EQ (chmod (plugins.getFullPathName().toRawUTF8(), 0555), 0);

    const auto result = install (vst3Folder, "Quillon.vst3", ZipTestArchive::build (vst3Items));
    chmod (plugins.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_FALSE (vst3Folder.getChildFile ("Quillon.vst3/Contents/old-only.txt").exists());
    // Hidden entries are counted too, so a leftover staging folder would make this 3 even if its
    // name began with a dot.
    EXPECT_EQ (vst3Folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2); // the two bundles
}

TEST_F (InstallEngineTest, AnInstallFolderOnAnotherFileSystemStagesInsideIt)
{
    // /dev/shm is a mount point of its own, so its parent cannot hold the staging folder.
    struct stat shm, dev;

    // Equal device numbers mean that /dev/shm is not a mount of its own, and then the test would
    // not cover a second file system. A rename cannot cross file systems, which is why staging in
    // the parent would not do.
    if (stat ("/dev/shm", &shm) != 0 || stat ("/dev", &dev) != 0 || shm.st_dev == dev.st_dev
        || access ("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no separate /dev/shm here";

    const juce::File shmFolder ("/dev/shm");
    // /dev/shm is shared with other processes, so a random name keeps this run clear of their
    // files and of parallel runs.
    const auto bundleName = "Quillon-test-" + juce::String::toHexString (juce::Random().nextInt64()) + ".vst3";
    Items items;

    for (auto item : vst3Items)
    {
        // Swaps the bundle's name and keeps the rest: "Quillon.vst3/Contents/" gives "/Contents/"
        // after the first ".vst3", and the new name goes in front. Entries have to start with the
        // name being installed, or they would be refused as lying beside the bundle.
        item.name = (bundleName + juce::String (item.name).fromFirstOccurrenceOf (".vst3", false, false)).toStdString();
        items.push_back (item);
    }

    const auto before = treeOf (shmFolder);
    const auto result = install (shmFolder, bundleName, ZipTestArchive::build (items));
    auto after = treeOf (shmFolder);
    const auto bundle = shmFolder.getChildFile (bundleName);
    const auto installed = bundle.getChildFile ("Contents/stored.txt").existsAsFile();
    // Cleaned up before the checks, because this folder is outside the test's home. The facts the
    // checks need were collected just above.
    InstallEngine::uninstallBundle (shmFolder, bundleName);

    EXPECT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_TRUE (installed);

    // Only the bundle came and went; no staging folder stayed behind.
    for (auto& [name, description] : after)
    {
        // Only entries that are new and do not carry the bundle's name count as leftovers. Entries
        // that other processes removed in the meantime do not matter, because the loop goes over
        // the later snapshot.
        if (name.find (bundleName.toStdString()) == std::string::npos)
        {
            EXPECT_EQ (before.count (name), 1u) << name;
        }
    }

    EXPECT_FALSE (bundle.exists());
}

//==============================================================================
TEST_F (InstallEngineTest, ARunActsOnTheSelectedFormatsOnlyAndReportsEach)
{
    // The jobs below get only pointers and sizes, so the three archives are kept in variables that
    // outlive both runs.
    const auto vst3Zip = ZipTestArchive::build (vst3Items);
    const auto clapZip = ZipTestArchive::build ({ file ("Quillon.clap", "clap") });
    const auto lv2Zip =
        ZipTestArchive::build ({ folder ("Quillon.lv2/"), file ("Quillon.lv2/manifest.ttl", "@prefix") });

    std::vector<InstallJob> jobs (3);
    jobs[0] = { true, plugins.getChildFile ("vst3"), "Quillon.vst3", vst3Zip.getData(), vst3Zip.getSize() };
    jobs[1] = { false, plugins.getChildFile ("clap"), "Quillon.clap", clapZip.getData(), clapZip.getSize() };
    jobs[2] = { true, plugins.getChildFile ("lv2"), "Quillon.lv2", lv2Zip.getData(), lv2Zip.getSize() };

    // The second argument chooses the direction: false installs and true uninstalls. Each result
    // sits at the index of its job.
    auto results = InstallEngine::run (jobs, false);
    EXPECT_TRUE (results[0].attempted && results[0].succeeded());
    // A format that was not selected is neither attempted nor succeeded, so callers have to look
    // at attempted before they treat a missing success as a failure.
    EXPECT_FALSE (results[1].attempted || results[1].succeeded());
    EXPECT_TRUE (results[2].attempted && results[2].succeeded());
    EXPECT_TRUE (plugins.getChildFile ("vst3/Quillon.vst3/Contents/stored.txt").existsAsFile());
    EXPECT_FALSE (plugins.getChildFile ("clap").exists());
    EXPECT_EQ (plugins.getChildFile ("lv2/Quillon.lv2/manifest.ttl").loadFileAsString(), "@prefix");

    // One format without a folder fails alone; uninstall removes the others.
    jobs[1].selected = true;
    jobs[1].installFolder = juce::File();
    results = InstallEngine::run (jobs, true);
    EXPECT_TRUE (results[0].succeeded());
    EXPECT_EQ (reasonText (results[1]), "no install folder set");
    EXPECT_TRUE (results[2].succeeded());
    // Uninstalling leaves the emptied install folders in place, and the clap folder was never
    // created by either run.
    EXPECT_EQ (namesIn (treeOf (plugins)), (std::vector<std::string>{ "/lv2", "/vst3" }));
}

TEST_F (InstallEngineTest, TheEmbeddedArchivesInstallAsTheFrameworkReadsThem)
{
#if VL_HAVE_BINARY_DATA
    const std::array<std::pair<const char*, int>, 3> archives{ { { BinaryData::vst3_zip, BinaryData::vst3_zipSize },
                                                                 { BinaryData::clap_zip, BinaryData::clap_zipSize },
                                                                 { BinaryData::lv2_zip, BinaryData::lv2_zipSize } } };
    // In the same order as the archives above, because one index picks both the archive and the
    // extension.
    const juce::StringArray extensions{ ".vst3", ".clap", ".lv2" };
    std::vector<InstallJob> jobs (3);

    for (size_t i = 0; i < 3; ++i)
        jobs[i] = { true,
                    home.getChildFile (extensions[(int) i]),
                    "Quillon" + extensions[(int) i],
                    archives[i].first,
                    (size_t) archives[i].second };

    const auto results = InstallEngine::run (jobs, false);

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (results[i].succeeded()) << reasonText (results[i]);

        // Every entry, read back through JUCE's own zip reader, is on disk with the same bytes.
        juce::MemoryInputStream stream (archives[i].first, (size_t) archives[i].second, false);
        juce::ZipFile zip (stream);
        // An archive the reader cannot parse would have no entries, and the loop below would then
        // pass without comparing anything.
        ASSERT_GT (zip.getNumEntries(), 0);

        for (int e = 0; e < zip.getNumEntries(); ++e)
        {
            const auto* entry = zip.getEntry (e);
            const auto onDisk = jobs[i].installFolder.getChildFile (entry->filename);

            // Zip marks a folder by a trailing slash. Such an entry has no content to compare, so
            // being a folder on disk is enough.
            if (entry->filename.endsWithChar ('/'))
            {
                EXPECT_TRUE (onDisk.isDirectory()) << entry->filename;
                continue;
            }

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (e));
            juce::MemoryBlock expected;
            in->readIntoMemoryBlock (expected);
            juce::MemoryBlock actual;
            EXPECT_TRUE (onDisk.loadFileAsData (actual)) << entry->filename;
            EXPECT_TRUE (actual == expected) << entry->filename;
        }
    }

    // Ties the embedded VST3 archive to the status reader: the version it finds in the installed
    // bundle must be 2.3.0. A change of version in the archive means changing the text here as
    // well.
    const auto status = detectFormatStatus (0, jobs[0].installFolder, "Quillon", "2.3.0");
    EXPECT_EQ (statusCaption (status), "v2.3.0 INSTALLED");
#else
    GTEST_SKIP() << "no embedded archives in this build";
#endif
}
