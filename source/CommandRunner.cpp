// The command line's commands, on the same settings file, status detection and install engine as the window.
#include "CommandRunner.h"
#include "BinaryData.h"
#include "FormatStatus.h"
#include "InstallEngine.h"
#include "MainComponent.h"
#include "ProductConfig.h"
#include "RunProgress.h"
#include "SettingsFile.h"
#include "Shared.h"

namespace CommandRunner
{
namespace
{
    // Both tables are indexed by StatusRow's state, so their order must follow its enumerators,
    // and a new state needs an entry in each. The words with spaces go to the text table, the
    // hyphenated keys to the JSON.
    const char* const stateWords[] = { "installed", "not installed", "needs update", "not configured" };
    const char* const stateKeys[] = { "installed", "not-installed", "needs-update", "not-configured" };

    // What every command starts from, exactly as the window's start: the settings file is read, or created
    // with the default folders when it is missing and its folder exists.
    struct Installation
    {
        // The default folders are filled in first because readOrCreate is handed them. Since it
        // may create the file, even a status command can write to disk.
        Installation()
        {
            const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
            settingsFile = SettingsFile::fileIn (home.getChildFile ("Music/Veltrona"));
            installFolders = SettingsFile::defaultInstallFolders (home);
            SettingsFile::readOrCreate (settingsFile, installFolders);
        }

        juce::File settingsFile;
        std::array<juce::File, 3> installFolders;
        // Status detection and the bundle names of a run both build on this one name, so they look
        // for the same bundle.
        const juce::String productName = MainComponent::productNameForBundles (ProductConfig::productName);
        const juce::String productVersion = ProductConfig::productVersion;
    };

    // A juce::File with an empty path stands for a format without a folder.
    bool isConfigured (const juce::File& folder) { return folder.getFullPathName().isNotEmpty(); }

    // A format without a folder returns early, with version and folder left empty, so detection is
    // not run on an empty path.
    StatusRow statusOf (const Installation& installation, int format)
    {
        const auto& folder = installation.installFolders[(size_t) format];
        StatusRow row;
        row.format = format_names[format];

        if (! isConfigured (folder))
        {
            row.state = StatusRow::notConfigured;
            return row;
        }

        const auto status = detectFormatStatus (format, folder, installation.productName, installation.productVersion);
        // Whatever detection reports besides installed and needsUpdate is shown as not installed.
        row.state = status.state == FormatStatus::installed     ? StatusRow::installed
                    : status.state == FormatStatus::needsUpdate ? StatusRow::needsUpdate
                                                                : StatusRow::notInstalled;
        row.version = status.installedVersion;
        row.folder = folder.getFullPathName();
        return row;
    }

    // The exit code is exitDone whatever the rows say; a script has to read the states from the
    // output.
    int status (bool json, std::ostream& out)
    {
        const Installation installation;
        std::array<StatusRow, 3> rows;

        for (int i = 0; i < numFormats; ++i)
            rows[(size_t) i] = statusOf (installation, i);

        out << (json ? statusJson (rows) : statusText (rows));
        return exitDone;
    }

    // Words a success only. Removing an absent bundle also succeeds, so wasPresent decides which
    // of the two uninstall lines is true.
    juce::String outcomeLine (const Installation& installation, int format, bool uninstall, bool wasPresent)
    {
        const auto folder = installation.installFolders[(size_t) format].getFullPathName();

        if (! uninstall)
            return "installed " + installation.productVersion + " in " + folder;

        return wasPresent ? "uninstalled from " + folder : "nothing to uninstall in " + folder;
    }

    // Runs the chosen formats and reports them in format order after all have finished. One
    // failure makes the exit code exitFailed, but the remaining formats are still reported.
    int installOrUninstall (const std::array<bool, 3>& chosen, bool uninstall, std::ostream& out, std::ostream& err)
    {
        // Kept in format order: the same index picks the archive, the chosen flag, the install
        // folder and the extension.
        static const std::array<std::pair<const char*, int>, 3> archives{ {
            { BinaryData::vst3_zip, BinaryData::vst3_zipSize },
            { BinaryData::clap_zip, BinaryData::clap_zipSize },
            { BinaryData::lv2_zip, BinaryData::lv2_zipSize },
        } };

        const Installation installation;
        std::array<InstallJob, 3> jobs;
        std::array<bool, 3> wasPresent{};

        for (size_t i = 0; i < jobs.size(); ++i)
        {
            jobs[i].selected = chosen[i];
            jobs[i].installFolder = installation.installFolders[i];
            // For example "Quillon" and ".vst3" give "Quillon.vst3", the one name the archive must
            // hold at its top level.
            jobs[i].bundleName = installation.productName + format_extensions[(int) i];
            jobs[i].archiveData = archives[i].first;
            jobs[i].archiveSize = (size_t) archives[i].second;
            // This has to be asked before the run: after an uninstall the bundle is gone whether
            // or not it was there.
            wasPresent[i] = installedBundle ((int) i, jobs[i].installFolder, installation.productName).exists();
        }

        std::array<FormatResult, 3> results;

        {
            // The scope destroys the progress display before the first result line, as both write
            // to err. The pointer stays null when no display is wanted.
            std::unique_ptr<RunProgress> progress;

            if (RunProgress::wantedOnStandardError())
                progress = std::make_unique<RunProgress> (err, uninstall ? "Uninstalling" : "Installing", chosen);

            results = InstallEngine::run (jobs, uninstall);
        }

        auto exitCode = exitDone;

        for (int i = 0; i < numFormats; ++i)
        {
            const auto& result = results[(size_t) i];

            // Formats that were not chosen print nothing.
            if (! result.attempted)
                continue;

            const juce::String name = format_names[i];

            if (result.succeeded())
            {
                out << name << ": " << outcomeLine (installation, i, uninstall, wasPresent[(size_t) i]) << std::endl;
                continue;
            }

            // A failure appears on both streams: out keeps one line for each attempted format, and
            // err carries the reason.
            out << name << ": " << (uninstall ? "uninstall" : "install") << " failed" << std::endl;
            err << name << ": " << reasonText (result)
                << (result.error == InstallError::notConfigured ? " (see --set-folder)" : "") << std::endl;
            exitCode = exitFailed;
        }

        return exitCode;
    }

    // The path is checked before the Installation is built, so a path that names a file is refused
    // before a settings file can be created.
    int setFolder (int format, const juce::String& path, std::ostream& out, std::ostream& err)
    {
        const juce::String name = format_names[format];
        const auto folder = SettingsFile::pathToFolder (path);

        // A folder that does not exist yet passes, since installing creates it along with its
        // parents.
        if (folder.existsAsFile())
        {
            err << name << ": " << folder.getFullPathName() << " is a file, not a folder" << std::endl;
            return exitFailed;
        }

        const Installation installation;
        const auto& file = installation.settingsFile;

        // Building the Installation has already created a missing file where it could, so if there
        // is still none, the command stops before writing.
        if (! file.existsAsFile())
        {
            err << "cannot change the " << name << " folder: " << file.getParentDirectory().getFullPathName()
                << " does not exist" << std::endl;
            return exitFailed;
        }

        const auto key = settings_keys[format];
        // The same full path is written and later compared, so a relative or shortened input
        // cannot make the check below fail.
        const auto fullPath = folder.getFullPathName();
        SettingsFile::writeSetting (file, key, fullPath);

        // writeSetting leaves a file it cannot parse or write alone: read it back to know.
        const auto written = juce::parseXML (file);

        // No document means the file did not parse. A different value means the write did not
        // take; an absent attribute reads as empty text and so differs from a real path.
        if (written == nullptr || written->getStringAttribute (key) != fullPath)
        {
            err << "cannot change the " << name << " folder: " << file.getFullPathName()
                << (written == nullptr ? " is not a settings file it can read" : " could not be written") << std::endl;
            return exitFailed;
        }

        out << name << " install folder: " << fullPath << std::endl;
        return exitDone;
    }

    // Longer text is not cut, and the extra space keeps columns apart even then: "installed" at
    // width 14 takes 15 characters.
    juce::String padded (const juce::String& text, int width) { return text.paddedRight (' ', width) + " "; }
} // namespace

// The state column's 14 is the length of "not configured", its longest word. A row without a
// folder would end in padding, which trimEnd removes.
juce::String statusText (const std::array<StatusRow, 3>& rows)
{
    juce::String text;

    for (const auto& row : rows)
    {
        const auto line =
            padded (row.format, 4) + padded (stateWords[row.state], 14) + padded (row.version, 7) + row.folder;
        text << line.trimEnd() << "\n";
    }

    return text;
}

// An empty version becomes null, while an empty folder stays an empty string, so a reader must
// expect both forms in a row that is not configured.
juce::String statusJson (const std::array<StatusRow, 3>& rows)
{
    juce::Array<juce::var> list;

    for (const auto& row : rows)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("format", row.format);
        object->setProperty ("state", stateKeys[row.state]);
        object->setProperty ("version", row.version.isEmpty() ? juce::var() : juce::var (row.version));
        object->setProperty ("folder", row.folder);
        // The var takes over the released object and counts references to it, so it must not be
        // deleted here.
        list.add (juce::var (object.release()));
    }

    return juce::JSON::toString (juce::var (list)) + "\n";
}

// Returns the process's exit code. openWindow is no console command: it prints nothing and ends in
// exitUsage, so the caller has to deal with it before coming here.
int run (const CommandLine::Command& command, std::ostream& out, std::ostream& err)
{
    using CommandLine::Action;

    switch (command.action)
    {
        case Action::help:
            out << CommandLine::helpText();
            return exitDone;
        case Action::version:
            out << CommandLine::versionLine() << std::endl;
            return exitDone;
        case Action::status:
            return status (command.json, out);
        case Action::install:
        case Action::uninstall:
            return installOrUninstall (command.formats, command.action == Action::uninstall, out, err);
        case Action::setFolder:
            return setFolder (command.folderFormat, command.folderPath, out, err);
        case Action::openWindow:
            break;
    }

    return exitUsage;
}
} // namespace CommandRunner
