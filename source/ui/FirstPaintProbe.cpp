// Start-up benchmark hook: writes the end time of the first paint for bench/startup_bench.py.
#include "FirstPaintProbe.h"

#include <JuceHeader.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

void reportFirstPaintIfRequested()
{
    // Painting happens on the message thread only, so a plain flag is enough.
    static bool firstCall = true;

    if (! firstCall)
        return;

    firstCall = false;

    const char* path = std::getenv ("VL_BENCH_FIRST_PAINT_FILE");

    if (path == nullptr || *path == 0)
        return;

    auto now = timespec();
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    const auto nanoseconds = (long long) now.tv_sec * 1000000000LL + (long long) now.tv_nsec;

    if (auto* file = std::fopen (path, "w"))
    {
        std::fprintf (file, "%lld\n", nanoseconds);
        std::fclose (file);
    }

    // Quitting from inside paint would cut the frame short; the queue runs this after the blit.
    juce::MessageManager::callAsync (
        []
        {
            if (juce::JUCEApplicationBase::getInstance() != nullptr)
                juce::JUCEApplicationBase::quit();
        });
}
