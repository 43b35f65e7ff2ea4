// Runs on a thread of their own, and the progress they report.
#include "RunTracker.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace
{
// Job i stands for format i. A list shorter than the format table leaves the remaining formats
// unchosen, and extra jobs are ignored.
std::array<bool, numFormats> chosenIn (const std::vector<InstallJob>& jobs)
{
    std::array<bool, numFormats> chosen{};

    for (size_t i = 0; i < chosen.size() && i < jobs.size(); ++i)
        chosen[i] = jobs[i].selected;

    return chosen;
}
} // namespace

bool RunTracker::Snapshot::anyWaiting() const
{
    return std::find (steps.begin(), steps.end(), Step::waiting) != steps.end();
}

// While a format waits, secondsWaited makes snapshots differ once a second; otherwise it stays 0,
// and only a real change of step or stop request makes them unequal.
bool RunTracker::Snapshot::operator== (const Snapshot& other) const
{
    return steps == other.steps && uninstall == other.uninstall && stopAsked == other.stopAsked
           && secondsWaited == other.secondsWaited;
}

RunTracker::RunTracker (const std::array<bool, numFormats>& chosen, bool uninstall, Clock::time_point start)
    : started (start)
{
    for (size_t i = 0; i < chosen.size(); ++i)
        state.steps[i] = chosen[i] ? Step::starting : Step::notInRun;

    state.uninstall = uninstall;
}

void RunTracker::waitingForOtherRun()
{
    const std::lock_guard<std::mutex> guard (lock);
    // Only formats still at starting change, so one already unpacking or done keeps its step.
    std::replace (state.steps.begin(), state.steps.end(), Step::starting, Step::waiting);
}

void RunTracker::foldersHeld()
{
    const std::lock_guard<std::mutex> guard (lock);
    std::replace (state.steps.begin(), state.steps.end(), Step::waiting, Step::starting);
}

void RunTracker::stepTaken (int format, RunStep step)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (! juce::isPositiveAndBelow (format, numFormats))
        return;

    auto& current = state.steps[(size_t) format];

    // A format outside the run never gains a step, and done is final: a late report cannot reopen
    // it.
    if (current == Step::notInRun || current == Step::done)
        return;

    current = step == RunStep::unpacking ? Step::unpacking : step == RunStep::syncing ? Step::syncing : Step::removing;
}

void RunTracker::formatDone (int format)
{
    const std::lock_guard<std::mutex> guard (lock);

    // A format may reach done straight from starting or waiting, when it ends without reporting a
    // step.
    if (juce::isPositiveAndBelow (format, numFormats) && state.steps[(size_t) format] != Step::notInRun)
        state.steps[(size_t) format] = Step::done;
}

void RunTracker::askToStop()
{
    // The run polls the atomic without taking the lock; the copy in state is what snapshots show.
    stopping = true;
    const std::lock_guard<std::mutex> guard (lock);
    state.stopAsked = true;
}

bool RunTracker::stopAsked() const { return stopping.load(); }

RunTracker::Snapshot RunTracker::snapshot (Clock::time_point now) const
{
    const std::lock_guard<std::mutex> guard (lock);
    auto copy = state;

    // The seconds go into the copy alone, counted from the start of the run and not of the wait:
    // 12.9 s after the start gives 12.
    if (copy.anyWaiting())
        copy.secondsWaited = (int) std::chrono::duration_cast<std::chrono::seconds> (now - started).count();

    return copy;
}

RunOptions RunTracker::options()
{
    // The callbacks hold a pointer to this tracker, so it must outlive every use of the options.
    RunOptions options;
    options.onLongWait = [this] { waitingForOtherRun(); };
    options.onLocksHeld = [this] { foldersHeld(); };
    options.onStep = [this] (int format, RunStep step) { stepTaken (format, step); };
    options.formatDone = [this] (int format) { formatDone (format); };
    options.shouldStop = [this] { return stopAsked(); };
    return options;
}

//==============================================================================
BackgroundRun::BackgroundRun (std::vector<InstallJob> jobsToRun, bool uninstallBundles)
    : jobs (std::move (jobsToRun))
    , uninstall (uninstallBundles)
    , tracker (chosenIn (jobs), uninstallBundles)
{
    try
    {
        // The worker is the last member declared, so all that work() touches is already built when
        // the thread starts.
        worker = std::thread ([this] { work(); });
    }
    catch (const std::system_error&)
    {
        // Here the constructor returns with the run ended and no thread to join, which results()
        // and the destructor allow for.
        work();
    }
}

BackgroundRun::~BackgroundRun()
{
    // Asking first shortens the join to the formats under way. The join itself is required:
    // destroying a joinable std::thread ends the program.
    tracker.askToStop();

    if (worker.joinable())
        worker.join();
}

void BackgroundRun::work()
{
    // Nothing may escape a thread; a run that could not go on says so for each of its formats.
    try
    {
        auto options = tracker.options();
        options.onCleanupNotes = [this] (const std::vector<CleanupNote>& met) { notes = met; };
        outcome = InstallEngine::run (jobs, uninstall, options);
    }
    catch (const std::bad_alloc&)
    {
        // One entry per job keeps results in the jobs' order; unselected jobs keep a default
        // result.
        outcome.assign (jobs.size(), {});

        for (size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].selected)
                outcome[i] = failedWith (InstallError::outOfMemory);
    }

    // Set after outcome and notes are written, so hasEnded() never reports true before them.
    ended = true;
}

const std::vector<FormatResult>& BackgroundRun::results()
{
    // Neither outcome nor notes has a lock: the join is what makes them readable here. A second
    // call finds nothing to join and returns the same results.
    if (worker.joinable())
        worker.join();

    return outcome;
}
