// Progress of a command-line run on a terminal: silent for the first second, then which formats are still
// being worked on and each one as it finishes.
#pragma once

#include "Formats.h"

#include <juce_core/juce_core.h>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

class RunProgress final
{
public:
    // verb: "Installing" or "Uninstalling"; chosen: the formats of the run, in format order. Nothing is shown
    // for a run that ends within the quiet period.
    RunProgress (std::ostream& stream,
                 const juce::String& verb,
                 const std::array<bool, numFormats>& chosen,
                 std::chrono::milliseconds quietPeriod = std::chrono::seconds (1));
    ~RunProgress();

    // Called from any thread when a format's part of the run has ended.
    void formatDone (int format);

    // Only a person watching a terminal wants progress; a pipe or a log file gets the results alone.
    static bool wantedOnStandardError();

private:
    void watch();

    std::ostream& stream;
    const juce::String verb;
    const std::chrono::milliseconds quietPeriod;
    std::array<bool, numFormats> pending;
    bool shown = false, stopping = false;
    juce::uint32 startTime;
    std::mutex lock;
    std::condition_variable changed;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (RunProgress)
};
