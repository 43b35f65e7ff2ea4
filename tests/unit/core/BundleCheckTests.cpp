// Comparing an installed bundle with its archive: each way a bundle can differ is found, and named.
#include "BundleCheck.h"
#include "InstallEngine.h"
#include "TestHome.h"
#include "ZipTestArchive.h"

#include <functional>
#include <unistd.h>

namespace
{
using Strings = std::vector<std::string>;

// One row of the comparison table: `change` damages a bundle fresh from its archive, and the
// remaining fields state the whole result compareBundle must then give. An empty list is a demand
// too, since the test compares all three lists in every row, so a path reported in the wrong one
// fails.
struct ComparisonCase
{
    const char* what;
    // Also picks the archive: a name ending in ".lv2" is installed from the folder archive,
    // another name from the single-file one.
    const char* bundleName;
    std::function<void (const juce::File& bundle)> change; // applied to a freshly installed bundle
    BundleComparison::Outcome outcome;
    // Paths as the archive stores them, starting with the bundle's name, but with no slash after a
    // folder. They are compared as vectors, so their order counts.
    Strings changed, missing, extra;
};

// The library holds 70000 + 3 = 70003 bytes, more than 64 KiB, so a comparison reading blocks of
// that size or less needs several to reach the end.
juce::MemoryBlock folderArchive()
{
    using namespace ZipTestArchive;
    return build ({ folder ("Quillon.lv2/"),
                    file ("Quillon.lv2/manifest.ttl", "<urn:q> a <urn:plugin> .\n"),
                    folder ("Quillon.lv2/lib/"),
                    file ("Quillon.lv2/lib/libQuillon.so", std::string (70000, 'x') + "end") });
}

// The entry has no folder around it: here the bundle is itself a file.
juce::MemoryBlock fileArchive()
{
    return ZipTestArchive::build ({ ZipTestArchive::file ("Quillon.clap", "CLAP bytes") });
}

// symlink refuses a path that already exists, so callers delete what stands at `at` first. A
// failed ASSERT leaves only this function; the calling case carries on, with the failure recorded.
void link (const juce::File& target, const juce::File& at)
{
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}
} // namespace

class BundleCheckTest : public TemporaryHome
{
};

TEST_F (BundleCheckTest, FindsEveryDifferenceAndOnlyThose)
{
    const std::vector<ComparisonCase> cases{
        { "identical", "Quillon.lv2", [] (const juce::File&) {}, BundleComparison::identical, {}, {}, {} },
        { "one byte changed, same size",
          "Quillon.lv2",
          [] (const juce::File& b)
          {
              auto lib = b.getChildFile ("lib/libQuillon.so");
              juce::MemoryBlock bytes;
              lib.loadFileAsData (bytes);
              // Byte 100 lies in the run of 'x', so 'y' surely differs while the size stays 70003:
              // only reading the contents can reveal the change.
              static_cast<char*> (bytes.getData())[100] = 'y';
              lib.replaceWithData (bytes.getData(), bytes.getSize());
          },
          BundleComparison::modified,
          { "Quillon.lv2/lib/libQuillon.so" },
          {},
          {} },
        { "a file missing",
          "Quillon.lv2",
          [] (const juce::File& b) { b.getChildFile ("manifest.ttl").deleteFile(); },
          BundleComparison::modified,
          {},
          { "Quillon.lv2/manifest.ttl" },
          {} },
        { "a file added",
          "Quillon.lv2",
          [] (const juce::File& b) { b.getChildFile ("lib/extra.ttl").replaceWithText ("x"); },
          BundleComparison::modified,
          {},
          {},
          { "Quillon.lv2/lib/extra.ttl" } },
        { "an empty folder",
          "Quillon.lv2",
          [] (const juce::File& b)
          {
              // The missing list for this case names "Quillon.lv2/lib" but not the library in it:
              // a missing folder stands for everything below it.
              b.deleteRecursively();
              b.createDirectory();
          },
          BundleComparison::modified,
          {},
          { "Quillon.lv2/lib", "Quillon.lv2/manifest.ttl" },
          {} },
        { "a 0-byte CLAP",
          "Quillon.clap",
          [] (const juce::File& b) { b.replaceWithText (""); },
          BundleComparison::modified,
          { "Quillon.clap" },
          {},
          {} },
        { "a link to an identical copy in place of a file",
          "Quillon.lv2",
          [] (const juce::File& b)
          {
              auto manifest = b.getChildFile ("manifest.ttl");
              // Two levels up from the bundle is the home folder, outside the install folder, so
              // the copy cannot turn up as an extra file.
              auto copy = b.getParentDirectory().getParentDirectory().getChildFile ("manifest-copy.ttl");
              manifest.copyFileTo (copy);
              manifest.deleteFile();
              link (copy, manifest);
          },
          BundleComparison::modified,
          { "Quillon.lv2/manifest.ttl" },
          {},
          {} },
        { "a link to an identical folder in place of a folder: nothing below it is looked at through it",
          "Quillon.lv2",
          [] (const juce::File& b)
          {
              auto lib = b.getChildFile ("lib");
              auto copy = b.getParentDirectory().getParentDirectory().getChildFile ("lib-copy");
              lib.copyDirectoryTo (copy);
              lib.deleteRecursively();
              // Only the link is expected in the lists. Were it followed, the identical library
              // behind it would hide that the folder was replaced.
              link (copy, lib);
          },
          BundleComparison::modified,
          { "Quillon.lv2/lib" },
          {},
          {} },
        { "absent",
          "Quillon.lv2",
          [] (const juce::File& b) { b.deleteRecursively(); },
          BundleComparison::absent,
          {},
          {},
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto isFolder = juce::String (c.bundleName).endsWith (".lv2");
        const auto archive = isFolder ? folderArchive() : fileArchive();
        const auto installFolder = home.getChildFile ("plugins");
        const auto bundle = installFolder.getChildFile (c.bundleName);
        // The cases share one home, so each starts by clearing what the last one left. The two
        // copies lie outside the install folder and outlive its removal, hence their own
        // deletions.
        installFolder.deleteRecursively();
        home.getChildFile ("manifest-copy.ttl").deleteFile();
        home.getChildFile ("lib-copy").deleteRecursively();

        // Without an installed bundle the comparison means nothing, so a failure here ends the
        // test and the later cases do not run.
        ASSERT_TRUE (InstallEngine::installBundle (installFolder, c.bundleName, archive.getData(), archive.getSize())
                         .succeeded());
        c.change (bundle);

        const auto result =
            compareBundle (bundle.getFullPathName().toStdString(), c.bundleName, archive.getData(), archive.getSize());
        EXPECT_EQ (result.outcome, c.outcome);
        EXPECT_EQ (result.changed, c.changed);
        EXPECT_EQ (result.missing, c.missing);
        EXPECT_EQ (result.extra, c.extra);
    }
}

TEST_F (BundleCheckTest, ADamagedArchiveIsUnreadableNotADifference)
{
    const std::string garbage = "not a zip archive";
    // The path given is the existing home folder, so the result cannot be put down to an absent
    // bundle: the archive's bytes alone decide it.
    const auto result =
        compareBundle (home.getFullPathName().toStdString(), "Quillon.lv2", garbage.data(), garbage.size());
    EXPECT_EQ (result.outcome, BundleComparison::unreadable);
}
