// A run of the install engine on a thread of its own, and what each of its formats is doing meanwhile: the
// thread that starts it stays free to draw, reads the progress when it likes and takes the results once
// the run has ended. The run works on its own copy of the jobs and never touches an install session.
#pragma once

#include "Formats.h"
#include "InstallEngine.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// What each format of a run is doing, told from the run's threads and read from any other.
class RunTracker final
{
public:
    enum class Step
    {
        notInRun,
        starting,  // chosen, and nothing under way for it yet
        waiting,   // another run holds the folders
        unpacking, // the new bundle is being written
        syncing,   // the new bundle is being written through to the disk
        removing,  // the old bundle is going
        done       // its part has ended (its result tells how)
    };

    struct Snapshot
    {
        std::array<Step, numFormats> steps{};
        bool uninstall = false;
        bool stopAsked = false;
        int secondsWaited = 0; // whole seconds since the run began, while a format waits for another run

        bool anyWaiting() const;
        bool operator== (const Snapshot& other) const;
        bool operator!= (const Snapshot& other) const { return ! (*this == other); }
    };

    using Clock = std::chrono::steady_clock;

    RunTracker (const std::array<bool, numFormats>& chosen, bool uninstall, Clock::time_point start = Clock::now());

    // From the run's threads.
    void waitingForOtherRun();
    void foldersHeld();
    void stepTaken (int format, RunStep step);
    void formatDone (int format);

    // From the owner: no format starts after this; those under way finish.
    void askToStop();
    bool stopAsked() const;

    Snapshot snapshot (Clock::time_point now = Clock::now()) const;

    // Engine options that report to this tracker and stop the run when asked.
    RunOptions options();

private:
    mutable std::mutex lock;
    Snapshot state;
    const Clock::time_point started;
    std::atomic<bool> stopping{ false };
};

// One run of the engine on its own thread.
class BackgroundRun final
{
public:
    // Starts the run at once (or, when no thread can be had, runs it here before returning).
    BackgroundRun (std::vector<InstallJob> jobs, bool uninstall);

    // Asks the run to stop after the formats under way, and waits for it.
    ~BackgroundRun();

    bool isUninstall() const { return uninstall; }
    bool hasEnded() const { return ended.load(); }
    void askToStop() { tracker.askToStop(); }
    RunTracker::Snapshot progress() const { return tracker.snapshot(); }

    // Waits for the run to end, then gives its results in the jobs' order.
    const std::vector<FormatResult>& results();

    // After results(): what the run's clean-up put right or could not remove.
    const std::vector<CleanupNote>& cleanupNotes() const { return notes; }

private:
    void work();

    const std::vector<InstallJob> jobs;
    const bool uninstall;
    RunTracker tracker;
    std::vector<FormatResult> outcome;
    std::vector<CleanupNote> notes;
    std::atomic<bool> ended{ false };
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (BackgroundRun)
};
