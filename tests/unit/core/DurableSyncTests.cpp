// Durability of an install: everything unpacked reaches the disk before the rename that makes it the bundle.
// The test binary is linked with the sync and rename calls wrapped (cmake/Tests.cmake), so the calls the
// engine makes are recorded in the order they returned.
#include "CaseName.h"
#include "FileOps.h"
#include "InstallEngine.h"
#include "TestHome.h"
#include "ZipTestArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
// One successful call, in the order it was recorded. The syncs leave target empty; a rename fills
// both paths, path being the name before the move.
struct Call
{
    enum Kind
    {
        syncOne,        // fsync or fdatasync of path
        syncFileSystem, // syncfs of the file system holding path
        rename          // path moved to target
    };

    Kind kind;
    std::string path, target;
};

// Guards the recording pointer and the vector behind it, so a call made on another thread can
// neither push at the same time as this one nor write to a list whose scope is ending.
std::mutex recordLock;
std::vector<Call>* recording = nullptr;

// Tests the pointer again under the lock, because the Recording may have ended since listening()
// answered. Such a late call is dropped.
void record (Call call)
{
    const std::lock_guard<std::mutex> guard (recordLock);

    if (recording != nullptr)
        recording->push_back (std::move (call));
}

// A cheap question asked before paths are worked out, so that nothing is resolved while no test is
// recording. The answer can be out of date once the lock is released, which is why record() does
// not rely on it.
bool listening()
{
    const std::lock_guard<std::mutex> guard (recordLock);
    return recording != nullptr;
}

// Linux keeps a link for each open descriptor under /proc/self/fd, and its target is the path as
// it is at this moment. A file synced in a staging folder is therefore recorded under the staging
// path, even if it is renamed later.
std::string pathOfDescriptor (int fd)
{
    char target[4096];
    // readlink does not terminate the text it writes, so the string is built from the returned
    // length. A failure gives -1 and ends as an empty path.
    const auto length = readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), target, sizeof (target) - 1);
    return length > 0 ? std::string (target, (size_t) length) : std::string();
}

// A path as an *at() call sees it: relative paths are taken from the folder open as dirfd.
std::string pathFrom (int dirfd, const char* path)
{
    if (path[0] == '/')
        return path;

    // AT_FDCWD is a marker and not an open descriptor, so it has no entry under /proc and the
    // working folder is asked for below instead.
    if (dirfd != AT_FDCWD)
        return pathOfDescriptor (dirfd) + "/" + path;

    char cwd[4096];
    return std::string (getcwd (cwd, sizeof (cwd)) != nullptr ? cwd : "") + "/" + path;
}

// Non-zero: every sync from now on fails with this errno (a disk that reports EIO).
std::atomic<int> failSyncsWith{ 0 };

// Swaps the result of a sync that has already run for the failure the test asked for. errno is set
// along with the -1 because the engine's result is expected to carry that number, as
// FailingSyncTest checks through errnoValue.
int failedOr (int result)
{
    if (const auto error = failSyncsWith.load(); error != 0)
    {
        errno = error;
        return -1;
    }

    return result;
}

// Runs after the sync, while the caller still holds the descriptor open, so the path can be looked
// up. A failed sync, real or simulated, is left out: it proves nothing about what is on the disk.
void recordSync (Call::Kind kind, int fd, int result)
{
    if (result == 0 && listening())
        record ({ kind, pathOfDescriptor (fd), {} });
}

// Runs once the rename has returned. The names are joined to their folders as text, so the old
// name can still be written down although nothing may exist there any more.
void recordRename (int fromFolder, const char* from, int toFolder, const char* to, int result)
{
    if (result == 0 && listening())
        record ({ Call::rename, pathFrom (fromFolder, from), pathFrom (toFolder, to) });
}

// Records the calls of one scope.
struct Recording
{
    Recording()
    {
        const std::lock_guard<std::mutex> guard (recordLock);
        // There is one pointer for the whole process, so only one Recording can be active at a
        // time: a second would take over the calls, and its end would stop the recording for both.
        recording = &calls;
    }

    ~Recording()
    {
        // The members are destroyed after this body. Clearing the pointer under the lock means no
        // record() is still pushing into calls when that happens.
        const std::lock_guard<std::mutex> guard (recordLock);
        recording = nullptr;
    }

    std::vector<Call> calls;
};
} // namespace

extern "C"
{
    // With the linker's wrap option a call to fsync lands in __wrap_fsync, and __real_fsync
    // reaches the library's function. The names must match exactly, hence the C linkage, which
    // keeps them from being mangled.
    int __real_fsync (int);
    int __real_fdatasync (int);
    int __real_syncfs (int);
    int __real_rename (const char*, const char*);
    int __real_renameat (int, const char*, int, const char*);
    int __real_renameat2 (int, const char*, int, const char*, unsigned int);

    int __wrap_fsync (int fd)
    {
        // The real sync runs even when a failure is simulated; only the reported outcome changes.
        // Recording comes after failedOr so that a simulated failure is not listed as a sync.
        const auto result = failedOr (__real_fsync (fd));
        recordSync (Call::syncOne, fd, result);
        return result;
    }

    int __wrap_fdatasync (int fd)
    {
        const auto result = failedOr (__real_fdatasync (fd));
        recordSync (Call::syncOne, fd, result);
        return result;
    }

    int __wrap_syncfs (int fd)
    {
        const auto result = failedOr (__real_syncfs (fd));
        recordSync (Call::syncFileSystem, fd, result);
        return result;
    }

    // Plain rename takes no folders, so AT_FDCWD is passed for both sides and a relative name is
    // completed from the working folder. Renames are not touched by failSyncsWith.
    int __wrap_rename (const char* from, const char* to)
    {
        const auto result = __real_rename (from, to);
        recordRename (AT_FDCWD, from, AT_FDCWD, to, result);
        return result;
    }

    int __wrap_renameat (int fromFolder, const char* from, int toFolder, const char* to)
    {
        const auto result = __real_renameat (fromFolder, from, toFolder, to);
        recordRename (fromFolder, from, toFolder, to, result);
        return result;
    }

    // The flags reach the real call but are not recorded. An exchange of two folders therefore
    // looks like a move from the first name to the second, which lets the tests treat a first
    // install and an update alike.
    int __wrap_renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
    {
        const auto result = __real_renameat2 (fromFolder, from, toFolder, to, flags);
        recordRename (fromFolder, from, toFolder, to, result);
        return result;
    }
}

class DurableSyncTest : public TemporaryHome
{
};

TEST_F (DurableSyncTest, EveryUnpackedFileAndFolderIsSyncedBeforeTheRenameThatPublishesTheBundle)
{
    using ZipTestArchive::file;
    using ZipTestArchive::folder;

    // The list has nested folders, a file of 100000 bytes, a tiny one and an empty one, since an
    // empty file and a folder also need their own sync to be sure of surviving.
    const std::vector<ZipTestArchive::Item> items{ folder ("Quillon.vst3/"),
                                                   folder ("Quillon.vst3/Contents/"),
                                                   folder ("Quillon.vst3/Contents/x86_64-linux/"),
                                                   file ("Quillon.vst3/Contents/x86_64-linux/Quillon.so",
                                                         std::string (100000, 'q')),
                                                   folder ("Quillon.vst3/Contents/Resources/"),
                                                   file ("Quillon.vst3/Contents/Resources/moduleinfo.json", "{}"),
                                                   file ("Quillon.vst3/desktop.ini", "") };
    const auto zip = ZipTestArchive::build (items);
    const auto installFolder = home.getChildFile ("vst3");
    const auto destination = installFolder.getChildFile ("Quillon.vst3").getFullPathName().toStdString();

    // A first install, then an update that swaps with the bundle already there.
    for (const auto* scene : { "new bundle", "update" })
    {
        SCOPED_TRACE (scene);
        // Created anew in each round, so the syncs of the first install cannot count for the
        // update.
        Recording recorded;
        ASSERT_TRUE (
            InstallEngine::installBundle (installFolder, "Quillon.vst3", zip.getData(), zip.getSize()).succeeded());

        std::set<std::string> synced;
        bool fileSystemSynced = false;
        std::string published; // where the bundle was unpacked, once it has been renamed into place

        for (auto& call : recorded.calls)
        {
            // The walk ends at the first rename onto the destination. A sync that comes later is
            // never put into the set, so it cannot hide one that was missing before the swap.
            if (call.kind == Call::rename && call.target == destination)
            {
                published = call.path;
                break;
            }

            if (call.kind == Call::syncOne)
                synced.insert (call.path);

            fileSystemSynced = fileSystemSynced || call.kind == Call::syncFileSystem;
        }

        ASSERT_FALSE (published.empty()) << "no rename onto " << destination;

        // syncfs writes out the whole file system, so one such call before the rename stands in
        // for the syncs of single files, and there are no paths to compare.
        if (fileSystemSynced)
            continue;

        for (auto& item : items)
        {
            // Turns an archive name into a path below the unpacked bundle:
            // "Quillon.vst3/Contents/" becomes "/Contents", and "Quillon.vst3/" becomes empty,
            // which leaves the bundle folder itself. The closing slash has to go because recorded
            // paths have none.
            auto relative = item.name.substr (std::string ("Quillon.vst3").size());

            if (! relative.empty() && relative.back() == '/')
                relative.pop_back();

            // The recorded paths date from before the rename, so they are looked up below the
            // place of unpacking and not below the destination.
            EXPECT_EQ (synced.count (published + relative), 1u) << "not synced before the swap: " << item.name;
        }
    }
}

// A disk that starts failing its syncs (EIO) at one moment of a run: before the swap the run fails and the old
// bundle stays; once the change is in place the run succeeds and says what it could not sync.
struct FailingSyncCase
{
    const char* what;
    // False stands for an update over a bundle that is already installed.
    bool uninstall;
    bool failAfterSwap; // false: from the start of the run
};

class FailingSyncTest : public DurableSyncTest, public ::testing::WithParamInterface<FailingSyncCase>
{
protected:
    // The hook and the errno belong to the process, not to the fixture. They are reset here
    // because a failed ASSERT leaves the test early, and the next test would otherwise run with
    // failing syncs.
    void TearDown() override
    {
        FileOps::setHook (nullptr);
        failSyncsWith = 0;
        DurableSyncTest::TearDown();
    }
};

TEST_P (FailingSyncTest, TheResultSaysWhatIsOnDisk)
{
    using ZipTestArchive::file;
    using ZipTestArchive::folder;

    const auto& scene = GetParam();
    const auto archive = [] (const std::string& text) {
        return ZipTestArchive::build ({ folder ("Quillon.clap/"), file ("Quillon.clap/Quillon.so", text) });
    };
    const auto oldZip = archive ("old"), newZip = archive ("new");
    const auto installFolder = home.getChildFile ("clap");
    const auto library = installFolder.getChildFile ("Quillon.clap/Quillon.so");

    // The old bundle goes in while syncs still work, so a failure further down comes from the run
    // under test.
    ASSERT_TRUE (
        InstallEngine::installBundle (installFolder, "Quillon.clap", oldZip.getData(), oldZip.getSize()).succeeded());

    if (scene.failAfterSwap)
        FileOps::setHook (
            [] (const char* point)
            {
                // The hook is called at named points of a run, and syncs start to fail at this
                // one. Everything the engine synced earlier has succeeded by then. Uninstalling is
                // expected to pass the same point once the bundle has been moved away.
                if (std::string (point) == "afterSwap")
                    failSyncsWith = EIO;
            });
    else
        failSyncsWith = EIO;

    const auto result =
        scene.uninstall
            ? InstallEngine::uninstallBundle (installFolder, "Quillon.clap")
            : InstallEngine::installBundle (installFolder, "Quillon.clap", newZip.getData(), newZip.getSize());
    // The simulated fault ends with the run, before its outcome is checked.
    failSyncsWith = 0;

    if (! scene.failAfterSwap)
    {
        EXPECT_FALSE (result.succeeded());
        // The error number has to come through unchanged from the failed sync to the result.
        EXPECT_EQ (result.errnoValue, EIO);
        EXPECT_EQ (library.loadFileAsString(), "old");
        return;
    }

    ASSERT_TRUE (result.succeeded()) << reasonText (result);
    // The change is already visible to the user at this point, so it counts as a success with a
    // warning. Reporting failure would wrongly suggest that the old state is still there.
    EXPECT_EQ (result.warning, InstallWarning::notSynced);
    EXPECT_EQ (result.warningErrno, EIO);
    EXPECT_EQ (warningText (result), "could not sync to disk: input/output error");

    if (scene.uninstall)
        EXPECT_FALSE (library.getParentDirectory().exists());
    else
        EXPECT_EQ (library.loadFileAsString(), "new");
}

INSTANTIATE_TEST_SUITE_P (Syncs,
                          FailingSyncTest,
                          ::testing::Values (FailingSyncCase{ "update failing before the swap", false, false },
                                             FailingSyncCase{ "update failing after the swap", false, true },
                                             FailingSyncCase{ "uninstall failing after the move", true, true }),
                          CaseName());

TEST_F (DurableSyncTest, FoldersMadeForANestedInstallFolderAreSyncedAndTheBundleArrivesWithItsTimes)
{
    using ZipTestArchive::file;
    using ZipTestArchive::folder;

    const auto zip = ZipTestArchive::build ({ folder ("Quillon.vst3/"), file ("Quillon.vst3/Quillon.so", "code") });
    // Four levels that do not exist yet, so the engine has to create a, b, c and vst3 on its way.
    const auto installFolder = home.getChildFile ("a/b/c/vst3");
    const auto bundle = installFolder.getChildFile ("Quillon.vst3");
    juce::Time timeWhenPublished;

    FileOps::setHook (
        [&] (const char* point)
        {
            if (std::string (point) == "afterSwap")
                timeWhenPublished = bundle.getLastModificationTime();
        });

    Recording recorded;
    const auto result = InstallEngine::installBundle (installFolder, "Quillon.vst3", zip.getData(), zip.getSize());
    // The hook holds references to locals of this test, and this fixture's TearDown does not clear
    // it. It is removed before the first ASSERT that could return.
    FileOps::setHook (nullptr);
    ASSERT_TRUE (result.succeeded()) << reasonText (result);

    // Nothing after the swap may be needed to give the bundle its archive time.
    EXPECT_EQ (timeWhenPublished, ZipTestArchive::storedTime());

    std::set<std::string> syncedBeforeSwap, syncedAtAll;
    bool published = false;

    for (auto& call : recorded.calls)
    {
        published = published || (call.kind == Call::rename && call.target == bundle.getFullPathName().toStdString());

        if (call.kind != Call::syncOne)
            continue;

        syncedAtAll.insert (call.path);

        if (! published)
            syncedBeforeSwap.insert (call.path);
    }

    ASSERT_TRUE (published);

    // Every folder that gained a new folder holds its entry on the disk before the bundle is published.
    for (const auto* made : { "", "a", "a/b", "a/b/c" })
    {
        // A new folder is an entry in its parent, so the parent is what must be synced: home for
        // "a", and "a/b/c" for "vst3". The empty name stands for home itself.
        const auto path = (*made == 0 ? home : home.getChildFile (made)).getFullPathName().toStdString();
        EXPECT_EQ (syncedBeforeSwap.count (path), 1u) << "not synced before the swap: " << path;
    }

    // The install folder gains the bundle's entry through the rename, so its sync may come after
    // the swap and is looked for in the whole run.
    EXPECT_EQ (syncedAtAll.count (installFolder.getFullPathName().toStdString()), 1u);
}
