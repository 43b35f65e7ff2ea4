// Hostile settings files, folder paths and home folders: each is answered at once, the input stays as it was,
// and nothing is written where the user did not point.
#include "FormatStatus.h"
#include "Formats.h"
#include "InstallEngine.h"
#include "Paths.h"
#include "SettingsFile.h"
#include "TestHome.h"

#include <BinaryData.h>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Every entry below a folder, links not followed: its type and, for files and links, what they hold.
std::map<std::string, std::string> snapshot (const fs::path& root)
{
    // Keyed by the path relative to root, so comparing two snapshots shows an entry that was
    // added, removed, retyped or rewritten.
    std::map<std::string, std::string> entries;

    for (auto it = fs::recursive_directory_iterator (root); it != fs::recursive_directory_iterator(); ++it)
    {
        // Looks at the entry itself and not at what a link leads to. Otherwise the link to
        // /dev/zero would be taken for its target, and a broken link would count as missing.
        const auto status = it->symlink_status();
        auto& entry = entries[fs::relative (it->path(), root).string()];

        if (fs::is_symlink (status))
            entry = "link to " + fs::read_symlink (it->path()).string();
        else if (fs::is_regular_file (status))
        {
            // Only regular files are opened. A FIFO falls through to "other", since opening it for
            // reading would block until a writer came.
            std::ostringstream text;
            text << std::ifstream (it->path(), std::ios::binary).rdbuf();
            entry = "file " + text.str();
        }
        else if (fs::is_directory (status))
            entry = "folder";
        else
            entry = "other";
    }

    return entries;
}

// Fills up to exactly size bytes. For VST3_Path="/opt/vst3" the head has 56 characters and the
// tail 3, so a size of 100 gets 41 times "p". The size must be at least head and tail together,
// because the subtraction is unsigned and would wrap.
std::string withPadding (const std::string& attributes, size_t size)
{
    const std::string head = "<Plugin_Manager_Settings " + attributes + " Padding=\"";
    const std::string tail = "\"/>";
    return head + std::string (size - head.size() - tail.size(), 'p') + tail;
}

// Runs the step on its own thread and waits a bounded time. A step stuck opening a FIFO is released by
// opening its other end, so that a hang fails the test instead of stopping it.
bool answersPromptly (const std::function<void()>& step, const juce::File& fifoToRelease)
{
    // A future from std::async waits for its thread when it is destroyed, so returning while the
    // step hangs would hang here as well. That is why the step is released below first.
    auto done = std::async (std::launch::async, step);

    if (done.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return true;

    // Opening the write end lets a blocked open for reading go on. O_NONBLOCK keeps this call from
    // waiting in its turn: with no reader on the FIFO it fails at once.
    const auto fd = open (fifoToRelease.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

    if (fd >= 0)
        close (fd);

    // The step writes to locals of the caller through references, so it must have finished before
    // this function returns, even when the answer is already false.
    done.wait();
    return false;
}
} // namespace

// Each case gets its own folder below the temporary home: root, with the home folder the code sees in it.
class HostileInput : public TemporaryHome
{
public:
    // Public, like the other helpers, because the lambdas of the case table reach them through a
    // plain HostileInput reference.
    void prepare (int index)
    {
        root = home.getChildFile ("case" + juce::String (index));
        // The home folder lies inside root, so "~/.." leads to root itself and anything created
        // beside the home folder still shows up in the snapshot.
        user = root.getChildFile ("user");
        settingsFile = SettingsFile::fileIn (user.getChildFile ("Music/Veltrona"));
        ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    }

    void writeSettings (const std::string& text) const
    {
        // Binary mode keeps the byte count exact, which the cases at the size limit depend on.
        std::ofstream (settingsFile.getFullPathName().toStdString(), std::ios::binary) << text;
    }

    void linkSettingsTo (const juce::String& target) const
    {
        // The target is stored as given, so a relative one is resolved from the folder that holds
        // the settings file.
        ASSERT_EQ (symlink (target.toRawUTF8(), settingsFile.getFullPathName().toRawUTF8()), 0);
    }

    juce::File root, user, settingsFile;
};

TEST_F (HostileInput, SettingsFilesAndPathsAreAnsweredAtOnceAndLeftAlone)
{
    using Status = SettingsFile::ReadStatus;
    // The repeated "d/" alone fills PATH_MAX characters, two for each of PATH_MAX / 2 rounds, so
    // the path is too long wherever the temporary home lies.
    const auto longPath = "deep/" + juce::String::repeatedString ("d/", PATH_MAX / 2) + "vst3";
    // The limit is inclusive: a file of exactly this size is read, and one byte more is tooLarge.
    const auto mb = (size_t) SettingsFile::maximumSize;

    struct Case
    {
        const char* name;
        std::function<void (HostileInput&)> arrange;
        Status status;
        std::function<juce::File (HostileInput&)> vst3Folder; // what the VST3 folder becomes; unset: the default
        std::vector<std::string> named;                       // folders the file names, below the fixture: never made
        // False also for a readable file that would outgrow the limit with the new key.
        bool rewritable;                                      // whether writeSetting may change the file
    };

    const std::vector<Case> cases{
        { "a link to /dev/zero",
          [] (auto& t) { t.linkSettingsTo ("/dev/zero"); },
          Status::notRegularFile,
          {},
          {},
          false },
        { "a FIFO",
          [] (auto& t) { ASSERT_EQ (mkfifo (t.settingsFile.getFullPathName().toRawUTF8(), 0600), 0); },
          Status::notRegularFile,
          {},
          {},
          false },
        { "a folder",
          [] (auto& t) { ASSERT_TRUE (t.settingsFile.createDirectory()); },
          Status::notRegularFile,
          {},
          {},
          false },
        { "a broken link",
          [] (auto& t) { t.linkSettingsTo (t.root.getChildFile ("nowhere.txt").getFullPathName()); },
          Status::notRegularFile,
          {},
          {},
          false },
        { "one byte over 1 MB",
          [mb] (auto& t) { t.writeSettings (withPadding ("VST3_Path=\"/opt/vst3\"", mb + 1)); },
          Status::tooLarge,
          {},
          {},
          false },
        { "exactly 1 MB: read, but one more key would make it too large",
          [mb] (auto& t) { t.writeSettings (withPadding ("VST3_Path=\"~/../big\"", mb)); },
          Status::read,
          [] (auto& t) { return t.root.getChildFile ("big"); },
          { "big" },
          false },
        { "elements nested 300000 deep",
          [] (auto& t)
          {
              // 300000 times the three bytes of "<a>" make about 900 KB, which stays below the
              // size limit, so it is the parser and not the size check that has to refuse the
              // file.
              std::string text = "<Plugin_Manager_Settings VST3_Path=\"/opt/vst3\">";
              for (int i = 0; i < 300'000; ++i)
                  text += "<a>";
              t.writeSettings (text);
          },
          Status::notXml,
          {},
          {},
          false },
        { "a folder path longer than PATH_MAX",
          [&] (auto& t)
          {
              // The file itself is short and well formed, so it is read and can be rewritten; only
              // the folder it names is unusable.
              t.writeSettings ("<Plugin_Manager_Settings VST3_Path=\""
                               + t.root.getChildFile (longPath).getFullPathName().toStdString() + "\"/>");
          },
          Status::read,
          [&] (auto& t) { return t.root.getChildFile (longPath); },
          {},
          true },
        { "\"~/..\" leaves the home folder for its sibling",
          [] (auto& t) { t.writeSettings ("<Plugin_Manager_Settings VST3_Path=\"~/../beside\"/>"); },
          Status::read,
          [] (auto& t) { return t.root.getChildFile ("beside"); },
          { "beside" },
          true },
        { "a link to a settings file elsewhere",
          [] (auto& t)
          {
              const auto shared = t.root.getChildFile ("shared/settings.xml");
              ASSERT_TRUE (shared.getParentDirectory().createDirectory());
              ASSERT_TRUE (shared.replaceWithText ("<Plugin_Manager_Settings VST3_Path=\"~/../linked\"/>"));
              // Three steps up from user/Music/Veltrona lead to root, where the shared folder was
              // made.
              t.linkSettingsTo ("../../../shared/settings.xml");
          },
          Status::read,
          [] (auto& t) { return t.root.getChildFile ("linked"); },
          { "linked" },
          true },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        prepare ((int) i);
        c.arrange (*this);
        // Taken after the case is arranged, so that it holds the input and nothing the code under
        // test has done.
        const auto before = snapshot (root.getFullPathName().toStdString());
        const auto defaults = SettingsFile::defaultInstallFolders (user);

        // Starts out with the defaults, so a file that is refused must leave the list untouched.
        auto folders = defaults;
        SettingsFile::ReadOutcome outcome;
        // The settings file is itself the FIFO in the case that has one, so it is also the path to
        // release.
        ASSERT_TRUE (answersPromptly ([&] { outcome = SettingsFile::readOrCreate (settingsFile, folders, user); },
                                      settingsFile));

        EXPECT_EQ (outcome.status, c.status);
        EXPECT_EQ (folders[VST3], c.vst3Folder ? c.vst3Folder (*this) : defaults[VST3]);

        auto expected = before;
        // Makes sure the named folder was absent beforehand. Together with the equal snapshots
        // below, this shows that reading a path does not create the folder.
        for (const auto& entry : c.named)
            EXPECT_EQ (expected.count (entry), 0u) << entry;
        EXPECT_EQ (snapshot (root.getFullPathName().toStdString()), expected);

        // A folder the system cannot take is not configured, and a run on it stops before touching anything.
        if (! isConfiguredFolder (folders[VST3]))
        {
            EXPECT_EQ (detectFormatStatus (VST3, folders[VST3], "Quillon", "2.3.0").state, FormatStatus::notConfigured);

            for (const auto uninstall : { false, true })
            {
                // Install and uninstall must both refuse the path with the same error, before a
                // single leading folder such as "deep" is made; the snapshot after the loop shows
                // that.
                const auto result = uninstall ? InstallEngine::uninstallBundle (folders[VST3], "Quillon.vst3")
                                              : InstallEngine::installBundle (folders[VST3],
                                                                              "Quillon.vst3",
                                                                              BinaryData::vst3_zip,
                                                                              (size_t) BinaryData::vst3_zipSize);
                EXPECT_EQ (result.error, InstallError::pathTooLong);
                EXPECT_EQ (reasonText (result), "path too long");
            }

            EXPECT_EQ (snapshot (root.getFullPathName().toStdString()), expected);
        }

        // Rewriting a key: an unreadable file is never replaced; a link is written through to its target.
        bool written = false;
        // Writing gets the same time limit, since it is tried on the FIFO and on the link to
        // /dev/zero too.
        ASSERT_TRUE (
            answersPromptly ([&] { written = (bool) SettingsFile::writeSetting (settingsFile, "CLAP_Path", "/new"); },
                             settingsFile));
        EXPECT_EQ (written, c.rewritable);

        auto after = snapshot (root.getFullPathName().toStdString());

        if (c.rewritable)
        {
            // When the settings file is a link, the new text is expected in its target.
            const auto changed = settingsFile.isSymbolicLink() ? settingsFile.getLinkedTarget() : settingsFile;
            const auto document = juce::parseXML (changed.loadFileAsString());
            ASSERT_NE (document, nullptr);
            EXPECT_EQ (document->getStringAttribute ("CLAP_Path"), "/new");

            // Only the file's text changed: the link is still the same link, and no temporary file is left.
            after.erase (changed.getRelativePathFrom (root).toStdString());
            // Removed from both sides, so the rest can be compared exactly. A link replaced by a
            // file would show as "file ..." instead of "link to ...", and a leftover temporary
            // file as one entry too many.
            expected.erase (changed.getRelativePathFrom (root).toStdString());
        }

        EXPECT_EQ (after, expected);
    }
}

TEST (HomeFolder, OnlyAnAbsoluteHomeIsAHome)
{
    struct Case
    {
        const char* home;        // HOME; nullptr: unset
        const char* accountHome; // the account's entry; nullptr: none
        const char* expected;    // the folder, or nullptr for an error
    };

    // One slash and PATH_MAX letters: absolute, so only its length can be the reason for refusing
    // it.
    const std::string tooLong = "/" + std::string (PATH_MAX, 'h');

    // The account's entry counts only when HOME is unset. A HOME that is empty, relative or "~" is
    // an error even with a good account entry, so a wrong setting is reported and not silently
    // replaced.
    const std::vector<Case> cases{
        { "/home/ada", "/home/account", "/home/ada" },
        { "/home/ada/", nullptr, "/home/ada" },
        { "/", nullptr, "/" },
        { "", "/home/account", nullptr },
        { "home/ada", "/home/account", nullptr },
        { "~", "/home/account", nullptr },
        { tooLong.c_str(), nullptr, nullptr },
        { nullptr, "/home/account", "/home/account" },
        { nullptr, "", nullptr },
        { nullptr, "relative", nullptr },
        { nullptr, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto home = resolveHomeFolder (c.home, c.accountHome);
        // Cut to 40 characters, so that the overlong case does not flood the output.
        SCOPED_TRACE ("HOME=" + std::string (c.home != nullptr ? c.home : "(unset)").substr (0, 40));

        EXPECT_EQ (home.found(), c.expected != nullptr) << home.problem;
        EXPECT_EQ (home.folder, c.expected != nullptr ? juce::File (c.expected) : juce::File());
    }
}

TEST_F (HostileInput, AFifoSwappedInAfterTheTypeCheckIsNotWaitedOn)
{
    prepare (0);
    writeSettings ("<Plugin_Manager_Settings VST3_Path=\"/opt/vst3\"/>");

    // The regular file passes the type check; a FIFO takes its place before the open.
    SettingsFile::testing::beforeOpen = [] (const juce::String& path)
    {
        // The name has to be freed first, as mkfifo fails on an existing one.
        unlink (path.toRawUTF8());
        mkfifo (path.toRawUTF8(), 0600);
    };

    SettingsFile::Document document;
    const auto prompt = answersPromptly ([&] { document = SettingsFile::readDocument (settingsFile); }, settingsFile);
    // Cleared before the ASSERT below can return, so that no later read swaps its file for a FIFO.
    SettingsFile::testing::beforeOpen = nullptr;

    ASSERT_TRUE (prompt);
    // The type seen before the open was a regular file, so this status can only come from looking
    // again at what was really opened.
    EXPECT_EQ (document.outcome.status, SettingsFile::ReadStatus::notRegularFile);
    EXPECT_EQ (document.root, nullptr);

    struct stat info;
    // lstat does not open the FIFO. Finding it still there shows that the swap took place and that
    // reading neither removed nor replaced it.
    ASSERT_EQ (lstat (settingsFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}
