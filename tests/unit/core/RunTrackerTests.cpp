// Runs on a thread of their own: the progress each format reports, a run that works while its starter
// waits, and a stop asked for while the run waits for another one.
#include "InstallerSession.h"
#include "RunTracker.h"
#include "ScreenTexts.h"
#include "StagingArea.h"
#include "TestHome.h"

#include <chrono>
#include <thread>

using Step = RunTracker::Step;
using Steps = std::array<Step, numFormats>;

namespace
{
// Waits (at most a minute) until the run has ended or until seen says so of its progress.
bool waitFor (BackgroundRun& run, const std::function<bool (const RunTracker::Snapshot&)>& seen)
{
    // A steady clock, so that a change of the system's time can neither cut the wait short nor
    // stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (seen (run.progress()))
            return true;

        // Progress is sampled about every 10 ms, so a step shorter than that can pass unseen. Wait
        // only for states that last, such as the end of the run or a wait for a lock.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // Giving up returns false, so that a run that hangs becomes a failed assertion in the caller
    // and not a test that never ends.
    return false;
}

bool ended (BackgroundRun& run)
{
    return waitFor (run, [&run] (const RunTracker::Snapshot&) { return run.hasEnded(); });
}
} // namespace

TEST (RunTracker, FollowsEachChosenFormatFromStartToDone)
{
    const auto start = RunTracker::Clock::now();
    RunTracker tracker ({ true, false, true }, false, start);
    // The engine would call these hooks; the test calls them itself, in an order of its choosing,
    // and reads the effect from the tracker's snapshots.
    auto options = tracker.options();

    // tell plays one report to the tracker, and expected holds the steps of all formats after it,
    // in the order VST3, CLAP, LV2.
    struct Event
    {
        const char* what;
        std::function<void()> tell;
        Steps expected;
    };

    // The rows share one tracker and build on each other, so their order matters: the late step,
    // for example, proves something only because VST3 was done one row earlier. CLAP is not in the
    // run and stays notInRun throughout.
    const std::vector<Event> events{
        { "at the start", [] {}, { Step::starting, Step::notInRun, Step::starting } },
        { "another run holds the folders", options.onLongWait, { Step::waiting, Step::notInRun, Step::waiting } },
        { "the folders are ours", options.onLocksHeld, { Step::starting, Step::notInRun, Step::starting } },
        { "VST3 unpacks",
          [&] { options.onStep (0, RunStep::unpacking); },
          { Step::unpacking, Step::notInRun, Step::starting } },
        { "VST3 syncs",
          [&] { options.onStep (0, RunStep::syncing); },
          { Step::syncing, Step::notInRun, Step::starting } },
        { "a format outside the run",
          [&] { options.onStep (1, RunStep::unpacking); },
          { Step::syncing, Step::notInRun, Step::starting } },
        { "VST3 is done", [&] { options.formatDone (0); }, { Step::done, Step::notInRun, Step::starting } },
        { "a late step of a done format",
          [&] { options.onStep (0, RunStep::syncing); },
          { Step::done, Step::notInRun, Step::starting } },
        { "a format number out of range",
          [&] { options.onStep (7, RunStep::syncing); },
          { Step::done, Step::notInRun, Step::starting } },
        { "LV2 is done", [&] { options.formatDone (2); }, { Step::done, Step::notInRun, Step::done } },
    };

    for (const auto& event : events)
    {
        SCOPED_TRACE (event.what);
        event.tell();
        EXPECT_EQ (tracker.snapshot().steps, event.expected);
    }

    // The request goes in at the tracker and comes out twice: at the engine through shouldStop,
    // and at the screen through the snapshot.
    EXPECT_FALSE (options.shouldStop());
    tracker.askToStop();
    EXPECT_TRUE (options.shouldStop());
    EXPECT_TRUE (tracker.snapshot().stopAsked);
}

TEST (RunTracker, CountsTheSecondsOnlyWhileAFormatWaits)
{
    const auto start = RunTracker::Clock::now();
    RunTracker tracker ({ false, true, false }, true, start);

    // Five seconds have passed, but the format is starting and not waiting, so none are counted.
    EXPECT_EQ (tracker.snapshot (start + std::chrono::seconds (5)).secondsWaited, 0);
    tracker.waitingForOtherRun();
    // The time is passed in, so the test needs no real wait. 12.5 s after the start gives 12, as
    // part seconds are cut off.
    const auto waiting = tracker.snapshot (start + std::chrono::milliseconds (12500));
    EXPECT_EQ (waiting.secondsWaited, 12);
    EXPECT_TRUE (waiting.uninstall);
    // Nothing but the time handed in differs between the two snapshots: 12.5 s and 13 s after the
    // start, so the count goes from 12 to 13.
    EXPECT_NE (waiting, tracker.snapshot (start + std::chrono::seconds (13))) << "a new second is news to draw";

    tracker.foldersHeld();
    // Once the folders are held the count is back at 0, although 20 s have passed since the start.
    EXPECT_EQ (tracker.snapshot (start + std::chrono::seconds (20)).secondsWaited, 0);
}

TEST (RunTracker, TheScreenNamesEachStepAndTheRunsKind)
{
    // Each step is given 9 seconds below, but only the waiting line may show them. A format
    // outside the run gets an empty line.
    const std::vector<std::pair<Step, juce::String>> lines{
        { Step::notInRun, "" },
        { Step::starting, "CLAP: starting" },
        { Step::waiting, "CLAP: waiting for another run (9 s)" },
        { Step::unpacking, "CLAP: unpacking" },
        { Step::syncing, "CLAP: syncing to disk" },
        { Step::removing, "CLAP: removing" },
        { Step::done, "CLAP: done" },
    };

    for (const auto& [step, line] : lines)
        EXPECT_EQ (ScreenTexts::runStepLine (1, step, 9), line);

    // One snapshot is changed bit by bit, and each change must win over what is already set: a
    // single waiting format hides the kind of run, and a requested stop hides the waiting.
    RunTracker::Snapshot progress;
    progress.steps = { Step::unpacking, Step::notInRun, Step::done };
    EXPECT_EQ (ScreenTexts::runningHeadline (progress), "INSTALLING");
    progress.uninstall = true;
    EXPECT_EQ (ScreenTexts::runningHeadline (progress), "UNINSTALLING");
    progress.steps[1] = Step::waiting;
    EXPECT_EQ (ScreenTexts::runningHeadline (progress), "WAITING");
    progress.stopAsked = true;
    EXPECT_EQ (ScreenTexts::runningHeadline (progress), "CLOSING");
    EXPECT_NE (ScreenTexts::runningHelp (true), ScreenTexts::runningHelp (false));
}

using BackgroundRunTest = TemporaryHome;

TEST_F (BackgroundRunTest, InstallsOnItsOwnThreadAndEndsWithEveryFormatDone)
{
    InstallerSession session (home);
    session.formatSelected = { true, false, true };
    // The run gets its jobs from the session and starts by itself; false makes it an install.
    BackgroundRun run (session.runJobs(), false);

    ASSERT_TRUE (ended (run));
    EXPECT_EQ (run.progress().steps, (Steps{ Step::done, Step::notInRun, Step::done }));

    // The session learns of the outcome only here, after the run has ended; the checks of
    // installFinished and checkedStatus below depend on this call.
    const auto& results = session.finishRun (run.isUninstall(), run.results());
    EXPECT_TRUE (results[0].succeeded()) << reasonText (results[0]);
    EXPECT_FALSE (results[1].attempted);
    EXPECT_TRUE (results[2].succeeded()) << reasonText (results[2]);
    EXPECT_TRUE (session.installFinished);
    EXPECT_EQ (session.checkedStatus (0).state, FormatStatus::installed);
    EXPECT_EQ (session.checkedStatus (2).state, FormatStatus::installed);
}

TEST_F (BackgroundRunTest, AStopWhileWaitingForAnotherRunLeavesEveryFormatAsItWas)
{
    // This test plays the other run: it holds the run lock of the folders' place (the home folder).
    Staging::HeldLock otherRun;
    // Taken before the run starts, so the run has to wait. Nothing in the test lets go of it, so
    // the run can end only through the stop. Declared before run, it is also destroyed after it.
    ASSERT_EQ (otherRun.acquire ((home.getFullPathName() + "/" + Staging::runLockName).toStdString(), true, false), 0);

    InstallerSession session (home);
    session.formatSelected = { true, true, true };
    BackgroundRun run (session.runJobs(), false);

    // The stop must come during the wait: asked for earlier, it could end the run before it ever
    // reached the lock.
    ASSERT_TRUE (waitFor (run, [] (const RunTracker::Snapshot& now) { return now.anyWaiting(); }));
    EXPECT_FALSE (run.hasEnded());
    EXPECT_EQ (ScreenTexts::runningHeadline (run.progress()), "WAITING");

    run.askToStop();
    ASSERT_TRUE (ended (run));

    for (size_t i = 0; i < (size_t) numFormats; ++i)
    {
        SCOPED_TRACE (formatTable[i].name);
        // ECANCELED tells a stopped format from a failed one, and the missing bundle shows that
        // nothing was installed before the stop.
        EXPECT_EQ (run.results()[i].errnoValue, ECANCELED);
        EXPECT_FALSE (session.bundleOf ((int) i).exists());
    }
}
