// Progress of command-line runs: the engine reports each format as it ends, and the terminal hears of a run
// only once it has outlasted the quiet period.
#include "InstallEngine.h"
#include "RunProgress.h"
#include "TestHome.h"

#include <mutex>
#include <sstream>

TEST (RunProgress, ARunEndingWithinTheQuietPeriodShowsNothing)
{
    std::ostringstream stream;
    {
        RunProgress progress (stream, "Installing", { true, false, true }, std::chrono::seconds (10));
        progress.formatDone (0);
        progress.formatDone (2);
    }
    EXPECT_EQ (stream.str(), "");
}

TEST (RunProgress, ALongerRunNamesTheFormatsStillWorkingThenEachAsItEnds)
{
    std::ostringstream stream;
    {
        RunProgress progress (stream, "Uninstalling", { true, false, true }, std::chrono::milliseconds (20));
        juce::Thread::sleep (300);
        progress.formatDone (2);
        progress.formatDone (1); // not part of the run: ignored
        progress.formatDone (0);
        progress.formatDone (0); // reported once
    }
    const auto lines = juce::StringArray::fromLines (juce::String (stream.str()).trimEnd());
    ASSERT_EQ (lines.size(), 3) << stream.str();
    EXPECT_EQ (lines[0], "Uninstalling VST3, LV2 ...");
    EXPECT_TRUE (lines[1].startsWith ("  LV2 done after ")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("  VST3 done after ")) << lines[2];
}

class EngineProgress : public TemporaryHome
{
};

TEST_F (EngineProgress, TheRunReportsEachAttemptedFormatOnceItHasEnded)
{
    std::vector<InstallJob> jobs (3);

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        jobs[i].selected = i != 1;
        jobs[i].installFolder = home.getChildFile ("plugins");
        jobs[i].bundleName = "Quillon" + juce::String (i);
    }

    jobs[2].installFolder = juce::File(); // a failure is reported as ended too

    std::mutex lock;
    std::vector<int> ended;
    RunOptions options;
    options.formatDone = [&] (int format)
    {
        const std::lock_guard<std::mutex> guard (lock);
        ended.push_back (format);
    };
    const auto results = InstallEngine::run (jobs, true, options);

    std::sort (ended.begin(), ended.end());
    EXPECT_EQ (ended, (std::vector<int>{ 0, 2 }));
    EXPECT_TRUE (results[0].succeeded());
    EXPECT_FALSE (results[2].succeeded());
}
