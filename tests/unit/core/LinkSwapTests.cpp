// Links and other people's things put in the engine's way at the exact moment between a check and the step it
// guards (through the engine's seam): the step fails or goes where it was meant to, never through the link.
#include "CaseName.h"
#include "FileOps.h"
#include "FileTree.h"
#include "InstallEngine.h"
#include "StagingArea.h"
#include "TestHome.h"
#include "ZipTestArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

using ZipTestArchive::file;
using ZipTestArchive::folder;

namespace
{
const std::vector<ZipTestArchive::Item> bundleItems{ folder ("Quillon.vst3/"),
                                                     folder ("Quillon.vst3/Contents/"),
                                                     file ("Quillon.vst3/Contents/Quillon.so", "machine code") };

mode_t modeOf (const juce::File& path)
{
    struct stat info;
    return lstat (path.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The first entry of a folder whose name starts with prefix and that is a folder (a staging area).
juce::File firstArea (const juce::File& place)
{
    for (const auto& entry : juce::RangedDirectoryIterator (place,
                                                            false,
                                                            juce::String (Staging::prefix) + "*",
                                                            juce::File::findDirectories,
                                                            juce::File::FollowSymlinks::no))
        return entry.getFile();

    return {};
}

// Moves path aside and puts a link to target in its place.
void swapForLink (const juce::File& path, const juce::File& target)
{
    ASSERT_EQ (rename (path.getFullPathName().toRawUTF8(), (path.getFullPathName() + ".moved").toRawUTF8()), 0);
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
}
} // namespace

class LinkSwapTest : public PluginFolderHome
{
public:
    void SetUp() override
    {
        PluginFolderHome::SetUp();

        // What a link could point at: a private folder with a private file.
        canaries = home.getChildFile ("private");
        canary = writeFile ("private/secret.txt", "canary");
        chmod (canary.getFullPathName().toRawUTF8(), 0600);
        chmod (canaries.getFullPathName().toRawUTF8(), 0700);
        canariesBefore = treeOf (canaries);
    }

    void TearDown() override
    {
        FileOps::setHook (nullptr);
        PluginFolderHome::TearDown();
    }

    FormatResult install()
    {
        const auto zip = ZipTestArchive::build (bundleItems);
        return InstallEngine::installBundle (vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize());
    }

    // Runs action once, at the named point of the engine.
    void atPoint (const std::string& point, std::function<void()> action)
    {
        FileOps::setHook (
            [point, action, done = false] (const char* reached) mutable
            {
                if (! done && point == reached)
                {
                    done = true;
                    action();
                }
            });
    }

    void expectCanariesUntouched() const
    {
        EXPECT_EQ (treeOf (canaries), canariesBefore);
        EXPECT_EQ (modeOf (canary), 0600u);
        EXPECT_EQ (modeOf (canaries), 0700u);
    }

    juce::File canaries, canary;
    Tree canariesBefore;
};

TEST_F (LinkSwapTest, AStaleAreaSwappedForALinkDuringCleanupIsNotFollowed)
{
    ASSERT_TRUE (vst3Folder.createDirectory());
    const auto area = plugins.getChildFile (Staging::prefix + juce::String ("dead01"));
    ASSERT_TRUE (area.getChildFile ("new").createDirectory());
    ASSERT_TRUE (area.getSiblingFile (area.getFileName() + Staging::lockSuffix).create());

    atPoint ("staleAreaChecked", [&] { swapForLink (area, canaries); });
    InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} });

    expectCanariesUntouched();
    EXPECT_TRUE (area.isSymbolicLink());

    // Its lock stays: the area is not known to be gone.
    EXPECT_TRUE (area.getSiblingFile (area.getFileName() + Staging::lockSuffix).existsAsFile());
}

TEST_F (LinkSwapTest, TheRunsOwnStagingAreaSwappedForALinkBeforeTheSwapIsNotFollowed)
{
    ASSERT_TRUE (vst3Folder.createDirectory());
    atPoint ("beforeSwap", [&] { swapForLink (firstArea (plugins), canaries); });

    const auto result = install();

    // The bundle came from the open area, not through the link; the link is left where it was put.
    EXPECT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_EQ (vst3Folder.getChildFile ("Quillon.vst3/Contents/Quillon.so").loadFileAsString(), "machine code");
    expectCanariesUntouched();
}

TEST_F (LinkSwapTest, AnInstallFolderSwappedForALinkDuringTheRunIsNotFollowed)
{
    ASSERT_TRUE (vst3Folder.createDirectory());
    atPoint ("beforeSwap", [&] { swapForLink (vst3Folder, canaries); });

    const auto result = install();

    // The run keeps working in the folder it opened, which is now the moved one.
    EXPECT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_TRUE (plugins.getChildFile ("vst3.moved/Quillon.vst3/Contents/Quillon.so").existsAsFile());
    expectCanariesUntouched();
}

TEST_F (LinkSwapTest, AFolderMadeByARacingRunBetweenTheLooksIsUsed)
{
    // Before, the missing folder was looked at twice (stat, then lstat) and a folder appearing in between
    // was taken for a broken link.
    atPoint ("installFolderMissing", [&] { ASSERT_TRUE (vst3Folder.createDirectory()); });

    const auto result = install();

    EXPECT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_TRUE (vst3Folder.getChildFile ("Quillon.vst3/Contents/Quillon.so").existsAsFile());
}

TEST_F (LinkSwapTest, ADestinationThatAppearsAfterTheCheckIsKept)
{
    ASSERT_TRUE (vst3Folder.createDirectory());
    const auto destination = vst3Folder.getChildFile ("Quillon.vst3");
    const auto theirs = destination.getChildFile ("theirs.txt");

    // Another run's bundle, and the folder another run has only just made: a plain rename would replace
    // the empty one without a word.
    for (const bool empty : { false, true })
    {
        SCOPED_TRACE (empty ? "an empty folder" : "a folder with a file");
        ASSERT_TRUE (destination.deleteRecursively());
        ino_t made = 0;
        atPoint ("destinationChecked",
                 [&]
                 {
                     destination.createDirectory();
                     if (! empty)
                         theirs.replaceWithText ("another run's bundle");
                     struct stat info;
                     made = stat (destination.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
                 });

        const auto result = install();

        EXPECT_FALSE (result.succeeded());
        struct stat info;
        ASSERT_EQ (stat (destination.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_ino, made);
        EXPECT_EQ (theirs.existsAsFile() ? theirs.loadFileAsString() : juce::String(),
                   empty ? juce::String() : juce::String ("another run's bundle"));
        EXPECT_FALSE (destination.getChildFile ("Contents").exists());
    }
}

//==============================================================================
// Things in the run lock's place that are not our lock: the run fails and names the file.
struct LockCase
{
    const char* what;
    std::function<void (const juce::File& lock, const juce::File& canary)> plant;
    const char* kind;
};

void PrintTo (const LockCase& c, std::ostream* out) { *out << c.what; }

class ForeignLockTest : public LinkSwapTest, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P (ForeignLockTest, FailsAndNamesTheLockFile)
{
    ASSERT_TRUE (vst3Folder.createDirectory());
    const auto lock = plugins.getChildFile (Staging::runLockName);
    GetParam().plant (lock, canary);

    const auto result = install();

    EXPECT_EQ (reasonText (result), lock.getFullPathName() + " is not our lock file (" + GetParam().kind + ")");
    EXPECT_FALSE (vst3Folder.getChildFile ("Quillon.vst3").exists());
    expectCanariesUntouched();
}

INSTANTIATE_TEST_SUITE_P (Locks,
                          ForeignLockTest,
                          ::testing::Values (LockCase{ "a link",
                                                       [] (const juce::File& lock, const juce::File& canary) {
                                                           ASSERT_EQ (symlink (canary.getFullPathName().toRawUTF8(),
                                                                               lock.getFullPathName().toRawUTF8()),
                                                                      0);
                                                       },
                                                       "a link" },
                                             LockCase{ "a fifo",
                                                       [] (const juce::File& lock, const juce::File&) {
                                                           ASSERT_EQ (mkfifo (lock.getFullPathName().toRawUTF8(), 0600),
                                                                      0);
                                                       },
                                                       "not a regular file" }),
                          CaseName());

//==============================================================================
// Modes of what an install makes, under umasks from none to the strictest that still lets the owner work.
struct UmaskCase
{
    const char* what;
    mode_t mask, file, folder, newInstallFolder;
};

void PrintTo (const UmaskCase& c, std::ostream* out) { *out << c.what; }

class UmaskTest : public LinkSwapTest, public ::testing::WithParamInterface<UmaskCase>
{
};

TEST_P (UmaskTest, FilesAndFoldersAreNeverWritableByOthersAndAlwaysByTheOwner)
{
    const auto& c = GetParam();

    // An existing folder above keeps its mode, whatever the umask.
    ASSERT_TRUE (plugins.createDirectory());
    chmod (plugins.getFullPathName().toRawUTF8(), 0750);

    const auto previous = umask (c.mask);
    const auto result = install();
    umask (previous);

    ASSERT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_EQ (modeOf (vst3Folder.getChildFile ("Quillon.vst3/Contents/Quillon.so")), c.file);
    EXPECT_EQ (modeOf (vst3Folder.getChildFile ("Quillon.vst3/Contents")), c.folder);
    EXPECT_EQ (modeOf (vst3Folder), c.newInstallFolder);
    EXPECT_EQ (modeOf (plugins), 0750u);

    // A second run still works in the folder the first one made.
    EXPECT_TRUE (install().succeeded());
}

INSTANTIATE_TEST_SUITE_P (Umasks,
                          UmaskTest,
                          ::testing::Values (UmaskCase{ "none", 0000, 0644, 0755, 0755 },
                                             UmaskCase{ "the usual 022", 0022, 0644, 0755, 0755 },
                                             UmaskCase{ "private 077", 0077, 0600, 0700, 0700 },
                                             UmaskCase{ "read-only 277", 0277, 0400, 0700, 0700 }),
                          CaseName());

//==============================================================================
TEST_F (LinkSwapTest, TargetsThatCannotBeUsedSayWhy)
{
    const auto zip = ZipTestArchive::build (bundleItems);
    ASSERT_TRUE (plugins.createDirectory());
    ASSERT_EQ (symlink ((home.getFullPathName() + "/nowhere").toRawUTF8(), vst3Folder.getFullPathName().toRawUTF8()),
               0);

    EXPECT_EQ (reasonText (InstallEngine::installBundle (vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize())),
               "install folder is a broken link");
    EXPECT_FALSE (home.getChildFile ("nowhere").exists());

    for (auto* name : { "", ".", "..", "a/b" })
        EXPECT_EQ (reasonText (InstallEngine::installBundle (plugins, name, zip.getData(), zip.getSize())),
                   "invalid bundle name")
            << name;
}

//==============================================================================
// Root's test of a path: the first folder from the top that another user could change.
TEST_F (LinkSwapTest, RootFindsTheFirstFolderOthersCanChange)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root's runs look at this";

    const auto top = home.getChildFile ("a");
    const auto below = top.getChildFile ("b/c");
    ASSERT_TRUE (below.createDirectory());
    const auto check = [] (const juce::File& f)
    { return juce::String (FileOps::changeableByOthers (f.getFullPathName().toStdString())); };

    EXPECT_EQ (check (below.getChildFile ("vst3")), "");

    chmod (top.getChildFile ("b").getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (check (below.getChildFile ("vst3")), top.getChildFile ("b").getFullPathName());

    // Root's own and sticky, as /tmp: fine.
    chmod (top.getChildFile ("b").getFullPathName().toRawUTF8(), 01777);
    EXPECT_EQ (check (below), "");

    // Another user's folder, even one only its owner can write; and a link to it, by where it leads.
    ASSERT_EQ (chown (below.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    EXPECT_EQ (check (below.getChildFile ("vst3")), below.getFullPathName());

    const auto link = home.getChildFile ("link");
    ASSERT_EQ (symlink (below.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (check (link.getChildFile ("vst3")), below.getFullPathName());
}
