// Progress lines for long command-line runs.
#include "RunProgress.h"
#include "Formats.h"

#include <unistd.h>

namespace
{
bool anyPending (const std::array<bool, numFormats>& pending)
{
    return std::find (pending.begin(), pending.end(), true) != pending.end();
}
} // namespace

// The watcher thread starts inside the initializer list and runs watch() at once. It is the last
// member declared in the class, so the lock, the condition and the flags it uses already exist by
// then.
RunProgress::RunProgress (std::ostream& streamToUse,
                          const juce::String& verbToUse,
                          const std::array<bool, numFormats>& chosen,
                          std::chrono::milliseconds quietPeriodToUse)
    : stream (streamToUse)
    , verb (verbToUse)
    , quietPeriod (quietPeriodToUse)
    , pending (chosen)
    , startTime (juce::Time::getMillisecondCounter())
    , watcher ([this] { watch(); })
{
}

RunProgress::~RunProgress()
{
    {
        // Set under the lock, so that the watcher cannot miss it between testing its condition and
        // going to sleep.
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();
    watcher.join();
}

bool RunProgress::wantedOnStandardError() { return isatty (STDERR_FILENO) == 1; }

void RunProgress::formatDone (int format)
{
    const std::lock_guard<std::mutex> guard (lock);

    // A format out of range, not chosen or already done is ignored, so a repeated call prints
    // nothing.
    if (! juce::isPositiveAndBelow (format, numFormats) || ! pending[(size_t) format])
        return;

    pending[(size_t) format] = false;

    if (shown)
    {
        // Unsigned subtraction stays right when the millisecond counter wraps past zero.
        const auto seconds = (double) (juce::Time::getMillisecondCounter() - startTime) / 1000.0;
        stream << "  " << formatTable[(size_t) format].name << " done after " << juce::String (seconds, 1) << " s"
               << std::endl;
    }

    changed.notify_all();
}

void RunProgress::watch()
{
    std::unique_lock<std::mutex> guard (lock);

    // True means stopping or nothing left to do, so nothing is printed. False means the quiet
    // period ran out with formats pending; the lock is held again here, so formatDone() cannot
    // change the flags while the names are gathered.
    if (changed.wait_for (guard, quietPeriod, [this] { return stopping || ! anyPending (pending); }))
        return;

    juce::StringArray names;

    for (int i = 0; i < numFormats; ++i)
        if (pending[(size_t) i])
            names.add (formatTable[(size_t) i].name);

    stream << verb << " " << names.joinIntoString (", ") << " ..." << std::endl;
    shown = true;
}
