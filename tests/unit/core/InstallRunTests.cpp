// Runs as a whole: uninstalls that never leave half a bundle, runs that wait for each other, staging areas of
// killed runs cleared by the next run, and entries as common zip tools write them.
#include "CaseName.h"
#include "FileTree.h"
#include "InstallEngine.h"
#include "StagingArea.h"
#include "TestHome.h"
#include "ZipTestArchive.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using ZipTestArchive::file;
using ZipTestArchive::folder;
using Items = std::vector<ZipTestArchive::Item>;

namespace
{
// Exercises InstallEngine on real folders under a test home and judges each run by what is on disk
// afterwards. The fixture builds its archives in memory from the items below, installs and
// uninstalls through the engine, and keeps a list of undo steps for TearDown, because some cases
// take write permission away. Two parameterised suites share that fixture: one prepares an
// obstacle and then uninstalls, the other lays out a StagingScene and then triggers a run. The
// lock tests hold the run lock themselves to play another run, and the rest race threads or feed
// hand-made zip entries.
const Items bundleItems{ folder ("Quillon.vst3/"),
                         folder ("Quillon.vst3/Contents/"),
                         folder ("Quillon.vst3/Contents/x86_64-linux/"),
                         file ("Quillon.vst3/Contents/x86_64-linux/Quillon.so", std::string (200000, 'q')),
                         file ("Quillon.vst3/Contents/moduleinfo.json", "{}") };

// Root passes the permission checks that chmod relies on, so the helpers below choose their method
// by this. It asks for the effective user because that is the one file access is checked against.
bool isRoot() { return geteuid() == 0; }

// Sets or clears the immutable flag: the one thing that stops root from renaming.
bool setImmutable (const juce::File& path, bool immutable)
{
    // A read-only descriptor is enough for the flag calls, and it can be opened on a folder as
    // well as on a file.
    const auto fd = open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    int flags = 0;
    // The current flags are read first so that only the immutable bit changes. If reading fails,
    // as on a file system without such flags, nothing is written and the caller gets false.
    auto ok = ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    close (fd);
    return ok;
}
} // namespace

// Everything is public because the case tables further down call these helpers from lambdas that
// are not members of the fixture.
class InstallRunTest : public PluginFolderHome
{
public:
    void TearDown() override
    {
        // The undo steps run in the order they were added, and before the base class's TearDown,
        // so that it meets folders that can be changed again.
        for (auto& undo : undoAtEnd)
            undo();

        PluginFolderHome::TearDown();
    }

    FormatResult install()
    {
        // Each call builds its own archive and only reads shared data, which is what lets several
        // threads call install at once.
        const auto zip = ZipTestArchive::build (bundleItems);
        return InstallEngine::installBundle (vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize());
    }

    FormatResult uninstall() { return InstallEngine::uninstallBundle (vst3Folder, "Quillon.vst3"); }

    // Makes a folder refuse to lose or gain entries (and itself to be moved), and undoes it at the end.
    // Returns false where this cannot be done here.
    bool makeUnchangeable (const juce::File& path)
    {
        // For root, mode 0555 would stop nothing, so the immutable flag is used instead. Setting
        // it can fail, and then nothing is queued for undoing and the caller skips its case.
        if (isRoot())
        {
            if (! setImmutable (path, true))
                return false;

            // The path is captured by value because the undo step runs long after this call has
            // returned.
            undoAtEnd.push_back ([path] { setImmutable (path, false); });
            return true;
        }

        // Without the write bit no entry can be added or removed. The folder itself also cannot
        // move to another parent, since that rewrites its own ".." entry and needs write
        // permission on it.
        chmod (path.getFullPathName().toRawUTF8(), 0555);
        undoAtEnd.push_back ([path] { chmod (path.getFullPathName().toRawUTF8(), 0755); });
        return true;
    }

    // Changes the mode bits only, for root too, so unlike makeUnchangeable it has no way to report
    // that a case cannot be set up. If the folder is gone by the end, the queued chmod fails and
    // its result is ignored.
    void makeReadOnly (const juce::File& path)
    {
        chmod (path.getFullPathName().toRawUTF8(), 0555);
        undoAtEnd.push_back ([path] { chmod (path.getFullPathName().toRawUTF8(), 0755); });
    }

    // Filled by the two helpers above and emptied of work by TearDown, so a test that returns
    // early still has its folders restored.
    std::vector<std::function<void()>> undoAtEnd;
};

//==============================================================================
// An uninstall either removes the whole bundle and leaves nothing else, or fails and leaves it whole.
struct UninstallCase
{
    const char* what;
    std::function<bool (InstallRunTest&)> prepare; // false: cannot be set up here
    const char* reason;                            // empty: the uninstall succeeds
};

// GoogleTest finds this by argument type and uses it to print the case in messages; without it a
// struct like this is shown as raw bytes.
void PrintTo (const UninstallCase& c, std::ostream* out) { *out << c.what; }

class UninstallTest : public InstallRunTest, public ::testing::WithParamInterface<UninstallCase>
{
};

TEST_P (UninstallTest, RemovesTheWholeBundleOrLeavesItWhole)
{
    const auto& c = GetParam();
    // The install has to come before prepare, which may make the very folder it writes to
    // unchangeable.
    ASSERT_TRUE (install().succeeded());
    writeFile ("plugins/vst3/Other.vst3/keep.txt", "another product");

    if (! c.prepare (*this))
        GTEST_SKIP() << "cannot make a folder unchangeable here";

    // Taken after prepare, so whatever the preparation changed is in both listings and only the
    // uninstall can make them differ.
    const auto before = treeOf (home);
    const auto result = uninstall();

    // A refused uninstall still counts as attempted; the refusal shows in the reason alone.
    EXPECT_TRUE (result.attempted);
    EXPECT_EQ (reasonText (result), c.reason);

    if (juce::String (c.reason).isEmpty())
    {
        auto expected = before;

        // rfind with position 0 matches only at the start of the path, so this drops the bundle
        // and all below it. For example "/plugins/vst3/Quillon.vst3/Contents/moduleinfo.json"
        // goes, while "/plugins/vst3/Other.vst3/keep.txt" stays. erase returns the next iterator,
        // so the loop never steps from an erased entry.
        for (auto it = expected.begin(); it != expected.end();)
            it = it->first.rfind ("/plugins/vst3/Quillon.vst3", 0) == 0 ? expected.erase (it) : std::next (it);

        // Comparing the whole home, not just the bundle's place, also catches a staging area or
        // lock file left anywhere in it.
        EXPECT_EQ (treeOf (home), expected);
    }
    else
    {
        EXPECT_EQ (treeOf (home), before);
    }
}

// The last two cases expect the same text although the system's error can differ: a rename stopped
// by the immutable flag gives EPERM, one stopped by mode bits gives EACCES.
INSTANTIATE_TEST_SUITE_P (
    Uninstalls,
    UninstallTest,
    ::testing::Values (UninstallCase{ "a plain bundle", [] (InstallRunTest&) { return true; }, "" },
                       UninstallCase{ "read-only folders inside the bundle",
                                      [] (InstallRunTest& t)
                                      {
                                          // Only folders below the bundle lose their write bit, so
                                          // the bundle itself can still be moved. Deleting their
                                          // contents as an ordinary user needs the write bit back
                                          // first, and the uninstall has to manage that.
                                          t.makeReadOnly (t.bundle.getChildFile ("Contents/x86_64-linux"));
                                          t.makeReadOnly (t.bundle.getChildFile ("Contents"));
                                          return true;
                                      },
                                      "" },
                       UninstallCase{ "an install folder whose entries cannot change",
                                      [] (InstallRunTest& t) { return t.makeUnchangeable (t.vst3Folder); },
                                      "folder not writable" },
                       UninstallCase{ "a bundle that cannot be moved",
                                      [] (InstallRunTest& t) { return t.makeUnchangeable (t.bundle); },
                                      "folder not writable" }),
    CaseName());

//==============================================================================
// Staging areas in both places a run can make them; which of them the next run removes.
struct StagingScene
{
    // The deadBeside area lies next to the install folder and deadInside within it. The othersArea
    // member stays a default File unless the test runs as root, and later checks use that to tell
    // whether it was set up.
    juce::File deadBeside, deadInside, lockWithoutFolder, deadRunLock, liveArea, foreignArea, userFolder, othersArea;
    // Held for as long as the scene lives, so the scene must stay in scope while the triggered run
    // works. The test gives the lock up itself to turn the live area into a dead one.
    Staging::HeldLock liveLock;

    // A killed run leaves its area and its lock file, and nobody holds the lock.
    static juce::File deadArea (const juce::File& place, const juce::String& suffix)
    {
        // With the suffix "dead01" this gives a folder named prefix + "dead01" and, beside it, a
        // lock file with the same name plus lockSuffix. That shared name is what ties the two
        // together.
        const auto area = place.getChildFile (Staging::prefix + suffix);
        area.getChildFile ("new/Contents/x86_64-linux").createDirectory();
        area.getChildFile ("new/Contents/x86_64-linux/Quillon.so").replaceWithText ("half written");
        // This comes after the file is written, because an ordinary user could not create entries
        // below "new/Contents" any more. It also makes the cleanup harder: "x86_64-linux" cannot
        // be removed until the mode is changed back.
        chmod (area.getChildFile ("new/Contents").getFullPathName().toRawUTF8(), 0555);
        area.getSiblingFile (area.getFileName() + Staging::lockSuffix).create();
        return area;
    }

    explicit StagingScene (const juce::File& installFolder)
    {
        const auto parent = installFolder.getParentDirectory();
        deadBeside = deadArea (parent, "dead01");
        deadInside = deadArea (installFolder, "dead02");

        // A lock file whose area is already gone, as when a run dies between removing the two. It
        // has to be cleared although no folder points to it.
        lockWithoutFolder = parent.getChildFile (Staging::prefix + juce::String ("dead03") + Staging::lockSuffix);
        lockWithoutFolder.create();

        // The lock that whole runs wait on, here left behind with no holder. The next run must
        // neither wait for it nor leave it there.
        deadRunLock = parent.getChildFile (Staging::runLockName);
        deadRunLock.create();

        // Built exactly like a dead area; the lock taken on the next line is the only thing that
        // sets it apart, so it is the lock that must decide.
        liveArea = deadArea (parent, "live01");
        liveLock.acquire ((liveArea.getFullPathName() + Staging::lockSuffix).toStdString(), false, false);

        // Same naming, no lock file: another installer's, alive or not, is not ours to judge.
        foreignArea = parent.getChildFile (Staging::prefix + juce::String ("othr01"));
        foreignArea.getChildFile ("new").createDirectory();

        // A folder of the user's with a lock-like file beside it: not named as ours, so never touched.
        userFolder = parent.getChildFile ("my-backup");
        userFolder.getChildFile ("photos/1.jpg").create();
        parent.getChildFile ("my-backup.lock").create();

        // A dead area of another user: only root can set one up, and it stays.
        if (isRoot())
        {
            othersArea = deadArea (parent, "othr02");
            const auto lock = othersArea.getSiblingFile (othersArea.getFileName() + Staging::lockSuffix);

            // Only the area's top folder and its lock file change owner, not what lies inside, so
            // the owner of these two must be enough for it to be left alone.
            for (auto& f : { othersArea, lock })
                EXPECT_EQ (lchown (f.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        }
    }

    void expectOnlyTheLiveAndForeignAreasLeft() const
    {
        for (auto& gone : { deadBeside, deadInside, lockWithoutFolder })
        {
            // For the two areas the next check covers their lock files. The lockWithoutFolder
            // entry is itself a lock file, so for it this first check is the one that matters.
            EXPECT_FALSE (gone.exists()) << gone.getFullPathName();
            EXPECT_FALSE (gone.getSiblingFile (gone.getFileName() + Staging::lockSuffix).exists());
        }

        EXPECT_FALSE (deadRunLock.exists());

        EXPECT_TRUE (liveArea.getChildFile ("new/Contents/x86_64-linux/Quillon.so").existsAsFile());
        EXPECT_TRUE (liveArea.getSiblingFile (liveArea.getFileName() + Staging::lockSuffix).existsAsFile());
        EXPECT_TRUE (foreignArea.getChildFile ("new").isDirectory());
        EXPECT_TRUE (userFolder.getChildFile ("photos/1.jpg").existsAsFile());
        EXPECT_TRUE (userFolder.getSiblingFile ("my-backup.lock").existsAsFile());

        if (othersArea != juce::File())
        {
            EXPECT_TRUE (othersArea.getChildFile ("new/Contents/x86_64-linux/Quillon.so").existsAsFile());
        }
    }
};

struct RecoveryTrigger
{
    const char* what;
    std::function<bool (InstallRunTest&)> run; // true when the run itself succeeded
};

void PrintTo (const RecoveryTrigger& t, std::ostream* out) { *out << t.what; }

class StaleStagingTest : public InstallRunTest, public ::testing::WithParamInterface<RecoveryTrigger>
{
};

TEST_P (StaleStagingTest, RemovesTheAreasOfKilledRunsAndKeepsTheOthers)
{
    // Installing first gives the uninstall trigger something to remove. It must also come before
    // the scene is built, because an install clears dead areas and would spoil the layout.
    ASSERT_TRUE (install().succeeded());
    StagingScene scene (vst3Folder);

    EXPECT_TRUE (GetParam().run (*this));
    scene.expectOnlyTheLiveAndForeignAreasLeft();

    // Once its run is gone, the live area goes with the next run too.
    scene.liveLock.abandon();
    // One real install folder and two empty ones, so the cleanup also has to cope with places that
    // are not set.
    InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} });
    EXPECT_FALSE (scene.liveArea.exists());
    EXPECT_TRUE (scene.userFolder.getChildFile ("photos/1.jpg").existsAsFile());

    // Another user's dead area outlives every run of ours; it is cleared here only to compare the rest.
    if (scene.othersArea != juce::File())
    {
        EXPECT_TRUE (scene.othersArea.isDirectory());
        scene.othersArea.deleteRecursively();
        scene.othersArea.getSiblingFile (scene.othersArea.getFileName() + Staging::lockSuffix).deleteFile();
    }

    // The whole list is compared, so a forgotten lock file or half-removed area fails here. Only
    // the foreign area and its "new" folder may remain, with or without root.
    EXPECT_EQ (installerLeftovers (treeOf (plugins)),
               std::vector<std::string> ({ "/" + scene.foreignArea.getFileName().toStdString(),
                                           "/" + scene.foreignArea.getFileName().toStdString() + "/new" }));
}

// Each trigger must clear the same scene. The last one installs nothing and has no result to
// check, so its lambda simply returns true.
INSTANTIATE_TEST_SUITE_P (
    Triggers,
    StaleStagingTest,
    ::testing::Values (RecoveryTrigger{ "an install", [] (InstallRunTest& t) { return t.install().succeeded(); } },
                       RecoveryTrigger{ "an uninstall", [] (InstallRunTest& t) { return t.uninstall().succeeded(); } },
                       RecoveryTrigger{ "the program's start",
                                        [] (InstallRunTest& t)
                                        {
                                            InstallEngine::removeStaleStaging ({ t.vst3Folder, {}, {} });
                                            return true;
                                        } }),
    CaseName());

//==============================================================================
TEST_F (InstallRunTest, ASecondRunWaitsForTheFirstAndSaysSoAfterASecond)
{
    // This also creates the parent folder, where the run lock is about to be placed.
    ASSERT_TRUE (vst3Folder.createDirectory());

    // This test plays the first run: it holds the run lock of the install folder's place.
    Staging::HeldLock firstRun;
    ASSERT_EQ (firstRun.acquire ((plugins.getFullPathName() + "/" + Staging::runLockName).toStdString(), true, false),
               0);

    std::promise<void> told;
    const auto zip = ZipTestArchive::build (bundleItems);
    // Only the first of the three jobs is filled in, and its result comes back at the same index.
    // The job points into the zip's memory, so the zip must outlive the run.
    std::vector<InstallJob> jobs (3);
    jobs[0] = { true, vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize() };
    RunOptions options;
    // A promise can be set only once and a second set_value throws, so this also relies on the run
    // reporting a long wait a single time.
    options.onLongWait = [&told] { told.set_value(); };

    // Read before the thread starts, so the measured time can only be longer than the run's own
    // wait and the one-second check does not fail by a narrow margin.
    const auto start = std::chrono::steady_clock::now();
    auto second = std::async (std::launch::async, [&] { return InstallEngine::run (jobs, false, options); });

    ASSERT_EQ (told.get_future().wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));
    EXPECT_FALSE (bundle.exists()) << "the second run went ahead while the first held the folders";

    firstRun.release();
    // Waits for the run to finish, so the checks below do not look at the folders while they are
    // still changing.
    const auto results = second.get();

    EXPECT_TRUE (results[0].succeeded()) << reasonText (results[0]);
    EXPECT_TRUE (bundle.getChildFile ("Contents/x86_64-linux/Quillon.so").existsAsFile());
    EXPECT_TRUE (installerLeftovers (treeOf (plugins)).empty());
}

TEST_F (InstallRunTest, ABoundedWaitGivesUpNamingTheLockAndTheRunSaysWhenItHoldsTheFolders)
{
    ASSERT_TRUE (vst3Folder.createDirectory());
    const auto lockPath = (plugins.getFullPathName() + "/" + Staging::runLockName).toStdString();
    Staging::HeldLock firstRun;
    ASSERT_EQ (firstRun.acquire (lockPath, true, false), 0);

    const auto zip = ZipTestArchive::build (bundleItems);
    std::vector<InstallJob> jobs (3);
    jobs[0] = { true, vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize() };

    // The callbacks may come from the thread that std::async starts, so additions are guarded. The
    // list is read and cleared only while no run is going.
    std::mutex eventsLock;
    std::vector<std::string> events;
    const auto record = [&] (const std::string& event)
    {
        const std::lock_guard<std::mutex> guard (eventsLock);
        events.push_back (event);
    };

    RunOptions options;
    options.lockWaitLimit = std::chrono::milliseconds (200);
    options.onLockTimeout = [&] (const std::string& path) { record ("gave up on " + path); };
    options.onLocksHeld = [&] { record ("held"); };

    auto results = InstallEngine::run (jobs, false, options);
    EXPECT_EQ (results[0].errnoValue, ETIMEDOUT);
    EXPECT_FALSE (bundle.exists());
    // Exactly one event: a run that gave up must not also report that it holds the folders.
    EXPECT_EQ (events, std::vector<std::string>{ "gave up on " + lockPath });

    // Unbounded, the wait is told before the run holds the folders.
    events.clear();
    std::promise<void> told;
    options.lockWaitLimit = std::chrono::milliseconds (-1);
    options.onLongWait = [&]
    {
        record ("waiting");
        told.set_value();
    };
    auto second = std::async (std::launch::async, [&] { return InstallEngine::run (jobs, false, options); });
    ASSERT_EQ (told.get_future().wait_for (std::chrono::seconds (10)), std::future_status::ready);
    // Released only after the wait has been reported, so "held" cannot come before "waiting" in
    // the list.
    firstRun.release();
    EXPECT_TRUE (second.get()[0].succeeded());
    EXPECT_EQ (events, (std::vector<std::string>{ "waiting", "held" }));
}

TEST_F (InstallRunTest, RacingInstallsAndUninstallsAllSucceedAndLeaveABundleWholeOrAbsent)
{
    std::atomic<int> failures{ 0 };
    std::vector<std::string> reasons;
    std::mutex reasonsLock;

    const auto racer = [&] (bool startWithInstall)
    {
        for (int round = 0; round < 15; ++round)
        {
            // The first two racers install on even rounds and the third uninstalls, then they swap
            // on odd ones. Over 15 rounds that is 8 installs and 7 uninstalls for each of the
            // first two, and the reverse for the third. An uninstall may find no bundle, and that
            // must count as success too.
            const auto result = (round % 2 == 0) == startWithInstall ? install() : uninstall();

            if (! result.succeeded())
            {
                ++failures;
                const std::lock_guard<std::mutex> guard (reasonsLock);
                reasons.push_back (reasonText (result).toStdString());
            }
        }
    };

    std::thread first (racer, true), second (racer, true), third (racer, false);
    first.join();
    second.join();
    third.join();

    // All three threads have been joined, so the reasons can be read without the lock.
    EXPECT_EQ (failures.load(), 0) << (reasons.empty() ? "" : reasons.front());

    const auto tree = treeOf (plugins);
    EXPECT_TRUE (installerLeftovers (tree).empty());

    if (bundle.exists())
    {
        // The full size of the file in bundleItems; a smaller one would mean that a bundle became
        // visible before it was completely written.
        EXPECT_EQ (bundle.getChildFile ("Contents/x86_64-linux/Quillon.so").getSize(), 200000);
    }
}

TEST_F (InstallRunTest, EntriesFromCommonZipToolsAreFilesOrFoldersByTheirName)
{
    using ZipTestArchive::Item;
    const Items fromTools{
        // Python's zipfile: folders with a full mode, files with a bare 0600 and no file type.
        { "Quillon.vst3/", {}, 040775, false },
        { "Quillon.vst3/python.txt", "from zipfile", 0600 },
        // A Unix tool that wrote permission bits only, for a folder and a file.
        { "Quillon.vst3/bare/", {}, 0755, false },
        { "Quillon.vst3/bare/tool.so", "permissions only", 0755 },
        // Windows tools: DOS attributes (directory 0x10, archive 0x20), or none at all.
        { "Quillon.vst3/windows/", {}, 0x10, false, false, false, 0 },
        { "Quillon.vst3/windows/archive.bin", "archive bit", 0x20, true, false, false, 0 },
        { "Quillon.vst3/windows/plain.txt", "no attributes", 0, false, false, false, 0 },
        { "Quillon.vst3/empty/", {}, 0, false, false, false, 0 },
    };

    const auto zip = ZipTestArchive::build (fromTools);
    const auto result = InstallEngine::installBundle (vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize());
    ASSERT_TRUE (result.succeeded()) << reasonText (result);

    // Each path with its contents; nullptr for a folder.
    const std::vector<std::pair<std::string, const char*>> expected{ { "/bare", nullptr },
                                                                     { "/bare/tool.so", "permissions only" },
                                                                     { "/empty", nullptr },
                                                                     { "/python.txt", "from zipfile" },
                                                                     { "/windows", nullptr },
                                                                     { "/windows/archive.bin", "archive bit" },
                                                                     { "/windows/plain.txt", "no attributes" } };
    const auto tree = treeOf (bundle);
    // The eight entries above make seven paths, since the bundle's own folder is not listed.
    // Comparing the count first catches extra files that the loop would not notice.
    ASSERT_EQ (tree.size(), expected.size());

    for (auto& [path, contents] : expected)
    {
        // The leading slash is dropped because getChildFile takes a path starting with one as
        // absolute and would leave the bundle.
        const auto onDisk = bundle.getChildFile (path.substr (1));

        if (contents == nullptr)
            EXPECT_TRUE (onDisk.isDirectory()) << path;
        else
            EXPECT_EQ (onDisk.loadFileAsString(), contents) << path;
    }
}

TEST_F (InstallRunTest, LinksAndSpecialFilesAreStillRefused)
{
    // The high octal digits carry the Unix file type: after the link come a character device, a
    // block device, a pipe and a socket. The low digits are ordinary permissions, so the type
    // alone must cause the refusal.
    for (const uint32_t mode : { ZipTestArchive::linkMode, 020644u, 060644u, 010644u, 0140755u })
    {
        const auto zip = ZipTestArchive::build ({ folder ("Quillon.vst3/"), { "Quillon.vst3/special", "x", mode } });
        const auto result = InstallEngine::installBundle (vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize());
        EXPECT_EQ (result.error, InstallError::refusedArchiveEntry) << std::oct << mode;
    }

    // Checked after all five archives, each of which also held a valid folder entry: a refused
    // archive must not leave even that part in place.
    EXPECT_FALSE (bundle.exists());
}
