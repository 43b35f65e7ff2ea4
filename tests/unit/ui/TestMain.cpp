// Entry point of the window unit tests: JUCE's message manager and GUI subsystems live for the whole run, and
// every test starts with the installer's look-and-feel as the default, as everything does in the program.
#include "LookAndFeel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class DefaultLookAndFeel final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

private:
    CustomLookAndFeel lookAndFeel;
};
} // namespace

int main (int argc, char** argv)
{
    // Everything is rendered off-screen. Without a display of our own, JUCE would otherwise try ":0", which
    // may be an end-to-end test's X server that goes away mid-run.
    ::setenv ("DISPLAY", ":3999", 0);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    auto* listener = new DefaultLookAndFeel(); // owned by googletest
    ::testing::UnitTest::GetInstance()->listeners().Append (listener);

    const auto result = RUN_ALL_TESTS();
    delete ::testing::UnitTest::GetInstance()->listeners().Release (listener);
    return result;
}
