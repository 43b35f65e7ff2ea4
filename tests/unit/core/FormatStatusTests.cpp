// Format status detection: which bundle is looked at, how its version is read and compared, and the text.
#include "FormatStatus.h"
#include "TestHome.h"

#include <functional>

namespace
{
// The module information as the product ships it: trailing commas, and "Version" inside "Classes" too.
const char* const shippedModuleInfo = R"({
  "Name": "Quillon",
  "Version": "2.3.0",
  "Factory Info": {
    "Vendor": "Veltrona, Inc.",
    "Flags": {
      "Unicode": true,
      "Classes Discardable": false,
    },
  },
  "Compatibility": [
  ],
  "Classes": [
    {
      "CID": "7BED9F963D5A4F0BA9CB7C865FCA0F24",
      "Name": "Quillon",
      "Version": "2.3.0",
      "Sub Categories": [
        "Fx",
        "Dynamics",
      ],
    },
  ],
})";

// Only the first quoted "2.3.0" is replaced, which is the top-level Version. The one inside
// "Classes" keeps 2.3.0, so a reader that picked the wrong key would report the wrong version in
// the cases below.
juce::String moduleInfoWithVersion (const juce::String& version)
{
    return juce::String (shippedModuleInfo).replaceFirstOccurrenceOf ("\"2.3.0\"", "\"" + version + "\"");
}

struct StatusCase
{
    const char* what;
    // Index of the format: the cases use 0 with a .vst3 bundle, 1 with .clap and 2 with .lv2.
    int format;
    // Gets a path that does not exist yet and creates whatever the case needs there, possibly
    // nothing.
    std::function<void (const juce::File& installFolder)> prepare;
    FormatStatus::State state;
    const char* text;
};

// The parent folders are made first, because the cases name files several levels deep in folders
// that are still missing.
void write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

std::function<void (const juce::File&)> vst3WithModuleInfo (const juce::String& text)
{
    // The text is captured by value: the returned function is stored in the table and called
    // later, when the caller's temporary string is gone.
    return [text] (const juce::File& folder)
    {
        write (folder.getChildFile ("Quillon.vst3/Contents/Resources/moduleinfo.json"), text);
        folder.getChildFile ("Quillon.vst3/Contents/x86_64-linux").createDirectory();
    };
}
} // namespace

class FormatStatusTest : public TemporaryHome
{
};

TEST_F (FormatStatusTest, StateAndTextFollowWhatIsOnDisk)
{
    // Version parts compare as numbers: in 2.10.0 against 2.3.0 the second part is 10 against 3,
    // so the bundle is newer, although as text "1" would sort before "3". 1.9 is older because 1
    // is less than 2. A version that cannot be read gives plain "INSTALLED" and never asks for an
    // update.
    const std::vector<StatusCase> cases{
        { "empty folder",
          0,
          [] (const juce::File& f) { f.createDirectory(); },
          FormatStatus::notInstalled,
          "NOT INSTALLED" },
        { "missing folder", 0, [] (const juce::File&) {}, FormatStatus::notInstalled, "NOT INSTALLED" },
        { "equal version",
          0,
          vst3WithModuleInfo (moduleInfoWithVersion ("2.3.0")),
          FormatStatus::installed,
          "v2.3.0 INSTALLED" },
        { "older version",
          0,
          vst3WithModuleInfo (moduleInfoWithVersion ("2.2.9")),
          FormatStatus::needsUpdate,
          "v2.2.9 NEEDS UPDATE" },
        { "digit runs compare by value",
          0,
          vst3WithModuleInfo (moduleInfoWithVersion ("2.10.0")),
          FormatStatus::installed,
          "v2.10.0 INSTALLED" },
        { "much older",
          0,
          vst3WithModuleInfo (moduleInfoWithVersion ("1.9")),
          FormatStatus::needsUpdate,
          "v1.9 NEEDS UPDATE" },
        { "no top-level Version",
          0,
          vst3WithModuleInfo (
              juce::String (shippedModuleInfo).replaceFirstOccurrenceOf ("\"Version\": \"2.3.0\",", "")),
          FormatStatus::installed,
          "INSTALLED" },
        { "key case matters",
          0,
          vst3WithModuleInfo (R"({ "version": "1.0.0" })"),
          FormatStatus::installed,
          "INSTALLED" },
        { "invalid JSON", 0, vst3WithModuleInfo (R"({ "Version": "1.0.0" )"), FormatStatus::installed, "INSTALLED" },
        { "not an object",
          0,
          vst3WithModuleInfo (R"([ { "Version": "1.0.0" } ])"),
          FormatStatus::installed,
          "INSTALLED" },
        { "empty version file", 0, vst3WithModuleInfo (""), FormatStatus::installed, "INSTALLED" },
        { "no version file",
          0,
          [] (const juce::File& f) { f.getChildFile ("Quillon.vst3/Contents").createDirectory(); },
          FormatStatus::installed,
          "INSTALLED" },
        { "a file named like the bundle",
          0,
          [] (const juce::File& f) { write (f.getChildFile ("Quillon.vst3"), "x"); },
          FormatStatus::installed,
          "INSTALLED" },
        { "empty object", 0, vst3WithModuleInfo ("{}"), FormatStatus::installed, "INSTALLED" },
        { "CLAP of any age",
          1,
          [] (const juce::File& f) { write (f.getChildFile ("Quillon.clap"), R"({ "Version": "0.1" })"); },
          FormatStatus::installed,
          "INSTALLED" },
        { "LV2 is never opened",
          2,
          [] (const juce::File& f)
          { write (f.getChildFile ("Quillon.lv2/Contents/Resources/moduleinfo.json"), R"({ "Version": "0.1" })"); },
          FormatStatus::installed,
          "INSTALLED" },
        { "a VST3 bundle does not count for CLAP",
          1,
          vst3WithModuleInfo (shippedModuleInfo),
          FormatStatus::notInstalled,
          "NOT INSTALLED" },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        // A folder for each case, case0, case1 and so on, so that no bundle is left over from the
        // case before.
        const auto folder = home.getChildFile ("case" + juce::String ((int) i));
        c.prepare (folder);

        // 2.3.0 is the version the installed one is compared with, so 2.2.9 is due for an update
        // and 2.3.0 is not.
        const auto status = detectFormatStatus (c.format, folder, "Quillon", "2.3.0");
        EXPECT_EQ (status.state, c.state) << c.what;
        EXPECT_EQ (statusCaption (status), c.text) << c.what;
    }
}

TEST_F (FormatStatusTest, TheShippedVersionFileParses)
{
    // The literal above is the fallback; the text is replaced by the payload's own file when that
    // exists, so the test also runs where no payload has been unpacked.
    auto text = juce::String (shippedModuleInfo);
    const auto shipped =
        juce::File (VL_PAYLOAD_DIR).getChildFile ("vst3/Quillon.vst3/Contents/Resources/moduleinfo.json");

    if (shipped.existsAsFile())
        text = shipped.loadFileAsString();

    // The point of the case: a comma right before a closing brace or bracket.
    const auto trailingComma = [&text]
    {
        // Visits the commas in turn and looks at the first character after each that is not white
        // space. In the literal, the comma in "Veltrona, Inc." is followed by "I" and passed over;
        // the one after "Classes Discardable": false is followed by "}" and ends the search.
        for (int i = text.indexOfChar (','); i >= 0; i = text.indexOfChar (i + 1, ','))
            if (const auto next = text.substring (i + 1).trimStart();
                next.startsWithChar ('}') || next.startsWithChar (']'))
                return true;

        return false;
    };

    // Strict JSON forbids such a comma. If the text had none, the checks below would pass without
    // showing that the parser accepts it.
    ASSERT_TRUE (trailingComma());
    // Here home itself serves as the install folder.
    vst3WithModuleInfo (text) (home);

    const auto status = detectFormatStatus (0, home, "Quillon", "2.3.0");
    EXPECT_EQ (status.installedVersion, "2.3.0");
    EXPECT_EQ (status.state, FormatStatus::installed);
}

TEST_F (FormatStatusTest, AnUnconfiguredFolderIsNeverTheWorkingFolder)
{
    // An outdated bundle is placed in the folder that becomes the working folder. If an empty path
    // were resolved against it, the state would be needsUpdate instead of notConfigured.
    vst3WithModuleInfo (moduleInfoWithVersion ("2.2.9")) (home);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (home.setAsCurrentWorkingDirectory());

    const auto bundle = installedBundle (0, juce::File(), "Quillon");
    const auto status = detectFormatStatus (0, juce::File(), "Quillon", "2.3.0");
    // The working folder belongs to the whole process, so it is put back before the checks.
    previous.setAsCurrentWorkingDirectory();

    EXPECT_EQ (bundle, juce::File());
    EXPECT_EQ (status.state, FormatStatus::notConfigured);
    // With a configured folder the path is simply composed; nothing named Quillon.lv2 exists here.
    EXPECT_EQ (installedBundle (2, home, "Quillon"), home.getChildFile ("Quillon.lv2"));
}

TEST (StatusText, OneLinePerState)
{
    // The caption depends on the state and the version text alone, so no files are needed. An
    // empty version drops the "v..." part and its space.
    const std::vector<std::tuple<FormatStatus::State, const char*, const char*>> cases{
        { FormatStatus::notInstalled, "", "NOT INSTALLED" },
        { FormatStatus::installed, "", "INSTALLED" },
        { FormatStatus::installed, "2.3.0", "v2.3.0 INSTALLED" },
        { FormatStatus::needsUpdate, "2.2.9", "v2.2.9 NEEDS UPDATE" },
        { FormatStatus::notConfigured, "", "NOT CONFIGURED" },
    };

    for (auto& [state, version, text] : cases)
    {
        FormatStatus status;
        status.state = state;
        status.installedVersion = version;
        EXPECT_EQ (statusCaption (status), text);
    }
}
