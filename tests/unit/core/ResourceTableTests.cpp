// The embedded resource table: lookups by identifier hash and by exact name, order, and the archives' layout.
#include "BinaryData.h"
#include "ProjectInfo.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace
{
// Lists the names in the order the archive holds them, without sorting, so that callers can check
// the order too. Folder entries keep their trailing slash.
juce::StringArray entryNames (const char* data, int size)
{
    // The stream reads data in place (false: no copy), so data must outlive zip; the zip file owns
    // the stream and deletes it (true).
    juce::ZipFile zip (new juce::MemoryInputStream (data, (size_t) size, false), true);
    juce::StringArray names;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);

    return names;
}

// Unpacks the archive for real and lists what lands on disk, with a slash after each folder, so
// that the result can be compared with the names from entryNames.
juce::StringArray unpackedTree (const char* data, int size)
{
    juce::TemporaryFile temp;
    const auto folder = temp.getFile();
    folder.createDirectory();

    juce::ZipFile zip (new juce::MemoryInputStream (data, (size_t) size, false), true);
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one. After a failure the tree is still listed, as far as it was
    // unpacked.
    EXPECT_TRUE (zip.uncompressTo (folder).wasOk());

    juce::StringArray tree;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        tree.add (entry.getFile().getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : ""));

    // A directory iterator promises no order, so the list is sorted, with case counting, to make
    // it comparable.
    tree.sort (false);
    // The temporary file's own cleanup does not remove a folder that still has contents, so the
    // tree is deleted here.
    folder.deleteRecursively();
    return tree;
}
} // namespace

TEST (ResourceTable, LooksUpByIdentifierHashNotByName)
{
    // -1 is neither a real size nor the 0 of a miss, so the checks prove that the lookup wrote to
    // size. It is set again before the later lookups for the same reason.
    int size = -1;
    const auto* vst3 = BinaryData::getNamedResource ("vst3_zip", size);
    ASSERT_EQ (vst3, BinaryData::vst3_zip);
    EXPECT_EQ (size, BinaryData::vst3_zipSize);

    // "vtU3_zip" has the same 31-hash over signed bytes as "vst3_zip".
    size = -1;
    // The second letter goes up by 1 (s to t), which adds 31 at the third letter's place, and the
    // third goes down by 31 (t, 116, to U, 85), so the sums meet. The lookup compares hashes only
    // and returns the archive.
    EXPECT_EQ (BinaryData::getNamedResource ("vtU3_zip", size), BinaryData::vst3_zip);
    EXPECT_EQ (size, BinaryData::vst3_zipSize);

    // Null, the empty text, a file name in place of an identifier and an identifier in the wrong
    // case all miss: null comes back and size is set to 0. The cast gives the list a single
    // element type.
    for (const char* unknown : { (const char*) nullptr, "", "vst3.zip", "changelog_md" })
    {
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, size), nullptr) << (unknown ? unknown : "(null)");
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceTable, HashesOverSignedBytes)
{
    // Both texts end like "vst3_zip" in hash terms: the first only if 0xD5 counts as -43 (signed), the
    // second only if 0xEC counts as 236 (unsigned).
    int size = -1;
    // "ip" ends the hash with 105 * 31 + 112 = 3367. Here n and 0xD5 give 110 * 31 - 43 = 3367, a
    // match. In the next lookup e and 0xEC give 101 * 31 - 20 = 3111 when signed, a miss; only 236
    // in place of -20 would reach 3367.
    EXPECT_EQ (BinaryData::getNamedResource ("vst3_zn\xD5", size), BinaryData::vst3_zip);
    EXPECT_EQ (size, BinaryData::vst3_zipSize);
    EXPECT_EQ (BinaryData::getNamedResource ("vst3_ze\xEC", size), nullptr);
    EXPECT_EQ (size, 0);

    // Each listed identifier must lead to data that is not empty. Which data it is does not get
    // checked here.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* id = BinaryData::namedResourceList[i];
        size = -1;
        EXPECT_NE (BinaryData::getNamedResource (id, size), nullptr) << id;
        EXPECT_GT (size, 0) << id;
    }
}

TEST (ResourceTable, OriginalFileNamesByExactIdentifier)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("CHANGELOG_md"), "CHANGELOG.md");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("SFProRoundedRegular_otf"),
                  "SF-Pro-Rounded-Regular.otf");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("changelog_md"), nullptr);
    // The same text that getNamedResource accepts for its hash is refused here, because this
    // lookup compares the whole identifier.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("vtU3_zip"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (ResourceTable, KeepsTableOrder)
{
    const char* expected[] = { "lv2_zip",
                               "clap_zip",
                               "vst3_zip",
                               "SFProRoundedRegular_otf",
                               "SFProRoundedSemibold_otf",
                               "vl_figure_png",
                               "icon_aax_svg",
                               "icon_auv2_svg",
                               "icon_auv3_svg",
                               "icon_clap_svg",
                               "icon_discord_svg",
                               "icon_eula_svg",
                               "icon_help_svg",
                               "icon_install_svg",
                               "icon_lv2_svg",
                               "icon_mail_svg",
                               "icon_manual_svg",
                               "icon_success_svg",
                               "icon_vst3_svg",
                               "icon_warning_svg",
                               "icon_web_svg",
                               "icon_changelog_svg",
                               "logo_veltrona_svg",
                               "CHANGELOG_md" };

    // An ASSERT, because the loop below reads 24 entries from both lists. A resource added to the
    // table needs its place in expected and a new count here and in the loop.
    ASSERT_EQ (BinaryData::namedResourceListSize, 24);

    for (int i = 0; i < 24; ++i)
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i]) << i;

    // The file names run parallel to the identifiers: index 2 is vst3_zip in the list above, and
    // 23 is CHANGELOG_md.
    EXPECT_STREQ (BinaryData::originalFilenames[2], "vst3.zip");
    EXPECT_STREQ (BinaryData::originalFilenames[23], "CHANGELOG.md");
}

TEST (ResourceTable, SizesMatchTheFilesAndKeepAZeroAfterThem)
{
    const auto changelog = juce::File (VL_TEST_SOURCE_DIR).getSiblingFile ("resources").getChildFile ("CHANGELOG.md");
    // Compares with the file in the source tree, so a changelog edited without building the
    // embedded data again fails here.
    EXPECT_EQ ((juce::int64) BinaryData::CHANGELOG_mdSize, changelog.getSize());

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (changelog.loadFileAsData (onDisk));
    EXPECT_EQ (0, std::memcmp (onDisk.getData(), BinaryData::CHANGELOG_md, onDisk.getSize()));
    // The zero lies just past the counted bytes: it is not part of the size, but it lets the text
    // be read as a C string.
    EXPECT_EQ (BinaryData::CHANGELOG_md[BinaryData::CHANGELOG_mdSize], 0);
}

TEST (ResourceTable, ArchivesAreZipFilesWithOneBundleEach)
{
    // These four bytes are the signature of a zip's local file header, which an archive without
    // entries does not start with.
    for (const auto* archive : { BinaryData::lv2_zip, BinaryData::clap_zip, BinaryData::vst3_zip })
        EXPECT_EQ (0, std::memcmp (archive, "PK\x03\x04", 4));

    // One name without a trailing slash: the CLAP bundle is a single file, not a folder like the
    // other two.
    EXPECT_EQ (entryNames (BinaryData::clap_zip, BinaryData::clap_zipSize), juce::StringArray ("Quillon.clap"));
    EXPECT_EQ (unpackedTree (BinaryData::clap_zip, BinaryData::clap_zipSize), juce::StringArray ("Quillon.clap"));

    // Four folders (the bundle included) and two files, in archive order, which is also sorted order.
    const juce::StringArray vst3Layout{ "Quillon.vst3/",
                                        "Quillon.vst3/Contents/",
                                        "Quillon.vst3/Contents/Resources/",
                                        "Quillon.vst3/Contents/Resources/moduleinfo.json",
                                        "Quillon.vst3/Contents/x86_64-linux/",
                                        "Quillon.vst3/Contents/x86_64-linux/Quillon.so" };

    EXPECT_EQ (entryNames (BinaryData::vst3_zip, BinaryData::vst3_zipSize), vst3Layout);
    EXPECT_EQ (unpackedTree (BinaryData::vst3_zip, BinaryData::vst3_zipSize), vst3Layout);

    // This archive's order is not sorted (ui.ttl stands before manifest.ttl), so the sorted
    // unpackedTree could not be compared with the same list.
    EXPECT_EQ (entryNames (BinaryData::lv2_zip, BinaryData::lv2_zipSize),
               juce::StringArray ({ "Quillon.lv2/",
                                    "Quillon.lv2/ui.ttl",
                                    "Quillon.lv2/manifest.ttl",
                                    "Quillon.lv2/dsp.ttl",
                                    "Quillon.lv2/libQuillon.so" }));
}

TEST (ProjectInfo, DescribesTheInstallerItself)
{
    EXPECT_STREQ (ProjectInfo::projectName, "vl_installer");
    EXPECT_STREQ (ProjectInfo::companyName, "Veltrona, Inc.");
    EXPECT_STREQ (ProjectInfo::versionString, "1.3.0");
    // One byte for each part of the version: 1.3.0 is 1 * 0x10000 + 3 * 0x100 + 0 = 0x10300.
    EXPECT_EQ (ProjectInfo::versionNumber, 0x10300);
}
