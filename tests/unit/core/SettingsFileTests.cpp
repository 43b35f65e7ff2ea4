// The shared settings file: its exact bytes, reading and creating it at start-up, and rewriting one key.
#include "SettingsFile.h"
#include "AttributeNames.h"
#include "TestHome.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace
{
using Attributes = std::vector<std::pair<std::string, std::string>>;

const std::string note =
    "These are the paths that all Veltrona installers will use for their respective formats. Edit them to "
    "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own "
    "risk; follow the naming and separator conventions exactly as you see them, or you could end up with "
    "unintended consequences. If you delete this file, the next time you run the Plugin Manager for any VL "
    "product, a new one with the default locations will be written.";

const std::string crlf = "\r\n";

// A value as the file stores it: the four markup characters as named entities; line breaks, the caret,
// the backquote, DEL and everything outside printable ASCII as decimal references of the code point.
std::string escaped (const std::string& utf8)
{
    std::string out;

    for (auto c : juce::String::fromUTF8 (utf8.c_str()))
    {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c < 32 || c > 126 || c == '^' || c == '`')
            out += "&#" + std::to_string ((unsigned) c) + ";";
        else
            out += (char) c;
    }

    return out;
}

// The whole file for a root element and its attributes, built from the layout rules.
std::string expectedDocument (const std::string& tag, const Attributes& attributes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + crlf + crlf + "<" + tag;
    size_t lineLength = 0;

    for (auto& [name, value] : attributes)
    {
        if (lineLength > 60)
        {
            text += crlf + std::string (tag.size() + 1, ' ');
            lineLength = 0;
        }

        const auto attribute = " " + name + "=\"" + escaped (value) + "\"";
        text += attribute;
        lineLength += attribute.size();
    }

    return text + "/>" + crlf;
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

std::string rawBytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string ((const char*) data.getData(), data.getSize());
}

} // namespace

class SettingsFileTest : public TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        settingsFolder = home.getChildFile ("Music/Veltrona");
        settingsFile = SettingsFile::fileIn (settingsFolder);
        defaults = SettingsFile::defaultInstallFolders (home);
    }

    std::vector<juce::File> readOrCreate()
    {
        auto folders = defaults;
        SettingsFile::readOrCreate (settingsFile, folders, home);
        return folders;
    }

    juce::File settingsFolder, settingsFile;
    std::vector<juce::File> defaults;
};

TEST_F (SettingsFileTest, NewFilesMatchTheLayoutByteForByte)
{
    // The note overflows the first attribute line, so the paths start the fourth line. An attribute line
    // wraps only once it is longer than 60 characters: 58 and exactly 60 keep LV2 beside the others, 61
    // moves it to a fifth line.
    const std::string indent (24, ' ');
    const struct
    {
        std::array<const char*, 3> folders; // VST3, CLAP, LV2
        std::string pathLines;
    } layouts[] = {
        { { "/home/user/.vst3", "/home/user/.clap", "/home/user/.lv2" },
          indent
              + " CLAP_Path=\"/home/user/.clap\" VST3_Path=\"/home/user/.vst3\" LV2_Path=\"/home/user/.lv2\"/>\r\n" },
        { { "/home/alice/.vst3", "/home/alice/.clap", "/home/alice/.lv2" },
          indent
              + " CLAP_Path=\"/home/alice/.clap\" VST3_Path=\"/home/alice/.vst3\" LV2_Path=\"/home/alice/.lv2\"/>\r\n" },
        { { "/home/alice/.vst31", "/home/alice/.clap", "/home/alice/.lv2" },
          indent + " CLAP_Path=\"/home/alice/.clap\" VST3_Path=\"/home/alice/.vst31\"\r\n" + indent
              + " LV2_Path=\"/home/alice/.lv2\"/>\r\n" },
    };

    ASSERT_TRUE (settingsFolder.createDirectory());

    for (auto& layout : layouts)
    {
        ASSERT_TRUE (settingsFile.deleteFile());
        std::vector<juce::File> folders{ juce::File (layout.folders[0]),
                                         juce::File (layout.folders[1]),
                                         juce::File (layout.folders[2]) };
        SettingsFile::readOrCreate (settingsFile, folders, home);

        const auto expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "\r\n"
                              "<Plugin_Manager_Settings Important_Note:=\""
                              + note + "\"\r\n" + layout.pathLines;

        EXPECT_EQ (rawBytesOf (settingsFile), expected) << layout.folders[0];
        EXPECT_EQ (rawBytesOf (settingsFile),
                   expectedDocument ("Plugin_Manager_Settings",
                                     { { "Important_Note:", note },
                                       { "CLAP_Path", layout.folders[1] },
                                       { "VST3_Path", layout.folders[0] },
                                       { "LV2_Path", layout.folders[2] } }));
    }
}

TEST_F (SettingsFileTest, LongAndNonAsciiPathsAreWrappedEscapedAndReadBack)
{
    const auto longPath =
        home.getChildFile ("Audio Plug-ins/Third party/Very long folder name for testing wraps/VST3").getFullPathName();
    const auto oddPath =
        home.getChildFile (juce::CharPointer_UTF8 ("Plug-ins f\xc3\xbcr \xe6\x97\xa5\xe6\x9c\xac & <\"Co\"> ^`~/CLAP"))
            .getFullPathName();
    const auto shortPath = home.getChildFile ("lv2").getFullPathName();

    ASSERT_TRUE (settingsFolder.createDirectory());
    std::vector<juce::File> folders{ juce::File (longPath), juce::File (oddPath), juce::File (shortPath) };
    SettingsFile::readOrCreate (settingsFile, folders, home);

    const auto text = rawBytesOf (settingsFile);
    EXPECT_EQ (text,
               expectedDocument ("Plugin_Manager_Settings",
                                 { { "Important_Note:", note },
                                   { "CLAP_Path", oddPath.toStdString() },
                                   { "VST3_Path", longPath.toStdString() },
                                   { "LV2_Path", shortPath.toStdString() } }));

    // The escaping keeps the file ASCII, and the long path pushed the last one onto a fifth line.
    EXPECT_TRUE (std::all_of (text.begin(), text.end(), [] (char c) { return (unsigned char) c < 128; }));
    EXPECT_NE (text.find ("&#252;"), std::string::npos);
    EXPECT_EQ (juce::String (text).length() - juce::String (text).replace ("\r\n", "").length(), 2 * 6);

    // Second start: the paths read back unchanged; reading makes none of their folders.
    const auto read = readOrCreate();
    EXPECT_EQ (read[0].getFullPathName(), longPath);
    EXPECT_EQ (read[1].getFullPathName(), oddPath);
    EXPECT_EQ (read[2].getFullPathName(), shortPath);

    for (auto& folder : read)
        EXPECT_FALSE (folder.exists()) << folder.getFullPathName();
}

TEST_F (SettingsFileTest, FirstStartsWithAndWithoutTheSettingsFolder)
{
    // No ~/Music/Veltrona: nothing is created, the defaults are used.
    EXPECT_EQ (readOrCreate(), defaults);
    EXPECT_FALSE (home.getChildFile ("Music").exists());

    // A folder where the file should be is not replaced.
    ASSERT_TRUE (settingsFile.createDirectory());
    EXPECT_EQ (readOrCreate(), defaults);
    EXPECT_TRUE (settingsFile.isDirectory());
    ASSERT_TRUE (settingsFile.deleteRecursively());

    // An empty folder: the file appears; the install folders wait for the next start.
    EXPECT_EQ (readOrCreate(), defaults);
    EXPECT_EQ (attributeNames (settingsFile),
               (std::vector<std::string>{ "Important_Note:", "CLAP_Path", "VST3_Path", "LV2_Path" }));
    EXPECT_EQ (bytesOf (settingsFile),
               expectedDocument ("Plugin_Manager_Settings",
                                 { { "Important_Note:", note },
                                   { "CLAP_Path", home.getChildFile (".clap").getFullPathName().toStdString() },
                                   { "VST3_Path", home.getChildFile (".vst3").getFullPathName().toStdString() },
                                   { "LV2_Path", home.getChildFile (".lv2").getFullPathName().toStdString() } }));

    for (auto& folder : defaults)
        EXPECT_FALSE (folder.exists());

    // Only the file itself: no temporary file is left beside it.
    EXPECT_EQ (settingsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    EXPECT_EQ (readOrCreate(), defaults);

    // An install folder is made by the install into it, never by reading the settings.
    for (auto& folder : defaults)
        EXPECT_FALSE (folder.exists());
}

TEST_F (SettingsFileTest, AnUnparsableFileIsUsedForNothingAndLeftUntouched)
{
    // A file cut off inside a value, and one that is no XML at all.
    const auto elsewhere = home.getChildFile ("elsewhere");
    ASSERT_TRUE (settingsFolder.createDirectory());

    for (auto broken :
         { "<Plugin_Manager_Settings VST3_Path=\"" + elsewhere.getFullPathName().toStdString() + "/vst3\r\n",
           std::string ("VST3_Path = ~/elsewhere\n") })
    {
        ASSERT_TRUE (settingsFile.replaceWithData (broken.data(), broken.size()));

        EXPECT_EQ (readOrCreate(), defaults);
        SettingsFile::writeSetting (settingsFile, "VST3_Path", "/new/vst3");

        EXPECT_EQ (rawBytesOf (settingsFile), broken);
        EXPECT_FALSE (elsewhere.exists());
    }
}

TEST_F (SettingsFileTest, AnyRootTagIsAcceptedAndAMissingKeyMeansNotConfigured)
{
    const auto vst3 = home.getChildFile ("custom/vst3");
    const auto lv2 = home.getChildFile ("custom/lv2");
    writeFile ("Music/Veltrona/PluginManagerSettings.txt",
               "<Other_Installer VST3_Path=\"" + vst3.getFullPathName() + "\" LV2_Path=\"" + lv2.getFullPathName()
                   + "\"/>");

    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (home.setAsCurrentWorkingDirectory());
    const auto before = home.findChildFiles (juce::File::findFilesAndDirectories, false);
    const auto folders = readOrCreate();
    previous.setAsCurrentWorkingDirectory();

    EXPECT_EQ (folders[0], vst3);
    EXPECT_EQ (folders[1], juce::File());
    EXPECT_EQ (folders[2], lv2);
    // Reading made no folder, and the empty CLAP path nothing in the working folder (the home folder here).
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, false), before);

    // Setting the missing key appends it after the others.
    SettingsFile::writeSetting (settingsFile, "CLAP_Path", "/opt/clap");
    EXPECT_EQ (bytesOf (settingsFile),
               expectedDocument ("Other_Installer",
                                 { { "VST3_Path", vst3.getFullPathName().toStdString() },
                                   { "LV2_Path", lv2.getFullPathName().toStdString() },
                                   { "CLAP_Path", "/opt/clap" } }));
}

TEST_F (SettingsFileTest, WriteSettingKeepsTheNoteAndTheOrder)
{
    ASSERT_TRUE (settingsFolder.createDirectory());
    readOrCreate();

    SettingsFile::writeSetting (settingsFile, "VST3_Path", "/mnt/plug-ins/vst3");

    EXPECT_EQ (bytesOf (settingsFile),
               expectedDocument ("Plugin_Manager_Settings",
                                 { { "Important_Note:", note },
                                   { "CLAP_Path", defaults[1].getFullPathName().toStdString() },
                                   { "VST3_Path", "/mnt/plug-ins/vst3" },
                                   { "LV2_Path", defaults[2].getFullPathName().toStdString() } }));
    EXPECT_EQ (settingsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Markup characters are escaped once: the next start reads back the very folder that was written.
    const auto marked = home.getChildFile ("R&D <\"plug-ins\">/lv2").getFullPathName();
    SettingsFile::writeSetting (settingsFile, "LV2_Path", marked);
    EXPECT_NE (bytesOf (settingsFile).find ("R&amp;D &lt;&quot;plug-ins&quot;&gt;/lv2"), std::string::npos);
    EXPECT_EQ (readOrCreate()[2].getFullPathName(), marked);

    // Without a file there is nothing to rewrite, and the folder is not created either.
    ASSERT_TRUE (settingsFolder.deleteRecursively());
    SettingsFile::writeSetting (settingsFile, "VST3_Path", "/mnt/plug-ins/vst3");
    EXPECT_FALSE (settingsFolder.exists());
}

TEST_F (SettingsFileTest, PathsFollowTheFrameworkRules)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    const std::vector<std::pair<juce::String, juce::File>> cases{
        { "", juce::File() },
        { "/opt/vst3/", juce::File ("/opt/vst3") },
        { "/opt/a/../vst3", juce::File ("/opt/vst3") },
        { "~/.clap", home.getChildFile (".clap") },
        { "~", home },
        { "~/", home },
        { "~//lv2", home.getChildFile ("lv2") },
        { "~/../x", home.getSiblingFile ("x") },
        { "~/a/../../x", home.getSiblingFile ("x") },
        { "plug-ins/lv2", cwd.getChildFile ("plug-ins/lv2") },
        { "./lv2", cwd.getChildFile ("lv2") },
    };

    for (auto& [path, expected] : cases)
        EXPECT_EQ (SettingsFile::pathToFolder (path, home), expected) << path;

    // Without a home folder "~" names nothing.
    EXPECT_EQ (SettingsFile::pathToFolder ("~/.clap", juce::File()), juce::File());
}

// A rewrite keeps the file's mode; a file its owner made read-only is never rewritten.
TEST_F (SettingsFileTest, RewritesKeepTheModeAndSpareReadOnlyFiles)
{
    ASSERT_TRUE (settingsFolder.createDirectory());
    readOrCreate();
    const auto path = settingsFile.getFullPathName().toRawUTF8();
    const auto modeOf = [&]
    {
        struct stat info;
        return stat (path, &info) == 0 ? info.st_mode & 07777 : 0u;
    };

    for (const mode_t mode : { 0600, 0640, 0604 })
    {
        ASSERT_EQ (chmod (path, mode), 0);
        EXPECT_TRUE (SettingsFile::writeSetting (settingsFile, "VST3_Path", "/opt/vst3-" + juce::String (mode)));
        EXPECT_EQ (modeOf(), mode);
    }

    ASSERT_EQ (chmod (path, 0400), 0);
    const auto before = settingsFile.loadFileAsString();
    EXPECT_TRUE (SettingsFile::isReadOnly (settingsFile));
    EXPECT_FALSE (SettingsFile::writeSetting (settingsFile, "VST3_Path", "/elsewhere"));
    EXPECT_EQ (settingsFile.loadFileAsString(), before);
    EXPECT_EQ (modeOf(), 0400u);
}

TEST_F (SettingsFileTest, AValueTheNextReadWouldRefuseOrChangeIsNotWritten)
{
    using Problem = SettingsFile::WriteProblem;
    ASSERT_TRUE (settingsFolder.createDirectory());
    const std::string original = "<Plugin_Manager_Settings VST3_Path=\"/opt/vst3\"/>";
    ASSERT_TRUE (settingsFile.replaceWithData (original.data(), original.size()));

    // The file with an empty value, then with one that fills it to exactly 1 MB.
    ASSERT_TRUE (SettingsFile::writeSetting (settingsFile, "VST3_Path", ""));
    const auto room = (int) (SettingsFile::maximumSize - settingsFile.getSize());
    const auto fits = juce::String::repeatedString ("p", room);

    const struct
    {
        const char* what;
        juce::String value;
        Problem problem;
    } cases[] = {
        { "a stray continuation byte", juce::String (juce::CharPointer_UTF8 ("/opt/\x80vst3")), Problem::invalidUtf8 },
        { "a cut-off sequence", juce::String (juce::CharPointer_UTF8 ("/opt/\xe6\x97")), Problem::invalidUtf8 },
        { "an overlong slash", juce::String (juce::CharPointer_UTF8 ("/opt/\xc0\xaf")), Problem::invalidUtf8 },
        { "a surrogate", juce::String (juce::CharPointer_UTF8 ("/opt/\xed\xa0\x80")), Problem::invalidUtf8 },
        { "a line break", "/opt/fake\nCLAP installed 9.9.9 /fake", Problem::controlCharacter },
        { "an escape sequence", "/opt/\x1b]0;title\x07", Problem::controlCharacter },
        { "a tab", "/opt/a\tb", Problem::controlCharacter },
        { "DEL", "/opt/\x7f", Problem::controlCharacter },
        { "a C1 control", juce::String (juce::CharPointer_UTF8 ("/opt/\xc2\x9b")), Problem::controlCharacter },
        { "one byte too many", fits + "p", Problem::tooLarge },
        { "ampersands, five bytes each in the file", juce::String::repeatedString ("&", 210'000), Problem::tooLarge },
        { "a noncharacter", juce::String (juce::CharPointer_UTF8 ("/opt/\xef\xbf\xbe")), Problem::doesNotReadBack },
    };

    const auto before = rawBytesOf (settingsFile);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = SettingsFile::writeSetting (settingsFile, "VST3_Path", c.value);
        EXPECT_EQ (result.problem, c.problem);
        EXPECT_FALSE (SettingsFile::describe (result.problem).isEmpty());
        EXPECT_EQ (rawBytesOf (settingsFile), before);
        EXPECT_EQ (settingsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    // What does fit is written, and read back as it was given.
    for (const auto& value : { fits, juce::String (juce::CharPointer_UTF8 ("/opt/f\xc3\xbcr \xf0\x9f\x8e\xb9 &<>\"")) })
    {
        EXPECT_TRUE (SettingsFile::writeSetting (settingsFile, "VST3_Path", value));
        const auto document = SettingsFile::readDocument (settingsFile);
        ASSERT_NE (document.root, nullptr);
        EXPECT_EQ (document.root->getStringAttribute ("VST3_Path"), value);

        if (value == fits)
        {
            EXPECT_EQ (settingsFile.getSize(), SettingsFile::maximumSize);
        }
    }
}
