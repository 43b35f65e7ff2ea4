// Runs killed (a child process that ends at an exact step, through the engine's seam) in the middle of a swap
// that the file system will not do in one step: the next start leaves every bundle complete-old or
// complete-new, and says what it put right. Also the swap record's strict reading, and staging areas that
// cannot be removed.
#include "CaseName.h"
#include "FileOps.h"
#include "FileTree.h"
#include "InstallEngine.h"
#include "InstallerSession.h"
#include "StagingArea.h"
#include "SwapRecord.h"
#include "TestHome.h"
#include "ZipTestArchive.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ZipTestArchive::file;
using ZipTestArchive::folder;

namespace
{
// The old version differs from the new one in more than its code: it carries one extra file. An
// old tree thus has three entries (Contents, Contents/Quillon.so, old-only.txt) and a new one has
// two, so a mixture of both versions can be told from either.
juce::MemoryBlock bundleArchive (const std::string& code, bool withOldOnly)
{
    std::vector<ZipTestArchive::Item> items{ folder ("Quillon.vst3/"),
                                             folder ("Quillon.vst3/Contents/"),
                                             file ("Quillon.vst3/Contents/Quillon.so", code) };

    if (withOldOnly)
        items.push_back (file ("Quillon.vst3/old-only.txt", "only the old version had me"));

    return ZipTestArchive::build (items);
}

// Keeps the order and the number of the notes and drops path and errno, so that comparing with an
// expected list also catches a note too many or told twice.
std::vector<CleanupNote::Kind> kindsOf (const std::vector<CleanupNote>& notes)
{
    std::vector<CleanupNote::Kind> kinds;

    for (auto& note : notes)
        kinds.push_back (note.kind);

    return kinds;
}

// How the file system refuses to move the bundle in one step.
enum class Refusal
{
    noExchange, // EINVAL for RENAME_EXCHANGE: the two-rename fallback
    crossDevice // EXDEV for every move of the bundle, as in an overlay's lower layer
};

// Gives the errno with which a step is to fail, or 0 to let it go through. With crossDevice only
// moves named Quillon.vst3 are refused: "rename" of Quillon.vst3 gives EXDEV, "rename" of any
// other name gives 0. With noExchange the name does not matter, and a plain "rename" goes through.
int refusing (Refusal refusal, const char* step, const std::string& name)
{
    // The step comes as a C string; without the std::string the comparison would be of pointers,
    // not of text.
    if (refusal == Refusal::noExchange)
        return std::string (step) == "exchange" ? EINVAL : 0;

    return (std::string (step) == "exchange" || std::string (step) == "rename") && name == "Quillon.vst3" ? EXDEV : 0;
}
} // namespace

class SwapRecoveryTest : public PluginFolderHome
{
public:
    // The hook and the fault are not held by the fixture and would outlast it. They are cleared
    // before the base class tears down, so neither its work nor the next test meets a fault set
    // here.
    void TearDown() override
    {
        FileOps::setHook (nullptr);
        FileOps::setFault (nullptr);
        PluginFolderHome::TearDown();
    }

    // Runs the engine for the one VST3 bundle and gives back that format's result. The archive is
    // the new version every time, so a successful install ends in "new". The caller's notes are
    // replaced, not added to, and stay untouched when the callback is not called.
    FormatResult run (bool uninstall, bool durable, std::vector<CleanupNote>* notes = nullptr)
    {
        // The request below takes a bare pointer and size into this block, so the block has to
        // live until the run has returned.
        const auto zip = bundleArchive ("new code", false);
        RunOptions options;
        options.durable = durable;
        options.onCleanupNotes = [notes] (const std::vector<CleanupNote>& met)
        {
            if (notes != nullptr)
                *notes = met;
        };

        // Only one format is asked for, so its result is at index 0; it is returned by value, as
        // the list it comes from is a temporary.
        return InstallEngine::run ({ { true, vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize() } },
                                   uninstall,
                                   options)[0];
    }

    // Puts the starting state in place for the swap tests; call it before any fault is set, as it
    // has to succeed. It returns void because the ASSERT macros need that.
    void installOld()
    {
        const auto zip = bundleArchive ("old code", true);
        ASSERT_TRUE (
            InstallEngine::installBundle (vst3Folder, "Quillon.vst3", zip.getData(), zip.getSize()).succeeded());
        // Also proves that bundleState() recognises a whole old bundle before a test relies on it.
        ASSERT_EQ (bundleState(), "old");
    }

    // "old", "new", "absent", or "broken" for anything else.
    std::string bundleState() const
    {
        // Asked first, so that a missing bundle is not taken for a damaged one: reading a file
        // that is not there gives an empty text, which would end in "broken".
        if (! bundle.exists())
            return "absent";

        const auto tree = treeOf (bundle);
        const auto code = bundle.getChildFile ("Contents/Quillon.so").loadFileAsString();

        // Both the code and the whole tree must match. An old bundle that lost Contents but still
        // has old-only.txt reads as empty code, so it is "broken", not "old".
        if (code == "old code" && tree.size() == 3 && tree.count ("/old-only.txt") == 1)
            return "old";

        // Exactly two entries: new code with old-only.txt still beside it makes three, and that
        // mixture counts as "broken".
        if (code == "new code" && tree.size() == 2)
            return "new";

        return "broken";
    }

    // Runs action in a child process that ends at once, as if killed, when the engine reaches a step for which
    // diesAt is true (a hook point, or a step of the fault seam with its name); the faults set stay in force.
    void killedAt (std::function<bool (const std::string& step, const std::string& name)> diesAt,
                   std::function<void()> action,
                   std::function<int (const char*, const std::string&)> faults)
    {
        // The child works on a copy of this process's memory but on the same files. The hook and
        // fault it sets are gone when it ends, and what it did to the folders is what the parent
        // goes on to look at.
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // One predicate for both seams: it may keep state across them.
            const auto dies = std::make_shared<decltype (diesAt)> (std::move (diesAt));
            // Both closures hold the same shared predicate. Copying the std::function into each
            // would give each its own state, and a predicate armed by a hook point would then
            // never fire on a step of the fault seam.
            FileOps::setHook (
                [dies] (const char* point)
                {
                    // Hook points have no name, so the predicate gets an empty one. _exit runs no
                    // destructors and no exit handlers, so the engine gets no chance to tidy up,
                    // just as with a kill.
                    if ((*dies) (point, {}))
                        _exit (0);
                });
            FileOps::setFault (
                [dies, faults] (const char* step, const std::string& name)
                {
                    // Asked before the faults: a step that is both the one to die at and one to be
                    // refused ends the process.
                    if ((*dies) (step, name))
                        _exit (0);

                    return faults ? faults (step, name) : 0;
                });
            // What the action returns is lost with the child; the parent learns only the exit
            // status and what is on disk.
            action();
            _exit (3); // the step was never reached
        }

        int status = 0;
        // Waiting for the child makes sure that it has stopped touching the folders before the
        // caller looks at them, and leaves no zombie process.
        ASSERT_EQ (waitpid (child, &status, 0), child);
        // A child ended by a signal, such as a crash in the engine, fails here. The exit status
        // read next has a meaning only for a child that exited.
        ASSERT_TRUE (WIFEXITED (status));
        // Status 0 comes from the two _exit calls at the chosen step; an action that ran to its
        // end gives 3.
        ASSERT_EQ (WEXITSTATUS (status), 0) << "the run never reached the step it was to die at";
    }
};

//==============================================================================
struct KillCase
{
    const char* what;
    Refusal refusal;
    bool uninstall;
    bool durable;
    std::string step, stepName; // where the run dies: a hook point, or a fault-seam step with its name
    std::string armedBy;        // a hook point the run must have passed first; empty: none
    // What bundleState() must give right after the kill and again after the next start. "broken"
    // or "absent" is allowed after the kill, but the start has to end in a whole bundle, or in
    // none after an uninstall.
    std::string afterKill, afterStart;
    // The kinds of note the next start must give, in order; empty when it had nothing to put right
    // in the bundle's place.
    std::vector<CleanupNote::Kind> told;
};

class FallbackKillTest : public SwapRecoveryTest, public ::testing::WithParamInterface<KillCase>
{
};

// Each case goes through the same course: install the old version, die at the case's step in a
// child, check what the kill left, then recover in this process and check the bundle, the notes
// and the leftovers. For the kill between two renames of a synced bundle that is "old", then
// "absent", then "new" with finishedNew.
TEST_P (FallbackKillTest, TheNextStartLeavesAWholeBundleAndSaysWhatItPutRight)
{
    const auto& kill = GetParam();
    installOld();

    // The refusal is copied into the closure, which serves twice: in the child that dies and in
    // the start that recovers.
    const auto faults = [refusal = kill.refusal] (const char* step, const std::string& name)
    { return refusing (refusal, step, name); };

    killedAt (
        [&, armed = kill.armedBy.empty()] (const std::string& step, const std::string& name) mutable
        {
            // Once armed it stays armed; a case without armedBy starts so. This matters for
            // "remove" of "Contents": a removal by that name before beforeInPlaceRemoval does not
            // count, only one after the run has begun to take the bundle away.
            armed = armed || step == kill.armedBy;
            // An empty stepName accepts any name. Cases that die at a hook point leave it empty,
            // since hook points come without one.
            return armed && step == kill.step && (kill.stepName.empty() || name == kill.stepName);
        },
        [&] { run (kill.uninstall, kill.durable); },
        faults);

    EXPECT_EQ (bundleState(), kill.afterKill);

    // The next start, on the same file system (which still refuses the same moves).
    FileOps::setFault (faults);
    // Only the first of the three places is given, as these tests install nothing but the VST3
    // format.
    const auto notes = InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} });

    EXPECT_EQ (bundleState(), kill.afterStart);
    EXPECT_EQ (kindsOf (notes), kill.told);

    // A note about a bundle put right names the bundle's own path, not that of the staging area it
    // came from.
    for (auto& note : notes)
        EXPECT_EQ (note.path, bundle.getFullPathName().toStdString());

    // Looks through all of plugins, since the staging areas are made beside the install folder and
    // not inside it.
    EXPECT_EQ (installerLeftovers (treeOf (plugins)), std::vector<std::string>());

    // And the start after that has nothing more to say.
    EXPECT_TRUE (InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} }).empty());
}

// The table fixes which way recovery goes. Between two renames the bundle is absent: a synced new
// one is moved in, an unsynced one gives way to the old. In place the run is always finished
// forwards, even from before the removal, when the old bundle is still whole. A kill after the
// swap needs no note, as the new bundle is already there.
INSTANTIATE_TEST_SUITE_P (Steps,
                          FallbackKillTest,
                          ::testing::Values (KillCase{ "two renames, killed before the first",
                                                       Refusal::noExchange,
                                                       false,
                                                       true,
                                                       "beforeFirstRename",
                                                       "",
                                                       "",
                                                       "old",
                                                       "old",
                                                       {} },
                                             KillCase{ "two renames, killed between them",
                                                       Refusal::noExchange,
                                                       false,
                                                       true,
                                                       "betweenRenames",
                                                       "",
                                                       "",
                                                       "absent",
                                                       "new",
                                                       { CleanupNote::finishedNew } },
                                             KillCase{ "two renames of an unsynced bundle, killed between them",
                                                       Refusal::noExchange,
                                                       false,
                                                       false,
                                                       "betweenRenames",
                                                       "",
                                                       "",
                                                       "absent",
                                                       "old",
                                                       { CleanupNote::restoredOld } },
                                             KillCase{ "two renames, killed after both",
                                                       Refusal::noExchange,
                                                       false,
                                                       true,
                                                       "afterSwap",
                                                       "",
                                                       "",
                                                       "new",
                                                       "new",
                                                       {} },
                                             KillCase{ "in place, killed before the removal",
                                                       Refusal::crossDevice,
                                                       false,
                                                       true,
                                                       "beforeInPlaceRemoval",
                                                       "",
                                                       "",
                                                       "old",
                                                       "new",
                                                       { CleanupNote::finishedNew } },
                                             KillCase{ "in place, killed half way through the removal",
                                                       Refusal::crossDevice,
                                                       false,
                                                       true,
                                                       "remove",
                                                       "Contents",
                                                       "beforeInPlaceRemoval",
                                                       "broken",
                                                       "new",
                                                       { CleanupNote::finishedNew } },
                                             KillCase{ "in place, killed after the removal",
                                                       Refusal::crossDevice,
                                                       false,
                                                       true,
                                                       "afterInPlaceRemoval",
                                                       "",
                                                       "",
                                                       "absent",
                                                       "new",
                                                       { CleanupNote::finishedNew } },
                                             KillCase{ "in place, killed after the new one moved in",
                                                       Refusal::crossDevice,
                                                       false,
                                                       true,
                                                       "afterSwap",
                                                       "",
                                                       "",
                                                       "new",
                                                       "new",
                                                       {} },
                                             KillCase{ "uninstall in place, killed half way through the removal",
                                                       Refusal::crossDevice,
                                                       true,
                                                       true,
                                                       "remove",
                                                       "Contents",
                                                       "beforeInPlaceRemoval",
                                                       "broken",
                                                       "absent",
                                                       { CleanupNote::finishedRemoval } }),
                          CaseName());

//==============================================================================
TEST_F (SwapRecoveryTest, AnInstallFolderThatIsALinkToItsFolderIsRecoveredThroughTheLink)
{
    // ~/.vst3 as a link to a folder beside it: the record names the link, which leads to the folder it saw.
    const auto real = plugins.getChildFile ("real-vst3");
    ASSERT_TRUE (real.createDirectory());
    // The target is relative, so it is resolved from the folder that holds the link. symlink fails
    // when the name is already taken, so the install folder must not exist yet at this point.
    ASSERT_EQ (symlink ("real-vst3", vst3Folder.getFullPathName().toRawUTF8()), 0);
    installOld();

    // Without the refused exchange the swap could be done in one step, and there would be no
    // moment between two renames to die at.
    const auto faults = [] (const char* step, const std::string& name)
    { return refusing (Refusal::noExchange, step, name); };
    killedAt ([] (const std::string& step, const std::string&) { return step == "betweenRenames"; },
              [&] { run (false, true); },
              faults);
    // Between the renames the old bundle has left its place and the new one has not come in, so
    // the next start really has something to recover.
    ASSERT_EQ (bundleState(), "absent");

    // The interrupted run was durable, so the start goes on to the new bundle and does not go back
    // to the old.
    EXPECT_EQ (kindsOf (InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} })),
               std::vector<CleanupNote::Kind> ({ CleanupNote::finishedNew }));
    EXPECT_EQ (bundleState(), "new");
    // The recovery has to work through the link; putting a real folder in its place would also
    // give "new" above.
    EXPECT_TRUE (vst3Folder.isSymbolicLink());

    // Once the link leads elsewhere, a record naming it is not acted on: the area stays, and is said.
    killedAt ([] (const std::string& step, const std::string&) { return step == "betweenRenames"; },
              [&] { run (false, true); },
              faults);
    const auto other = plugins.getChildFile ("other-vst3");
    ASSERT_TRUE (other.createDirectory());
    // Takes away only the link. The folder real-vst3 stays, so the folder made beside it cannot
    // have the same inode.
    ASSERT_EQ (unlink (vst3Folder.getFullPathName().toRawUTF8()), 0);
    // The path in the record now leads to another folder. The name alone would still match, so
    // this is where the folder's identity has to decide.
    ASSERT_EQ (symlink ("other-vst3", vst3Folder.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (kindsOf (InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} })),
               std::vector<CleanupNote::Kind> ({ CleanupNote::areaNotRemoved }));
    // Nothing may be moved in through the changed link: a new bundle brought here would land in a
    // folder that the interrupted run never saw.
    EXPECT_EQ (treeOf (other), Tree());
}

// Here no run is killed: the whole in-place way, first an update and then an uninstall, has to
// succeed in one go and leave nothing behind.
TEST_F (SwapRecoveryTest, WhenNoRenameCanMoveTheBundleItIsReplacedAndRemovedInPlace)
{
    installOld();
    // Stays in force for both runs below, so neither can move the bundle out of its place.
    FileOps::setFault ([] (const char* step, const std::string& name)
                       { return refusing (Refusal::crossDevice, step, name); });

    const auto installed = run (false, true);
    EXPECT_TRUE (installed.succeeded()) << reasonText (installed);
    EXPECT_EQ (bundleState(), "new");

    const auto removed = run (true, true);
    EXPECT_TRUE (removed.succeeded()) << reasonText (removed);
    // The uninstall must say that it met a bundle, although it deleted it where it stood and moved
    // nothing aside.
    EXPECT_FALSE (removed.foundNothing);
    EXPECT_EQ (bundleState(), "absent");
    EXPECT_EQ (installerLeftovers (treeOf (plugins)), std::vector<std::string>());
}

TEST_F (SwapRecoveryTest, AFailedInPlaceRemovalKeepsTheAreaForTheNextStartToFinish)
{
    installOld();
    // Two faults at once: EXDEV forces the in-place way, and EACCES for old-only.txt then stops
    // its removal of the old bundle before the new one can take the place.
    FileOps::setFault (
        [] (const char* step, const std::string& name)
        {
            if (std::string (step) == "remove" && name == "old-only.txt")
                return EACCES;

            return refusing (Refusal::crossDevice, step, name);
        });

    const auto failed = run (false, true);
    EXPECT_FALSE (failed.succeeded());
    // The EACCES from the one file comes out as the result's error, so the caller learns that the
    // place could not be written.
    EXPECT_EQ (failed.error, InstallError::notWritable);

    // Once the file can go, the next start finishes the update from the area the failed run kept.
    FileOps::setFault ([] (const char* step, const std::string& name)
                       { return refusing (Refusal::crossDevice, step, name); });
    // The new bundle can come only from the kept area, as this call is given no archive. Had the
    // failed run cleaned up after itself, there would be nothing left to finish from.
    EXPECT_EQ (kindsOf (InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} })),
               std::vector<CleanupNote::Kind> ({ CleanupNote::finishedNew }));
    EXPECT_EQ (bundleState(), "new");
    EXPECT_EQ (installerLeftovers (treeOf (plugins)), std::vector<std::string>());
}

//==============================================================================
TEST_F (SwapRecoveryTest, AnAreaThatCannotBeRemovedIsSaidWithItsPathAtEveryStartUntilItGoes)
{
    installOld();

    // Something in the old bundle that this user cannot delete.
    FileOps::setFault ([] (const char* step, const std::string& name)
                       { return std::string (step) == "remove" && name == "old-only.txt" ? EACCES : 0; });

    std::vector<CleanupNote> notes;
    const auto result = run (false, true, &notes);
    // The new bundle is in place, so the run counts as a success; the area it could not delete is
    // told as a note and not as an error.
    EXPECT_TRUE (result.succeeded()) << reasonText (result);
    EXPECT_EQ (bundleState(), "new");

    // An ASSERT, because the lines below read notes[0], which an empty list does not have.
    ASSERT_EQ (kindsOf (notes), std::vector<CleanupNote::Kind> ({ CleanupNote::areaNotRemoved }));
    const auto area = juce::File (notes[0].path);
    // The area lies beside the install folder, not in it.
    EXPECT_EQ (area.getParentDirectory(), plugins);
    EXPECT_TRUE (area.getFileName().startsWith (Staging::prefix));
    EXPECT_TRUE (area.isDirectory());
    // The note carries the errno of the refused deletion, so that the reason can be told together
    // with the path.
    EXPECT_EQ (notes[0].errnoValue, EACCES);
    EXPECT_TRUE (cleanupText (notes[0]).contains (area.getFullPathName())) << cleanupText (notes[0]);

    // A later start tries again, and says it again while it fails.
    const auto again = InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} });
    ASSERT_EQ (kindsOf (again), std::vector<CleanupNote::Kind> ({ CleanupNote::areaNotRemoved }));
    // It is the same area again: a failed attempt neither moves it nor makes another one.
    EXPECT_EQ (again[0].path, notes[0].path);

    FileOps::setFault (nullptr);
    // A removal that works is silent: the list is empty because the bundle's place did not change
    // and nothing is left to report.
    EXPECT_TRUE (InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} }).empty());
    EXPECT_FALSE (area.exists());
    EXPECT_EQ (installerLeftovers (treeOf (plugins)), std::vector<std::string>());
}

// With a done swap the area holds the remains of the old bundle. Recovery must not take them for a
// bundle to restore, not even later when the bundle's place is empty.
TEST_F (SwapRecoveryTest, AnAreaLeftAfterADoneSwapNeverBringsItsOldBundleBack)
{
    installOld();

    // The two-rename swap goes through; the run dies while it deletes the old bundle, part of which this
    // user cannot delete at all.
    const auto faults = [] (const char* step, const std::string& name)
    {
        if (std::string (step) == "remove" && name == "old-only.txt")
            return EACCES;

        return refusing (Refusal::noExchange, step, name);
    };
    // Armed only by afterSwap, so the run dies at a "remove" of Contents that comes once the new
    // bundle is in place. An earlier removal by that name does not end it.
    killedAt (
        [armed = false] (const std::string& step, const std::string& name) mutable
        {
            armed = armed || step == "afterSwap";
            return armed && step == "remove" && name == "Contents";
        },
        [&] { run (false, true); },
        faults);
    ASSERT_EQ (bundleState(), "new");

    // Each start says the area stays; an uninstall since changes nothing of that, and no start ever puts
    // what is left of the old bundle in place.
    FileOps::setFault (faults);
    // The note is areaNotRemoved and not restoredOld: the start tries to delete the area and
    // leaves the new bundle alone.
    EXPECT_EQ (kindsOf (InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} })),
               std::vector<CleanupNote::Kind> ({ CleanupNote::areaNotRemoved }));
    std::vector<CleanupNote> notes;
    ASSERT_TRUE (run (true, true, &notes).succeeded());
    // One note and not two: the bundle being uninstalled is the new version, which has no
    // old-only.txt, so the fault does not hold up its own deletion. Only the earlier area remains.
    EXPECT_EQ (kindsOf (notes), std::vector<CleanupNote::Kind> ({ CleanupNote::areaNotRemoved }));
    EXPECT_EQ (kindsOf (InstallEngine::removeStaleStaging ({ vst3Folder, {}, {} })),
               std::vector<CleanupNote::Kind> ({ CleanupNote::areaNotRemoved }));
    // The telling case: the place is empty after the uninstall, the old remains are still in the
    // area, and a start has since run over them.
    EXPECT_EQ (bundleState(), "absent");
}

// Follows the same stuck area through a session: from the run that leaves it, to a second session
// that meets it twice.
TEST_F (SwapRecoveryTest, ASessionTellsAnAreaOnceWithItsFormatsRunsStillSucceeding)
{
    InstallerSession first (home);
    const auto vst3 = formatWithName ("VST3");
    first.formatSelected[(size_t) vst3] = true;
    ASSERT_TRUE (first.run (false)[(size_t) vst3].succeeded());

    // Put into the installed bundle by hand, so that the next install has to delete it along with
    // the version it replaces.
    const auto stuck = first.bundleOf (vst3).getChildFile ("stuck.txt");
    ASSERT_TRUE (stuck.replaceWithText ("not yours to delete"));
    FileOps::setFault ([] (const char* step, const std::string& name)
                       { return std::string (step) == "remove" && name == "stuck.txt" ? EACCES : 0; });

    // The run that leaves the area behind says so, once.
    first.formatSelected[(size_t) vst3] = true;
    EXPECT_TRUE (first.run (false)[(size_t) vst3].succeeded());
    // Also guards the index 0 used next.
    ASSERT_EQ (first.cleanupLines().size(), 1);
    // Only the beginning is compared, up to the staging prefix, since the rest of the area's name
    // is not known to the test.
    EXPECT_TRUE (first.cleanupLines()[0].startsWith ("could not remove the staging area " + home.getFullPathName() + "/"
                                                     + Staging::prefix))
        << first.cleanupLines()[0];

    // A later start meets it at start and in its run: still one line.
    InstallerSession later (home);
    // Ahead of the run, as at a real start, so the area is met once here and once more by the run
    // below.
    later.removeStaleStaging();
    later.formatSelected[(size_t) vst3] = true;
    EXPECT_TRUE (later.run (false)[(size_t) vst3].succeeded());
    // Equal to the first session's lines, so it is one line again, with the same path in it: the
    // two meetings were told as one.
    EXPECT_EQ (later.cleanupLines(), first.cleanupLines());
}

TEST_F (SwapRecoveryTest, ARecoveryLineNamesItsFormat)
{
    InstallerSession session (home);
    const auto vst3 = formatWithName ("VST3");
    const auto path = session.bundleOf (vst3).getFullPathName().toStdString();
    // The same note twice: the expected list below has a single line, so a repeated note must not
    // add another.
    session.addCleanupNotes ({ { CleanupNote::restoredOld, path, 0 }, { CleanupNote::restoredOld, path, 0 } });

    // The format's name does not come with the note, which has only a kind, a path and an errno;
    // the session has to find it from the bundle's path.
    EXPECT_EQ (session.cleanupLines(),
               juce::StringArray ("VST3: restored the previous bundle " + session.bundleOf (vst3).getFullPathName()
                                  + " left by an interrupted run"));
}

//==============================================================================
struct RecordText
{
    const char* what;
    std::string text;
    // Whether parse must take the text. For refused texts only the refusal is checked, not what
    // the record holds afterwards.
    bool accepted;
};

class SwapRecordParseTest : public ::testing::TestWithParam<RecordText>
{
};

// Checks only yes or no; that the values come back right is the matter of the round trip in
// SwapRecordTest.
TEST_P (SwapRecordParseTest, OnlyExactlyWhatARunWritesIsRead)
{
    SwapRecord::Record record;
    EXPECT_EQ (SwapRecord::parse (GetParam().text, record), GetParam().accepted);
}

namespace
{
const std::string header = "vl-installer swap record 1\n";
// A complete body in the order in which it must stand: folder, bundle, device and inode of the
// folder, stage. Each line ends in a newline, the last one too.
const std::string goodBody = "folder .vst3\nbundle Quillon.vst3\nfolder-id 2049:131\nstage replace\n";
} // namespace

// Most refused texts spoil a single thing in an otherwise good record. Folder and bundle must each
// be one plain name, with "." allowed for the folder. 99999999999999999999 is beyond the largest
// 64-bit number, 18446744073709551615. The text cut short loses its last three characters and ends
// in "stage repla", so a half-written record is not acted on.
INSTANTIATE_TEST_SUITE_P (
    Texts,
    SwapRecordParseTest,
    ::testing::Values (
        RecordText{ "as written", header + goodBody, true },
        RecordText{ "the place itself",
                    header + "folder .\nbundle Q.lv2\nfolder-id 1:2\nstage remove-in-place\n",
                    true },
        RecordText{ "a folder path", header + "folder a/b\nbundle Q.lv2\nfolder-id 1:2\nstage replace\n", false },
        RecordText{ "a way up", header + "folder ..\nbundle Q.lv2\nfolder-id 1:2\nstage replace\n", false },
        RecordText{ "a bundle path", header + "folder .\nbundle ../Q.lv2\nfolder-id 1:2\nstage replace\n", false },
        RecordText{ "an empty bundle", header + "folder .\nbundle \nfolder-id 1:2\nstage replace\n", false },
        RecordText{ "an unknown stage", header + "folder .\nbundle Q\nfolder-id 1:2\nstage swap\n", false },
        RecordText{ "a number too large",
                    header + "folder .\nbundle Q\nfolder-id 1:99999999999999999999\nstage replace\n",
                    false },
        RecordText{ "a sign", header + "folder .\nbundle Q\nfolder-id -1:2\nstage replace\n", false },
        RecordText{ "a leading zero", header + "folder .\nbundle Q\nfolder-id 01:2\nstage replace\n", false },
        RecordText{ "another version", "vl-installer swap record 2\n" + goodBody, false },
        RecordText{ "cut short", (header + goodBody).substr (0, (header + goodBody).size() - 3), false },
        RecordText{ "a line more", header + goodBody + "stage replace\n", false },
        RecordText{ "too long",
                    header + "folder .\nbundle " + std::string (2000, 'Q') + "\nfolder-id 1:2\nstage replace\n",
                    false },
        RecordText{ "empty", "", false }),
    CaseName());

TEST (SwapRecordTest, WhatIsWrittenReadsBackTheSame)
{
    SwapRecord::Record record;
    record.folder = ".clap";
    record.bundle = "Quillon.clap";
    record.folderDevice = 66305;
    // Larger than 32 bits can hold (4294967295), so an inode narrowed on the way out or back would
    // not compare equal.
    record.folderInode = 1234567890123ULL;
    // The stage that the texts above do not contain, so this is where its written form is tried.
    record.stage = SwapRecord::Stage::replaceInPlace;

    SwapRecord::Record back;
    // An ASSERT, since the fields of a record that was refused are not worth comparing.
    ASSERT_TRUE (SwapRecord::parse (SwapRecord::format (record), back));
    EXPECT_EQ (back.folder, record.folder);
    EXPECT_EQ (back.bundle, record.bundle);
    EXPECT_EQ (back.folderDevice, record.folderDevice);
    EXPECT_EQ (back.folderInode, record.folderInode);
    EXPECT_EQ (back.stage, record.stage);
}
