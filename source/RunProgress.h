// Progress of a command-line run on a terminal: silent for the first second, then which formats are still
// being worked on and each one as it finishes.
#pragma once

#include <JuceHeader.h>
#include <array>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

class RunProgress final
{
public:
    // verb: "Installing" or "Uninstalling"; chosen: the formats of the run, in format order.
    RunProgress (std::ostream& stream, const juce::String& verb, const std::array<bool, 3>& chosen);
    ~RunProgress();

    // Called from any thread when a format's part of the run has ended.
    void formatDone (int format);

    // Only a person watching a terminal wants progress; a pipe or a log file gets the results alone.
    static bool wantedOnStandardError();

private:
    void watch();

    std::ostream& stream;
    const juce::String verb;
    std::array<bool, 3> pending;
    bool shown = false, stopping = false;
    juce::uint32 startTime;
    std::mutex lock;
    std::condition_variable changed;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (RunProgress)
};
