// The command line's commands, driving the same install session as the window.
#include "CommandRunner.h"

#include "CliOutput.h"
#include "FormatRun.h"
#include "InstallerSession.h"
#include "MenuEntry.h"
#include "OtherCopies.h"
#include "SettingsFile.h"
#include "StatusReport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace CommandRunner
{
namespace
{
    juce::String nameOf (int format) { return formatTable[(size_t) format].name; }

    // What clean-up put right or left behind, from note first on: on stderr, whatever the verbosity.
    void tellCleanup (const InstallerSession& session, CliOutput& output, size_t first = 0)
    {
        for (const auto& line : session.cleanupLines (first))
            output.error (line);
    }

    // Every command starts as the window does: the settings file is read, or created with the default
    // folders when it is missing and its folder exists; a file that cannot be used is named on err. Without a
    // home folder there is no session. A system-wide command reads no settings: its folders are fixed. readOnly:
    // the settings file is read if it can be, and nothing on disk changes.
    std::unique_ptr<InstallerSession> startSession (bool system, CliOutput& output, bool readOnly = false)
    {
        if (system)
        {
            auto session = std::make_unique<InstallerSession> (juce::File ("/"));
            session->settingsFolder = juce::File();

            for (int i = 0; i < numFormats; ++i)
                session->installFolders[(size_t) i] = systemInstallFolder (i, systemRoot());

            if (! readOnly)
            {
                session->removeStaleStaging();
                tellCleanup (*session, output);
            }

            return session;
        }

        auto session = std::make_unique<InstallerSession>();

        if (session->homeProblem.isNotEmpty())
        {
            output.error ("no home folder: " + session->homeProblem + "; nothing was done");
            return nullptr;
        }

        // A dry run changes nothing, not even the settings file or the folders it names.
        if (readOnly)
        {
            const auto document = SettingsFile::readDocument (session->settingsFile());

            if (document.root != nullptr)
                for (const auto& format : formatTable)
                    if (document.root->hasAttribute (format.settingsKey))
                        session->applySetting (format.settingsKey,
                                               document.root->getStringAttribute (format.settingsKey));

            return session;
        }

        const auto outcome = session->readOrCreateSettings();

        if (const auto problem = SettingsFile::describe (outcome); problem.isNotEmpty())
            output.error ("the settings file " + session->settingsFile().getFullPathName() + " " + problem
                          + "; the default folders are used");

        // What killed runs left in the install folders goes.
        session->removeStaleStaging();
        tellCleanup (*session, output);

        return session;
    }

    int status (const CommandLine::Command& command, CliOutput& output)
    {
        const auto session = startSession (command.system, output);

        if (session == nullptr)
            return exitFailed;

        std::vector<StatusReport::Row> rows;

        for (int i = 0; i < numFormats; ++i)
            rows.push_back (StatusReport::rowOf (*session, i, systemRoot()));

        output.text (command.json ? StatusReport::json (rows) : StatusReport::text (rows).toStdString());
        return exitDone;
    }

    int installUninstallOrVerify (const CommandLine::Command& command, CliOutput& output)
    {
        const auto session = startSession (command.system, output, command.dryRun);

        if (session == nullptr)
            return exitFailed;

        // Bundles made as root are for every user, whatever umask the shell had.
        if (command.system)
            umask (022);

        const auto told = session->cleanupNotes.size();
        const auto results = FormatRun::carryOut (*session, command, output);
        tellCleanup (*session, output, told);
        return FormatRun::report (*session, command, results, output);
    }

    int setFolder (int format, const juce::String& path, CliOutput& output)
    {
        const auto session = startSession (false, output);

        if (session == nullptr)
            return exitFailed;

        const auto name = nameOf (format);

        // The text as given: making it a path would already have changed broken UTF-8 into something else.
        if (const auto problem = SettingsFile::checkValue (path); problem != SettingsFile::WriteProblem::none)
        {
            output.error ("cannot change the " + name + " folder: " + path + " " + SettingsFile::describe (problem)
                          + "; " + session->settingsFile().getFullPathName() + " was left as it was");
            return exitFailed;
        }

        const auto folder = SettingsFile::pathToFolder (path, session->home);

        if (folder.existsAsFile())
        {
            output.error (name + ": " + folder.getFullPathName() + " is a file, not a folder");
            return exitFailed;
        }

        // The user asked to keep a setting: the settings folder is made for it, and the file with the defaults.
        if (! session->settingsFolder.exists())
        {
            if (const auto made = session->settingsFolder.createDirectory(); made.failed())
            {
                output.error ("cannot change the " + name + " folder: cannot create "
                              + session->settingsFolder.getFullPathName() + ": " + made.getErrorMessage());
                return exitFailed;
            }

            output.note ("created " + session->settingsFolder.getFullPathName() + " for the settings file");
            session->readOrCreateSettings();
        }

        const auto file = session->settingsFile();

        if (! session->settingsFolder.isDirectory())
        {
            output.error ("cannot change the " + name + " folder: " + session->settingsFolder.getFullPathName()
                          + " is not a folder");
            return exitFailed;
        }

        if (SettingsFile::isReadOnly (file))
        {
            output.error ("cannot change the " + name + " folder: " + file.getFullPathName()
                          + " is read-only (its owner has no write permission); it was left as it is");
            return exitFailed;
        }

        if (const auto written = session->setInstallFolder (format, folder); ! written)
        {
            if (written.problem == SettingsFile::WriteProblem::notRewritable)
                output.error ("cannot change the " + name + " folder: " + file.getFullPathName()
                              + " is not a settings file that can be read and rewritten");
            else
                output.error ("cannot change the " + name + " folder: " + folder.getFullPathName() + " "
                              + SettingsFile::describe (written.problem) + "; " + file.getFullPathName()
                              + " was left as it was");

            return exitFailed;
        }

        output.line (name + " install folder: " + folder.getFullPathName());
        return exitDone;
    }

    int runCommand (const CommandLine::Command& command, CliOutput& output)
    {
        using CommandLine::Action;

        if (command.system && geteuid() != 0)
        {
            output.error ("--system changes the folders of every user and needs root; nothing was done");
            return exitUsage;
        }

        switch (command.action)
        {
            case Action::help:
                output.text (CommandLine::helpText().toStdString());
                return exitDone;
            case Action::version:
                output.text ((CommandLine::versionLine() + "\n").toStdString());
                return exitDone;
            case Action::status:
                return status (command, output);
            case Action::install:
            case Action::uninstall:
            case Action::verify:
                return installUninstallOrVerify (command, output);
            case Action::setFolder:
                return setFolder (command.folderFormat, command.folderPath, output);
            case Action::addToMenu:
                return MenuEntry::add (output);
            case Action::removeFromMenu:
                return MenuEntry::remove (output);
            case Action::openWindow:
                break;
        }

        return exitUsage;
    }
} // namespace

int run (const CommandLine::Command& command, std::ostream& out, std::ostream& err)
{
    CliOutput output (out, err, command.quiet);
    return output.finish (runCommand (command, output));
}
} // namespace CommandRunner
