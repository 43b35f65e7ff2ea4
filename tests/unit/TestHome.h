// A temporary home folder for a test: HOME points at it while the fixture lives, then it is removed.
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>

class TemporaryHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("vl-test-home", "", false);
        ASSERT_TRUE (home.createDirectory().wasOk());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // Writes a file below the home folder, creating its parents.
    juce::File writeFile (const juce::String& relativePath, const juce::String& text)
    {
        auto file = home.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    juce::File home;
    juce::String previousHome;
};
