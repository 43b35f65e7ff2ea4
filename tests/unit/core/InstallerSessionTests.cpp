// The install session without a window: settings at start, a run over a chosen subset, status, and a new
// install folder stored.
#include "InstallerSession.h"
#include "Paths.h"
#include "SettingsFile.h"
#include "TestHome.h"

#include <pwd.h>

using InstallerSessionTest = TemporaryHome;

namespace
{
// Drives InstallerSession and the helpers around it without any window, against a home folder made
// for each session test. A session is created for a home, optionally reads its settings file, is
// told which formats are selected, and then runs; the tests check both the state it keeps and the
// files on disk. The helper below builds the selection for a single format. The last two tests
// need no session: one checks the format table against the embedded files, the other the rule
// about whose home may be used.
std::array<bool, numFormats> only (int format)
{
    std::array<bool, numFormats> selection{};
    selection[(size_t) format] = true;
    return selection;
}
} // namespace

TEST_F (InstallerSessionTest, TakesItsFoldersFromTheGivenHomeAndTheSettingsFile)
{
    const auto other = home.getChildFile ("other-home");
    // The folder does not exist yet, and creating a session for it must not need it.
    InstallerSession session (other);

    EXPECT_EQ (session.settingsFile(), other.getChildFile ("Music/Veltrona/PluginManagerSettings.txt"));
    EXPECT_EQ (session.installFolders[CLAP], other.getChildFile (".clap"));
    EXPECT_EQ (session.product.bundleName (LV2), "Quillon.lv2");

    // Without the settings folder nothing is written; with it the defaults are, and a written file is read.
    session.readOrCreateSettings();
    EXPECT_FALSE (other.getChildFile ("Music").exists());

    // Creating this folder by hand is what allows the next call to write the defaults.
    ASSERT_TRUE (session.settingsFolder.createDirectory());
    session.readOrCreateSettings();
    ASSERT_TRUE (session.settingsFile().existsAsFile());

    SettingsFile::writeSetting (session.settingsFile(), "LV2_Path", "");
    SettingsFile::writeSetting (session.settingsFile(), "VST3_Path", home.getChildFile ("plugins").getFullPathName());
    // A fresh session starts from its defaults, so the changed folders checked below can only have
    // come from the file.
    InstallerSession reread (other);
    reread.readOrCreateSettings();
    EXPECT_EQ (reread.installFolders[VST3], home.getChildFile ("plugins"));
    // This setting was not rewritten above, so the default written earlier has to come back from
    // the file unchanged.
    EXPECT_EQ (reread.installFolders[CLAP], other.getChildFile (".clap"));
    EXPECT_FALSE (reread.isConfigured (LV2));
    EXPECT_TRUE (reread.isConfigured (VST3));
}

TEST_F (InstallerSessionTest, InstallsAndUninstallsAChosenSubset)
{
    InstallerSession session (home);
    session.formatSelected = only (LV2);

    const auto& installed = session.run (false);

    EXPECT_TRUE (installed[LV2].succeeded()) << reasonText (installed[LV2]);
    EXPECT_FALSE (installed[VST3].attempted);
    EXPECT_FALSE (installed[CLAP].attempted);
    EXPECT_TRUE (home.getChildFile (".lv2/Quillon.lv2/manifest.ttl").existsAsFile());
    // A format that was not selected must not even have its install folder created.
    EXPECT_FALSE (home.getChildFile (".vst3").exists());
    EXPECT_EQ (session.status (LV2).state, FormatStatus::installed);
    EXPECT_EQ (session.status (VST3).state, FormatStatus::notInstalled);
    EXPECT_TRUE (session.installFinished);
    EXPECT_FALSE (session.runWasUninstall);
    // A finished run clears the selection, so a second run needs a new one; here
    // selectInstalledFormats supplies it from what is on disk.
    EXPECT_EQ (session.formatSelected, (std::array<bool, numFormats>{}));

    session.selectInstalledFormats();
    EXPECT_EQ (session.formatSelected, only (LV2));

    const auto& removed = session.run (true);
    EXPECT_TRUE (removed[LV2].succeeded()) << reasonText (removed[LV2]);
    EXPECT_TRUE (session.runWasUninstall);
    EXPECT_TRUE (session.runSucceeded());
    EXPECT_FALSE (home.getChildFile (".lv2/Quillon.lv2").exists());
    EXPECT_EQ (session.status (LV2).state, FormatStatus::notInstalled);
}

TEST_F (InstallerSessionTest, AFailingFormatLeavesTheOthersDone)
{
    InstallerSession session (home);
    // A plain file at the default VST3 location makes that format fail, while the line below
    // leaves CLAP without a folder. LV2 is the only one that can succeed.
    writeFile (".vst3", "a file where the folder should be");
    session.installFolders[CLAP] = juce::File();
    session.formatSelected.fill (true);

    const auto& results = session.run (false);

    EXPECT_EQ (reasonText (results[VST3]), "install folder is a file");
    EXPECT_EQ (results[CLAP].error, InstallError::notConfigured);
    EXPECT_TRUE (results[LV2].succeeded()) << reasonText (results[LV2]);
    // One format went through, but the run as a whole counts as successful only if none of the
    // selected ones failed.
    EXPECT_FALSE (session.runSucceeded());
    EXPECT_EQ (session.status (LV2).state, FormatStatus::installed);
}

TEST (FormatTable, EveryFormatsFilesAreEmbeddedAndItsNamesFindIt)
{
    for (int i = 0; i < numFormats; ++i)
    {
        const auto& format = formatTable[(size_t) i];
        SCOPED_TRACE (format.name);

        for (const auto* file : { format.archiveFile, format.iconFile })
        {
            const auto embedded = embeddedFile (file);
            EXPECT_NE (embedded.data, nullptr) << file;
            EXPECT_GT (embedded.size, 0u) << file;
        }

        // Both lookups must return the format's position in the table, since that number is also
        // used as the index for folders, selections and results.
        EXPECT_EQ (formatWithName (format.name), i);
        EXPECT_EQ (formatWithSettingsKey (format.settingsKey), i);
        // This needs at least one capital letter in each name; a name already in lower case would
        // find itself here and fail.
        EXPECT_EQ (formatWithName (juce::String (format.name).toLowerCase()), -1) << "names match exactly";
    }

    // An unknown file name is answered with a null pointer, so callers can test for it.
    EXPECT_EQ (embeddedFile ("aax.zip").data, nullptr);
}

// Root with another user's HOME (sudo without -H) is refused: what it made there would lock the user out.
TEST (ForeignHome, OnlyRootWithSomeoneElsesHomeIsRefused)
{
    const juce::File alice ("/home/alice");
    // An account looked up by name, because its number can differ between systems.
    const auto* nobody = getpwnam ("nobody");
    ASSERT_NE (nobody, nullptr);

    // The second argument is the owner of the home and the third the user running the program. An
    // owner with an account is named in the message.
    EXPECT_EQ (foreignHomeProblem (alice, nobody->pw_uid, 0),
               "HOME (/home/alice) belongs to nobody: run as nobody, or use sudo -H to install for root");
    // A number that should have no account, so the message has to fall back to "user" and the
    // number.
    EXPECT_EQ (foreignHomeProblem (alice, 4242424, 0),
               "HOME (/home/alice) belongs to user 4242424: run as user 4242424, or use sudo -H to install for root");
    EXPECT_EQ (foreignHomeProblem (alice, 0, 0), "");
    EXPECT_EQ (foreignHomeProblem (alice, nobody->pw_uid, nobody->pw_uid), "");
    // The reverse case, an ordinary user with a home owned by root, is let through: only root is
    // stopped.
    EXPECT_EQ (foreignHomeProblem (alice, 0, nobody->pw_uid), "");
}
