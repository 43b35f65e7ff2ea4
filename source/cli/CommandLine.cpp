// Parsing the command line, and the texts that need nothing but the build's constants.
#include "CommandLine.h"
#include "ProductConfig.h"
#include "ProjectInfo.h"
#include "Formats.h"

namespace CommandLine
{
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

    // "vst3,LV2" or "all" into the chosen formats; the error names the word it could not take.
    juce::String parseFormats (const juce::String& list, std::array<bool, numFormats>& formats)
    {
        formats = {};

        if (list.isEmpty())
            return "empty format list";

        for (const auto& word : juce::StringArray::fromTokens (list, ",", {}))
        {
            if (word.isEmpty())
                return "empty format name in " + quoted (list);

            if (word.equalsIgnoreCase (allFormats))
            {
                formats.fill (true);
                continue;
            }

            const auto format = formatNamed (word);

            if (format < 0)
                return "unknown format " + quoted (word) + " (formats: " + formatList() + ", " + allFormats + ")";

            formats[(size_t) format] = true;
        }

        return {};
    }

    juce::String parseFolderSetting (const juce::String& setting, Command& command)
    {
        if (! setting.containsChar ('='))
            return "--set-folder needs FORMAT=PATH, not " + quoted (setting);

        const auto name = setting.upToFirstOccurrenceOf ("=", false, false);
        command.folderFormat = formatNamed (name);
        command.folderPath = setting.fromFirstOccurrenceOf ("=", false, false);

        if (command.folderFormat < 0)
            return "unknown format " + quoted (name) + " in " + quoted (setting) + " (formats: " + formatList() + ")";

        if (command.folderPath.isEmpty())
            return "--set-folder needs a folder after '=' in " + quoted (setting);

        return {};
    }

    struct Option
    {
        const char* word;
        Action action;
    };

    constexpr Option actionOptions[] = {
        { "--status", Action::status },
        { "--install", Action::install },
        { "--uninstall", Action::uninstall },
        { "--set-folder", Action::setFolder },
        { "--help", Action::help },
        { "-h", Action::help },
        { "--version", Action::version },
        { "-V", Action::version },
        { "--add-to-menu", Action::addToMenu },
        { "--remove-from-menu", Action::removeFromMenu },
    };

    bool isOption (const juce::String& word) { return word.startsWithChar ('-') && word.length() > 1; }
} // namespace

ParseResult parse (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& command = result.command;
    juce::String actionWord, jsonWord;

    const auto fail = [&result] (const juce::String& error)
    {
        result.error = error;
        return result;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& word = arguments[i];

        if (word == "--json")
        {
            command.json = true;
            jsonWord = word;
            continue;
        }

        const auto* option = std::find_if (std::begin (actionOptions),
                                           std::end (actionOptions),
                                           [&word] (const Option& o) { return word == o.word; });

        if (option == std::end (actionOptions))
            return fail (isOption (word) ? "unknown option " + quoted (word) : "unexpected argument " + quoted (word));

        if (actionWord.isNotEmpty())
            return fail (quoted (word) + " cannot be combined with " + quoted (actionWord));

        actionWord = word;
        command.action = option->action;
        const auto hasValue = i + 1 < arguments.size() && ! isOption (arguments[i + 1]);

        if (command.action == Action::install || command.action == Action::uninstall)
        {
            if (! hasValue)
                command.formats.fill (true);
            else if (auto error = parseFormats (arguments[++i], command.formats); error.isNotEmpty())
                return fail (error);
        }
        else if (command.action == Action::setFolder)
        {
            if (! hasValue)
                return fail ("--set-folder needs FORMAT=PATH");

            if (auto error = parseFolderSetting (arguments[++i], command); error.isNotEmpty())
                return fail (error);
        }
    }

    if (command.json && command.action != Action::status)
        return fail (quoted (jsonWord) + " works only with --status");

    return result;
}

juce::String usageErrorLine (const juce::String& error)
{
    return juce::String (ProjectInfo::projectName) + ": " + error + "; see " + ProjectInfo::projectName + " --help";
}

juce::String versionLine()
{
    return juce::String (ProjectInfo::displayName) + " " + ProjectInfo::versionString + " ("
           + ProductConfig::productName + " " + ProductConfig::productVersion + ")";
}

juce::String helpText()
{
    const juce::String program (ProjectInfo::projectName);

    return "Usage: " + program + " [COMMAND]\n\n" + "Installs " + ProductConfig::productName + " "
           + ProductConfig::productVersion
           + " for the current user. Without a command it opens the window.\n\n"
             "Commands:\n"
             "  --status [--json]         what is installed where\n"
             "  --install [FORMATS]       install the chosen formats\n"
             "  --uninstall [FORMATS]     remove the chosen formats\n"
             "  --set-folder FORMAT=PATH  change a format's install folder in the shared settings file\n"
             "  --add-to-menu             list this program in the desktop's application menu\n"
             "  --remove-from-menu        take it out of the menu again\n"
             "  -h, --help                show this help\n"
             "  -V, --version             show the installer's and the product's version\n\n"
             "FORMATS: a comma-separated list of "
           + formatList() + ", or " + allFormats
           + " (the default); case does not matter.\n"
             "Install folders are kept in ~/Music/Veltrona/PluginManagerSettings.txt.\n\n"
             "Exit status: 0 done, 1 a format or the settings file failed (or no display for the window),\n"
             "2 the command line was not understood.\n";
}
} // namespace CommandLine
