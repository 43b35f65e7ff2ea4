// The main screen's words, without a window: hover help, the installer's name and version from the build's
// project info, and the lines that report a run.
#include "ProjectInfo.h"
#include "ScreenTexts.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// Calls the text functions directly and compares whole strings, so any change of wording fails
// here. The help for a format and the lines of a run take the version to install as an argument,
// fixed at 2.3.0, and do not depend on the build. The maker's name and the caption are cut from
// the build's own strings, so the last test first pins those strings.
TEST (ScreenTexts, FormatHelpSaysWhatInstallingWillDo)
{
    auto status = [] (FormatStatus::State state, const juce::String& version) {
        return FormatStatus{ state, version };
    };

    // Versions compare number by number: 2.10.0 counts as newer than 2.3.0, though as plain text
    // it would sort before it. An empty version means none is known, so the text names only the
    // version to install.
    const std::vector<std::pair<FormatStatus, juce::String>> cases{
        { status (FormatStatus::notInstalled, {}), "Select to install VST3" },
        { status (FormatStatus::needsUpdate, "2.2.9"), "Select to update VST3 from v2.2.9 to 2.3.0" },
        { status (FormatStatus::installed, "2.3.0"), "Select to reinstall VST3 2.3.0" },
        { status (FormatStatus::installed, "2.10.0"),
          "Select to downgrade VST3: replaces the newer v2.10.0 with 2.3.0" },
        { status (FormatStatus::installed, "3.0.0"), "Select to downgrade VST3: replaces the newer v3.0.0 with 2.3.0" },
        { status (FormatStatus::installed, {}), "Select to replace the installed VST3 with 2.3.0" },
        { status (FormatStatus::modified, {}),
          "VST3 was modified since it was installed: select and install to repair it" },
        { status (FormatStatus::modified, "2.3.0"),
          "VST3 was modified since it was installed: select and install to repair it" },
        // A changed bundle that claims a newer version is still replaced by the older one carried.
        { status (FormatStatus::modified, "2.10.0"),
          "Select to downgrade VST3: replaces the newer v2.10.0 with 2.3.0" },
    };

    for (const auto& [formatStatus, text] : cases)
        EXPECT_EQ (ScreenTexts::formatHelp ("VST3", formatStatus, "2.3.0"), text) << formatStatus.installedVersion;
}

TEST (ScreenTexts, RunResultLinesNameEveryAttemptedFormatInTableOrder)
{
    // Slots stand for VST3, CLAP and LV2 in that order. The empty third result is a format the run
    // did not attempt, so three slots give two lines.
    const std::array<FormatResult, numFormats> results{ { failedWith (InstallError::folderIsFile), succeeded(), {} } };
    EXPECT_EQ (ScreenTexts::runResultLines (results, false, "2.3.0"),
               juce::StringArray ({ "VST3: install folder is a file", "CLAP: installed 2.3.0" }));
    // The flag turns the same results into those of an uninstall: only the success line changes,
    // while a failure reads alike in both.
    EXPECT_EQ (ScreenTexts::runResultLines (results, true, "2.3.0"),
               juce::StringArray ({ "VST3: install folder is a file", "CLAP: removed" }));

    // With the gap in the middle, the third slot must still be called LV2: names follow the slot,
    // not the count of lines so far.
    const std::array<FormatResult, numFormats> allWent{ { succeeded(), {}, succeeded() } };
    EXPECT_EQ (ScreenTexts::runResultLines (allWent, true, "2.3.0"),
               juce::StringArray ({ "VST3: removed", "LV2: removed" }));

    EXPECT_EQ (ScreenTexts::confirmUninstallHelp ({ "VST3", "CLAP" }),
               "Click again to remove VST3, CLAP. Anything else cancels");
    EXPECT_EQ (ScreenTexts::confirmUninstallHelp ({}),
               "Click again to remove nothing (no format is selected). Anything else cancels");

    // The headline names the run's kind, whatever the outcome.
    EXPECT_EQ (ScreenTexts::runHeadline (true, false), "INSTALLED");
    // The first argument is success, the second whether the run was an uninstall.
    EXPECT_EQ (ScreenTexts::runHeadline (true, true), "UNINSTALLED");
    EXPECT_EQ (ScreenTexts::runHeadline (false, false), "INSTALL FAILED");
    EXPECT_EQ (ScreenTexts::runHeadline (false, true), "UNINSTALL FAILED");
}

TEST (ScreenTexts, TheMakerAndTheInstallerComeFromTheProjectInfo)
{
    const juce::String company (ProjectInfo::companyName);
    const juce::String displayName (ProjectInfo::displayName);

    // The build's "Veltrona, Inc." and "Veltrona Plugin Manager".
    ASSERT_EQ (company, "Veltrona, Inc.");
    // Fatal, because the literals expected below hold only for these two strings.
    ASSERT_EQ (displayName, "Veltrona Plugin Manager");
    // The maker is the company without ", Inc."; the caption is the display name without the
    // maker, in capitals.
    EXPECT_EQ (ScreenTexts::makerName(), "Veltrona");
    EXPECT_EQ (ScreenTexts::installerCaption(), "PLUGIN MANAGER");
    EXPECT_EQ (ScreenTexts::installerVersion(), "v" + juce::String (ProjectInfo::versionString));

    EXPECT_EQ (ScreenTexts::extraHelp ("WEBSITE"),
               "Click to open product page on the " + ScreenTexts::makerName() + " website");
    EXPECT_EQ (ScreenTexts::extraHelp ("EULA"), "Click to read End-User License Agreement");
    // A name without help of its own gives an empty string.
    EXPECT_EQ (ScreenTexts::extraHelp ("INSTALL"), "");
    EXPECT_EQ (ScreenTexts::extraHelp ("eula"), "") << "names match exactly";
}
