// The command-line parser: which words make which command, and which are refused with the word named.
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace
{
using CommandLine::Action;

// A command line the parser must take, with the action, formats and JSON flag it must yield. The
// test checks these fields alone, so a row with another modifier, such as "--status --json
// --system", shows only that the modifier is allowed there.
struct Accepted
{
    const char* arguments; // separated by single spaces
    Action action;
    // Indexed VST3, CLAP, LV2, the same order as the format numbers of --set-folder.
    std::array<bool, 3> formats;
    bool json;
};

// A --set-folder line with the format's index (0 VST3, 1 CLAP, 2 LV2) and the path expected back.
struct FolderSetting
{
    const char* arguments;
    int format;
    const char* path;
};

struct Refused
{
    const char* arguments;
    // Looked for anywhere in the error. The quotes keep a longer word from matching by accident;
    // rows without them, such as "--install --wait", ask only that the option be mentioned.
    const char* named; // the word the error must quote
};

// Every space separates, so a value holding spaces would fall apart here; the --set-folder test
// builds its arguments itself for that reason.
juce::StringArray split (const char* arguments) { return juce::StringArray::fromTokens (arguments, " ", {}); }

constexpr std::array<bool, 3> none{}, all{ true, true, true };
constexpr std::array<bool, 3> onlyLv2{ false, false, true }, vst3AndClap{ true, true, false };

// Install, uninstall and verify without a list mean all three formats, while actions that take no
// formats leave all three false. Lists set flags, so order and repeats do not matter:
// "clap,VST3,clap" gives the same as "Vst3,clap", and "all" anywhere in a list sets all three.
const Accepted acceptedCases[] = {
    { "", Action::openWindow, none, false },
    { "--status", Action::status, none, false },
    { "--status --json", Action::status, none, true },
    { "--json --status", Action::status, none, true },
    { "--install", Action::install, all, false },
    { "--install all", Action::install, all, false },
    { "--install lv2", Action::install, onlyLv2, false },
    { "--install LV2", Action::install, onlyLv2, false },
    { "--install Vst3,clap", Action::install, vst3AndClap, false },
    { "--install clap,VST3,clap", Action::install, vst3AndClap, false },
    { "--install lv2,ALL", Action::install, all, false },
    { "--uninstall", Action::uninstall, all, false },
    { "--uninstall lv2", Action::uninstall, onlyLv2, false },
    { "--help", Action::help, none, false },
    { "-h", Action::help, none, false },
    { "--version", Action::version, none, false },
    { "-V", Action::version, none, false },
    { "--verify", Action::verify, all, false },
    { "--add-to-menu", Action::addToMenu, none, false },
    { "--remove-from-menu", Action::removeFromMenu, none, false },
    { "--verify clap,vst3 --json", Action::verify, vst3AndClap, true },
    { "--install=lv2", Action::install, onlyLv2, false },
    { "--install=LV2 --json", Action::install, onlyLv2, true },
    { "--uninstall -- lv2", Action::uninstall, onlyLv2, false },
    { "--install --", Action::install, all, false },
    { "--status --json --system", Action::status, none, true },
    // Help wins over everything before "--", even words it does not know.
    { "--help --version", Action::help, none, false },
    { "--install aax --frobnicate -h", Action::help, none, false },
};

struct Modifiers
{
    const char* arguments;
    bool dryRun, quiet, system;
    // -1 when --wait is not given. Zero is a value of its own, as in "--wait 0", so code reading
    // this must test for a negative number, not for zero.
    double waitSeconds;
};

// A modifier may stand before its command as well as after it, and --wait takes its number as the
// next word or after '='.
const Modifiers modifierCases[] = {
    { "--install", false, false, false, -1.0 },
    { "--install --dry-run", true, false, false, -1.0 },
    { "--uninstall vst3 --quiet", false, true, false, -1.0 },
    { "--install --wait 10", false, false, false, 10.0 },
    { "--install --wait=0.5 --system", false, false, true, 0.5 },
    { "--wait 0 --uninstall", false, false, false, 0.0 },
    { "--verify --system --quiet", false, true, true, -1.0 },
};

// Only the format's name ignores case. The path comes back character by character: a relative one
// stays relative and "~" is not expanded.
const FolderSetting folderCases[] = {
    { "--set-folder vst3=/opt/plugins/vst3", 0, "/opt/plugins/vst3" },
    { "--set-folder CLAP=relative/clap", 1, "relative/clap" },
    { "--set-folder Lv2=/a=b", 2, "/a=b" }, // only the first '=' separates
    { "--set-folder lv2=~/my lv2", 2, "~/my lv2" },
};

// The word named is the smallest part at fault: "vst3,au" names 'au', and "--install=aax" names
// 'aax'. An empty piece has nothing to show, so "vst3," is quoted whole. An option that is unknown
// or takes no value is named without it: "--status=x" gives '--status'. When two commands meet,
// the second is named. After "--" even '--install' is an ordinary word and no longer a command.
const Refused refusedCases[] = {
    { "--frobnicate", "'--frobnicate'" },
    { "-x", "'-x'" },
    { "install", "'install'" },
    { "--status extra", "'extra'" },
    { "--install aax", "'aax'" },
    { "--install vst3,au", "'au'" },
    { "--install vst3,", "'vst3,'" },
    { "--install ,lv2", "',lv2'" },
    { "--install vst3 clap", "'clap'" },
    { "--set-folder vst3=/x --json", "'--json'" },
    { "--json", "'--json'" },
    { "--status --install", "'--install'" },
    { "--install lv2 --uninstall", "'--uninstall'" },
    { "--version --status", "'--status'" },
    { "--install=aax", "'aax'" },
    { "--status=x", "'--status'" },
    { "--json=yes --status", "'--json'" },
    { "--frobnicate=1", "'--frobnicate'" },
    { "--verify --dry-run", "'--dry-run'" },
    { "--status --wait 3", "'--wait'" },
    { "--install --wait", "--wait" },
    { "--install --wait soon", "'soon'" },
    { "--install --wait -1", "--wait" },
    { "--install --wait 1.2.3", "'1.2.3'" },
    { "--set-folder vst3=/x --system", "'--system'" },
    { "--status --quiet", "'--quiet'" },
    { "--dry-run", "'--dry-run'" },
    { "--status -- vst3", "'vst3'" },
    { "--install lv2 -- vst3", "'vst3'" },
    { "--install -- vst3 clap", "'clap'" },
    { "-- --install", "'--install'" },
    { "--install -- aax", "'aax'" },
    { "--set-folder", "--set-folder" },
    { "--set-folder --status", "--set-folder" },
    { "--set-folder vst3", "'vst3'" },
    { "--set-folder all=/x", "'all'" },
    { "--set-folder aax=/x", "'aax'" },
    { "--set-folder vst3=", "'vst3='" },
    { "--set-folder =/x", "''" },
    { "--STATUS", "'--STATUS'" }, // options are exact; only format names ignore case
};
} // namespace

TEST (CommandLine, AcceptsEachCommandWithItsFormats)
{
    for (const auto& c : acceptedCases)
    {
        SCOPED_TRACE (c.arguments);
        const auto result = CommandLine::parse (split (c.arguments));
        // The command is only worth reading after a successful parse, so a refusal ends the test
        // here and prints the parser's reason.
        ASSERT_TRUE (result.ok()) << result.error;
        EXPECT_EQ (result.command.action, c.action);
        EXPECT_EQ (result.command.formats, c.formats);
        EXPECT_EQ (result.command.json, c.json);
    }
}

TEST (CommandLine, ModifiersAreTakenWithTheirCommands)
{
    for (const auto& c : modifierCases)
    {
        SCOPED_TRACE (c.arguments);
        const auto result = CommandLine::parse (split (c.arguments));
        ASSERT_TRUE (result.ok()) << result.error;
        EXPECT_EQ (result.command.dryRun, c.dryRun);
        EXPECT_EQ (result.command.quiet, c.quiet);
        EXPECT_EQ (result.command.system, c.system);
        EXPECT_DOUBLE_EQ (result.command.waitSeconds, c.waitSeconds);
    }
}

// Three equals signs with three roles: the first ends the option, the second ends the format, and
// the third belongs to the path, leaving "/a=b".
TEST (CommandLine, SetFolderAcceptsItsValueAfterAnEqualsSign)
{
    const auto result = CommandLine::parse ({ "--set-folder=lv2=/a=b" });
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (result.command.folderFormat, 2);
    EXPECT_EQ (result.command.folderPath, juce::String ("/a=b"));
}

// Driven by the option table, so a new option is covered without a change here. Parsing an option
// alone may still fail, for want of a value or a command; only an "unknown option" error counts
// against it.
TEST (CommandLine, HelpListsEveryOptionOfTheTableWithItsHelpLine)
{
    const auto help = CommandLine::helpText();

    for (size_t i = 0; i < CommandLine::numOptions; ++i)
    {
        const auto& option = CommandLine::options[i];
        SCOPED_TRACE (option.name);
        // The search text is two spaces, the short name with a comma if there is one, then the
        // long name, as in "  -h, --help". What follows it up to the line feed is kept. An option
        // missing from the help gives an empty line, which cannot end with a help text that has
        // any words.
        const auto line =
            help.fromFirstOccurrenceOf (
                    juce::String ("  ")
                        + (option.shortName != nullptr ? option.shortName + juce::String (", ") : juce::String())
                        + option.name,
                    false,
                    false)
                .upToFirstOccurrenceOf ("\n", false, false);
        // Only the end of the line is compared, so padding or a value's placeholder before the
        // help text may change freely.
        EXPECT_TRUE (line.endsWith (option.help)) << help;

        // Every option in the table is understood by the parser.
        EXPECT_FALSE (CommandLine::parse ({ option.name }).error.startsWith ("unknown option"));
    }

    EXPECT_TRUE (help.contains ("CLAP names no folder below /usr/local"));
}

TEST (CommandLine, SetFolderTakesTheFormatAndThePathAsGiven)
{
    for (const auto& c : folderCases)
    {
        SCOPED_TRACE (c.arguments);
        // The path may hold spaces: it is one argument, split here only at the first space.
        juce::StringArray arguments{ "--set-folder",
                                     juce::String (c.arguments).fromFirstOccurrenceOf (" ", false, false) };
        // Two arguments go in, whatever the path holds: "lv2=~/my lv2" arrives whole, as a shell
        // would pass it when quoted.
        const auto result = CommandLine::parse (arguments);
        ASSERT_TRUE (result.ok()) << result.error;
        EXPECT_EQ (result.command.action, Action::setFolder);
        EXPECT_EQ (result.command.folderFormat, c.format);
        EXPECT_EQ (result.command.folderPath, juce::String (c.path));
    }
}

TEST (CommandLine, RefusesUnknownWordsAndMissingValuesNamingTheWord)
{
    for (const auto& c : refusedCases)
    {
        SCOPED_TRACE (c.arguments);
        const auto result = CommandLine::parse (split (c.arguments));
        // EXPECT, unlike in the tests of accepted lines: the error can be read either way, so one
        // wrong row does not hide the rest.
        EXPECT_FALSE (result.ok());
        EXPECT_TRUE (result.error.contains (c.named)) << result.error;
    }
}

// A list that is given but empty differs from no list at all: "--install" alone means every
// format, so taking the empty word for that would install more than was asked.
TEST (CommandLine, AnEmptyFormatListIsRefused)
{
    const auto result = CommandLine::parse ({ "--install", "" });
    EXPECT_FALSE (result.ok());
}

TEST (CommandLine, UsageErrorLineHintsAtHelp)
{
    // The function adds the program's name in front and the hint behind, with no line feed; the
    // message itself passes through unchanged.
    const auto line = CommandLine::usageErrorLine ("unknown option '--x'");
    EXPECT_EQ (line, "vl_installer: unknown option '--x'; see vl_installer --help");
}

TEST (CommandLine, VersionLineNamesTheInstallerAndTheProductItCarries)
{
    // The exact text holds two separate versions, the installer's and the product's, so raising
    // either one means changing this line too.
    EXPECT_EQ (CommandLine::versionLine(), "Veltrona Plugin Manager 1.3.0 (Quillon 2.3.0)");
}
