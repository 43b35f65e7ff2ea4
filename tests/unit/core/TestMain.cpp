// Entry point of the window-free unit tests: engine, core and command line, with nothing of JUCE's GUI.
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
