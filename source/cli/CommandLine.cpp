// Parsing the command line from one table of options, and the texts that need nothing but the build's constants.
#include "CommandLine.h"
#include "Formats.h"
#include "ProductConfig.h"
#include "ProjectInfo.h"
#include "TerminalText.h"

#include <algorithm>

namespace CommandLine
{
// parse() looks words up here and helpText() prints the rows, so a new row appears in the help by
// itself. Action::openWindow marks a modifier, which adjusts a command instead of choosing one. A
// new modifier also needs its own branch in parse(), where an unmatched one is read as --wait, and
// a row in the modifiers table, without which it is accepted with every command.
const OptionInfo options[] = {
    { "--status", nullptr, nullptr, false, Action::status, "what is installed where, and other copies hosts may load" },
    { "--install", nullptr, "FORMATS", true, Action::install, "install the chosen formats" },
    { "--uninstall", nullptr, "FORMATS", true, Action::uninstall, "remove the chosen formats" },
    { "--verify", nullptr, "FORMATS", true, Action::verify, "compare the installed bundles with the ones carried" },
    { "--set-folder", nullptr, "FORMAT=PATH", false, Action::setFolder, "change a format's install folder" },
    { "--add-to-menu",
      nullptr,
      nullptr,
      false,
      Action::addToMenu,
      "list this program in the desktop's application menu" },
    { "--remove-from-menu", nullptr, nullptr, false, Action::removeFromMenu, "take it out of the menu again" },
    { "--help", "-h", nullptr, false, Action::help, "show this help" },
    { "--version", "-V", nullptr, false, Action::version, "show the installer's and the product's version" },
    { "--json", nullptr, nullptr, false, Action::openWindow, "status and results as JSON, for scripts" },
    { "--dry-run", nullptr, nullptr, false, Action::openWindow, "say what would change, and change nothing" },
    { "--quiet", nullptr, nullptr, false, Action::openWindow, "print only errors" },
    { "--wait", nullptr, "SECONDS", false, Action::openWindow, "give up after waiting this long for another run" },
    { "--system",
      nullptr,
      nullptr,
      false,
      Action::openWindow,
      "root only: the system folders /usr/local/lib/vst3, /usr/local/lib/lv2 and /usr/lib/clap" },
};

// Counted here because the header declares the array without a size, so other files cannot work it
// out.
const size_t numOptions = sizeof (options) / sizeof (options[0]);

namespace
{
    const char* const allFormats = "all";

    // The format named by a word (any case; the table's names are upper case), or -1.
    int formatNamed (const juce::String& word) { return formatWithName (word.toUpperCase()); }

    juce::String formatList()
    {
        juce::StringArray names;

        for (const auto& format : formatTable)
            names.add (juce::String (format.name).toLowerCase());

        return names.joinIntoString (", ");
    }

    juce::String quoted (const juce::String& word) { return "'" + word + "'"; }

    bool takesFormats (Action action)
    {
        return action == Action::install || action == Action::uninstall || action == Action::verify;
    }

    // "vst3,LV2" or "all" into the chosen formats; the error names the word it could not take.
    juce::String parseFormats (const juce::String& list, std::array<bool, numFormats>& formats)
    {
        // Cleared first, so a list replaces whatever was chosen before, including the "all
        // formats" that parse() fills in for a command without a list.
        formats = {};

        if (list.isEmpty())
            return "empty format list";

        // Empty words are kept by the split, so "vst3,,lv2" and "vst3," are refused instead of
        // being read as shorter lists.
        for (const auto& word : juce::StringArray::fromTokens (list, ",", {}))
        {
            if (word.isEmpty())
                return "empty format name in " + quoted (list);

            if (word.equalsIgnoreCase (allFormats))
            {
                // Goes on with the loop instead of returning, so the remaining words are still
                // checked: "all,foo" is an error.
                formats.fill (true);
                continue;
            }

            const auto format = formatNamed (word);

            if (format < 0)
                return "unknown format " + quoted (word) + " (formats: " + formatList() + ", " + allFormats + ")";

            // Naming a format twice just sets the same flag again.
            formats[(size_t) format] = true;
        }

        return {};
    }

    juce::String parseFolderSetting (const juce::String& setting, Command& command)
    {
        if (! setting.containsChar ('='))
            return "--set-folder needs FORMAT=PATH, not " + quoted (setting);

        // Splits at the first '=' only, so the folder itself may hold one: "vst3=/a=b" gives the
        // format vst3 and the path "/a=b". The path is stored as typed; nothing here checks that
        // it exists.
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false);
        command.folderFormat = formatNamed (name);
        command.folderPath = setting.fromFirstOccurrenceOf ("=", false, false);

        if (command.folderFormat < 0)
            return "unknown format " + quoted (name) + " in " + quoted (setting) + " (formats: " + formatList() + ")";

        if (command.folderPath.isEmpty())
            return "--set-folder needs a folder after '=' in " + quoted (setting);

        return {};
    }

    juce::String parseSeconds (const juce::String& value, double& seconds)
    {
        // Taking the dots out leaves the digits, and the difference in length counts the dots.
        // "1.5" leaves "15" with one dot and passes; "1.2.3" has two and fails, and "." leaves no
        // digits. A sign is not a digit either, so an accepted value is never negative and cannot
        // be mistaken for the default of -1, which means no bound.
        const auto digits = value.removeCharacters (".");

        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || value.length() - digits.length() > 1)
            return "--wait needs a number of seconds, not " + quoted (value);

        seconds = value.getDoubleValue();
        return {};
    }

    // A lone "-" does not count as an option, but "--" does, so parse() never takes "--" as the
    // value of the option before it.
    bool isOption (const juce::String& word) { return word.startsWithChar ('-') && word.length() > 1; }

    const OptionInfo* optionNamed (const juce::String& name)
    {
        // Names must match exactly, case included; there are no abbreviations.
        const auto* end = options + numOptions;
        const auto* found = std::find_if (options,
                                          end,
                                          [&name] (const OptionInfo& o) {
                                              return name == o.name || (o.shortName != nullptr && name == o.shortName);
                                          });
        return found == end ? nullptr : found;
    }

    // The modifiers, and the commands each one goes with.
    struct Modifier
    {
        const char* name;
        std::initializer_list<Action> commands;
        const char* commandNames;
    };

    // parse() checks these after its loop. Action::openWindow is in none of the lists, so a
    // modifier without a command is a usage error and does not open the window.
    const Modifier modifiers[] = {
        { "--json",
          { Action::status, Action::install, Action::uninstall, Action::verify },
          "--status, --install, --uninstall and --verify" },
        { "--dry-run", { Action::install, Action::uninstall }, "--install and --uninstall" },
        { "--quiet", { Action::install, Action::uninstall, Action::verify }, "--install, --uninstall and --verify" },
        { "--wait", { Action::install, Action::uninstall }, "--install and --uninstall" },
        { "--system",
          { Action::status, Action::install, Action::uninstall, Action::verify },
          "--status, --install, --uninstall and --verify" },
    };
} // namespace

ParseResult parse (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& command = result.command;

    // Returns a copy of the result with whatever was parsed so far still in the command, so
    // callers must check ok() before using it.
    const auto fail = [&result] (const juce::String& error)
    {
        result.error = error;
        return result;
    };

    // Help wins over everything else before "--", even over words it does not know.
    for (const auto& word : arguments)
    {
        if (word == "--")
            break;

        if (word == "--help" || word == "-h")
        {
            command.action = Action::help;
            return result;
        }
    }

    // The command as it was typed, for the error messages. Being non-empty also records that a
    // command was given.
    juce::String actionWord;
    juce::StringArray modifiersGiven;
    bool formatsGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& word = arguments[i];

        // Only a format list may follow "--".
        if (word == "--")
        {
            // A "--" with nothing after it is accepted and changes nothing.
            if (i + 1 >= arguments.size())
                break;

            // The command must come before "--" and must not have its list yet: "--install --
            // vst3" works, while "--install=lv2 -- vst3" is refused.
            if (! takesFormats (command.action) || formatsGiven)
                return fail ("unexpected argument " + quoted (arguments[i + 1]));

            if (i + 2 < arguments.size())
                return fail ("unexpected argument " + quoted (arguments[i + 2]));

            if (auto error = parseFormats (arguments[i + 1], command.formats); error.isNotEmpty())
                return fail (error);

            formatsGiven = true;
            break;
        }

        // Only long options are split at '='. "-h=1" stays whole, matches no row and is reported
        // as an unknown option.
        const auto hasInline = word.startsWith ("--") && word.containsChar ('=');
        const auto name = hasInline ? word.upToFirstOccurrenceOf ("=", false, false) : word;
        const auto* option = optionNamed (name);

        if (option == nullptr)
            return fail (isOption (word) ? "unknown option " + quoted (name) : "unexpected argument " + quoted (word));

        juce::String value;
        bool hasValue = false;

        if (option->value == nullptr)
        {
            if (hasInline)
                return fail (quoted (name) + " takes no value, not " + quoted (word));
        }
        else if (hasInline)
        {
            // May be empty, yet it counts as given: "--install=" fails with "empty format list"
            // instead of quietly meaning all formats.
            value = word.fromFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }
        else if (i + 1 < arguments.size() && ! isOption (arguments[i + 1]))
        {
            // Moves the index as well, so the loop does not meet the value again as a word of its
            // own. Only the very next word qualifies: in "--install --quiet vst3" the last word is
            // an unexpected argument.
            value = arguments[++i];
            hasValue = true;
        }
        else if (! option->valueOptional)
        {
            return fail (juce::String (option->name) + " needs " + option->value);
        }

        if (option->action == Action::openWindow)
        {
            const juce::String modifier (option->name);
            // Repeating a modifier is harmless; of several --wait values the last one counts.
            modifiersGiven.addIfNotAlreadyThere (modifier);

            if (modifier == "--json")
                command.json = true;
            else if (modifier == "--dry-run")
                command.dryRun = true;
            else if (modifier == "--quiet")
                command.quiet = true;
            else if (modifier == "--system")
                command.system = true;
            else if (auto error = parseSeconds (value, command.waitSeconds); error.isNotEmpty())
                return fail (error);

            // Modifiers stop here, so they neither set the command nor clash with one.
            continue;
        }

        // Giving the same command twice is refused too.
        if (actionWord.isNotEmpty())
            return fail (quoted (name) + " cannot be combined with " + quoted (actionWord));

        actionWord = name;
        command.action = option->action;

        if (takesFormats (command.action))
        {
            // Records whether a list came with the option. Without one all formats are chosen, but
            // a list after "--" may still replace them.
            formatsGiven = hasValue;

            if (! hasValue)
                command.formats.fill (true);
            else if (auto error = parseFormats (value, command.formats); error.isNotEmpty())
                return fail (error);
        }
        else if (command.action == Action::setFolder)
        {
            if (auto error = parseFolderSetting (value, command); error.isNotEmpty())
                return fail (error);
        }
    }

    // Runs once all words are read, because a modifier may stand before its command: "--json
    // --status" is as good as "--status --json".
    for (const auto& modifier : modifiers)
    {
        if (! modifiersGiven.contains (modifier.name))
            continue;

        if (std::find (modifier.commands.begin(), modifier.commands.end(), command.action) == modifier.commands.end())
            return fail (quoted (modifier.name) + " works only with " + modifier.commandNames
                         + (actionWord.isEmpty() ? juce::String() : ", not with " + quoted (actionWord)));
    }

    return result;
}

juce::String usageErrorLine (const juce::String& error)
{
    // The error quotes words from the command line, so it is escaped to keep control characters
    // off the terminal and the message on one line.
    return juce::String (ProjectInfo::projectName) + ": " + TerminalText::escaped (error) + "; see "
           + ProjectInfo::projectName + " --help";
}

juce::String versionLine()
{
    return juce::String (ProjectInfo::displayName) + " " + ProjectInfo::versionString + " ("
           + ProductConfig::productName + " " + ProductConfig::productVersion + ")";
}

juce::String helpText()
{
    const juce::String program (ProjectInfo::projectName);

    // Called twice, once for the commands and once for the modifiers, each time keeping the
    // table's order.
    const auto optionLines = [] (bool commands)
    {
        juce::String lines;

        for (size_t i = 0; i < numOptions; ++i)
        {
            const auto& option = options[i];

            // True for a row of the other group: with commands set, a row marked openWindow is
            // skipped.
            if ((option.action != Action::openWindow) != commands)
                continue;

            juce::String left (option.shortName != nullptr ? juce::String (option.shortName) + ", " : juce::String());
            left << option.name;

            // Brackets show that the value may be left out: "--install [FORMATS]" against "--wait
            // SECONDS".
            if (option.value != nullptr)
                left << (option.valueOptional ? " [" + juce::String (option.value) + "]"
                                              : " " + juce::String (option.value));

            // The padding fits the longest entry, "--set-folder FORMAT=PATH", which has exactly 24
            // characters. A longer one would not be cut but would push its help text out of the
            // column.
            lines << "  " << left.paddedRight (' ', 24) << "  " << option.help << "\n";
        }

        return lines;
    };

    return "Usage: " + program + " [COMMAND] [OPTIONS] [-- FORMATS]\n\n" + "Installs " + ProductConfig::productName
           + " " + ProductConfig::productVersion
           + " for the current user. Without a command it opens the window.\n\n"
             "Commands:\n"
           + optionLines (true) + "\nOptions:\n" + optionLines (false) + "\nFORMATS: a comma-separated list of "
           + formatList() + ", or " + allFormats
           + " (the default); case does not matter.\n"
             "Options take their value as the next word or after '=' (--install=vst3, --wait=10).\n"
             "Install folders are kept in ~/Music/Veltrona/PluginManagerSettings.txt; --system reads no settings.\n"
             "CLAP names no folder below /usr/local, so --system puts CLAP in /usr/lib/clap.\n\n"
             "Exit status: 0 done (--verify: every chosen format is as carried), 1 a format, the settings file or\n"
             "the output failed (or no display for the window), 2 the command line was not understood or --system\n"
             "was used without root; nothing was touched.\n";
}
} // namespace CommandLine
