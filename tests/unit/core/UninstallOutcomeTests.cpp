// What an uninstall says it did is what it found once it held the folder: another run may add or take the
// bundle while this one waits its turn.
#include "CaseName.h"
#include "InstallEngine.h"
#include "TestHome.h"

namespace
{
struct RaceCase
{
    const char* what;
    bool thereAtFirst;      // the bundle when the uninstall was asked for
    bool thereWhenLockHeld; // the bundle once the run holds the folder
};

class UninstallOutcomeTest : public TemporaryHome, public ::testing::WithParamInterface<RaceCase>
{
};
} // namespace

TEST_P (UninstallOutcomeTest, NothingFoundOnlyWhenTheRunFoundNothing)
{
    const auto& scene = GetParam();
    const auto installFolder = home.getChildFile ("lv2");
    const auto bundle = installFolder.getChildFile ("Quillon.lv2");

    // Written directly: the racing run's work, done while this run holds the folder's lock.
    const auto setBundle = [&] (bool there)
    {
        if (there)
            ASSERT_TRUE (bundle.createDirectory() && bundle.getChildFile ("manifest.ttl").replaceWithText ("@"));
        else
            ASSERT_TRUE (bundle.deleteRecursively());
    };

    ASSERT_TRUE (installFolder.createDirectory());

    if (scene.thereAtFirst)
        setBundle (true);

    // The racing run plays its part while this one is about to start on the folder.
    RunOptions options;
    options.onLocksHeld = [&]
    {
        if (scene.thereAtFirst != scene.thereWhenLockHeld)
            setBundle (scene.thereWhenLockHeld);
    };

    const auto results = InstallEngine::run ({ { true, installFolder, "Quillon.lv2", nullptr, 0 } }, true, options);

    ASSERT_TRUE (results[0].succeeded()) << reasonText (results[0]);
    EXPECT_EQ (results[0].foundNothing, ! scene.thereWhenLockHeld);
    EXPECT_FALSE (bundle.exists());
}

INSTANTIATE_TEST_SUITE_P (Races,
                          UninstallOutcomeTest,
                          ::testing::Values (RaceCase{ "installed before", true, true },
                                             RaceCase{ "never installed", false, false },
                                             RaceCase{ "installed while waiting", false, true },
                                             RaceCase{ "removed while waiting", true, false }),
                          CaseName());
