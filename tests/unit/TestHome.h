// A temporary home folder for a test: HOME points at it while the fixture lives, then it is removed.
#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class TemporaryHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        // mkdtemp, not a free name then a mkdir: tests run in parallel processes, some as another user.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vl-test-home.XXXXXX")
                           .getFullPathName()
                           .toStdString();
        ASSERT_NE (mkdtemp (pattern.data()), nullptr);
        home = juce::File (pattern);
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

// A temporary home with the folder the engine tests install VST3 into, and the bundle's place in it.
class PluginFolderHome : public TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        plugins = home.getChildFile ("plugins");
        vst3Folder = plugins.getChildFile ("vst3");
        bundle = vst3Folder.getChildFile ("Quillon.vst3");
    }

public:
    juce::File plugins, vst3Folder, bundle;
};
