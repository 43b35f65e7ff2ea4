// The install folders' watcher: changes that a window must hear of, and quiet when nothing changed.
#include "FolderWatcher.h"
#include "TestHome.h"

using FolderWatcherTest = TemporaryHome;

TEST_F (FolderWatcherTest, HearsBundlesComeAndGoAndFoldersAppear)
{
    const auto vst3 = home.getChildFile (".vst3");
    const auto clap = home.getChildFile ("later/.clap"); // its parent does not exist yet either
    ASSERT_TRUE (vst3.createDirectory());

    FolderWatcher watcher;
    ASSERT_GE (watcher.descriptor(), 0);
    watcher.watch ({ vst3, clap, juce::File() });
    EXPECT_FALSE (watcher.takeChanges()) << "nothing happened yet";

    // A bundle renamed into place, as the engine publishes it, then removed.
    ASSERT_TRUE (home.getChildFile ("staged.vst3").createDirectory());
    ASSERT_TRUE (home.getChildFile ("staged.vst3").moveFileTo (vst3.getChildFile ("Quillon.vst3")));
    EXPECT_TRUE (watcher.takeChanges());
    EXPECT_FALSE (watcher.takeChanges()) << "events are taken once";

    ASSERT_TRUE (vst3.getChildFile ("Quillon.vst3").deleteRecursively());
    EXPECT_TRUE (watcher.takeChanges());

    // The install folder itself removed and made again, as a user or another run may do.
    ASSERT_TRUE (vst3.deleteRecursively());
    EXPECT_TRUE (watcher.takeChanges());
    ASSERT_TRUE (vst3.createDirectory());
    EXPECT_TRUE (watcher.takeChanges()) << "the parent is watched too";

    // A folder that appears is watched from the next watch() on.
    ASSERT_TRUE (clap.createDirectory());
    watcher.watch ({ vst3, clap });
    watcher.takeChanges();
    ASSERT_TRUE (clap.getChildFile ("Quillon.clap").create());
    EXPECT_TRUE (watcher.takeChanges());

    // A one-file bundle changed in place, and a bundle folder touched after a change deep inside it.
    ASSERT_TRUE (clap.getChildFile ("Quillon.clap").replaceWithText ("changed"));
    EXPECT_TRUE (watcher.takeChanges());
    ASSERT_TRUE (vst3.getChildFile ("Quillon.vst3/Contents").createDirectory());
    watcher.takeChanges();
    ASSERT_TRUE (vst3.getChildFile ("Quillon.vst3/Contents/info.txt").replaceWithText ("deep"));
    EXPECT_FALSE (watcher.takeChanges()) << "a write deep inside a bundle is not seen by the folder";
    ASSERT_TRUE (vst3.getChildFile ("Quillon.vst3").setLastModificationTime (juce::Time::getCurrentTime()));
    EXPECT_TRUE (watcher.takeChanges());
}

TEST_F (FolderWatcherTest, WatchingAgainDropsTheOldFolders)
{
    const auto first = home.getChildFile ("a/.lv2");
    const auto second = home.getChildFile ("b/.lv2");
    ASSERT_TRUE (first.createDirectory());
    ASSERT_TRUE (second.createDirectory());

    FolderWatcher watcher;
    watcher.watch ({ first });
    watcher.watch ({ second });

    ASSERT_TRUE (first.getChildFile ("Quillon.lv2").createDirectory());
    EXPECT_FALSE (watcher.takeChanges()) << "a folder no longer configured is not heard";

    ASSERT_TRUE (second.getChildFile ("Quillon.lv2").createDirectory());
    EXPECT_TRUE (watcher.takeChanges());
}
