// The command line's commands, driving the same install session as the window.
#include "CommandRunner.h"
#include "InstallerSession.h"
#include "MenuEntry.h"
#include "RunProgress.h"
#include "SettingsFile.h"

namespace CommandRunner
{
namespace
{
    // In the order of FormatStatus::State.
    const char* const stateWords[] = { "not installed", "installed", "needs update", "not configured" };
    const char* const stateKeys[] = { "not-installed", "installed", "needs-update", "not-configured" };

    juce::String nameOf (int format) { return formatTable[(size_t) format].name; }

    // Every command starts as the window does: the settings file is read, or created with the default
    // folders when it is missing and its folder exists; a file that cannot be used is named on err. Without a
    // home folder there is no session: one line on err, and nothing is read or written.
    std::unique_ptr<InstallerSession> startSession (std::ostream& err)
    {
        auto session = std::make_unique<InstallerSession>();

        if (session->homeProblem.isNotEmpty())
        {
            err << "no home folder: " << session->homeProblem << "; nothing was done" << std::endl;
            return nullptr;
        }

        const auto outcome = session->readOrCreateSettings();

        if (const auto problem = SettingsFile::describe (outcome); problem.isNotEmpty())
            err << "the settings file " << session->settingsFile().getFullPathName() << " " << problem
                << "; the default folders are used" << std::endl;

        // What killed runs left in the install folders goes.
        session->removeStaleStaging();

        return session;
    }

    StatusRow statusOf (const InstallerSession& session, int format)
    {
        StatusRow row;
        row.format = nameOf (format);

        const auto status = session.status (format);
        row.state = status.state;

        if (status.state != FormatStatus::notConfigured)
        {
            row.version = status.installedVersion;
            row.folder = session.installFolders[(size_t) format].getFullPathName();
        }

        return row;
    }

    int status (bool json, std::ostream& out, std::ostream& err)
    {
        const auto session = startSession (err);

        if (session == nullptr)
            return exitFailed;

        std::array<StatusRow, numFormats> rows;

        for (int i = 0; i < numFormats; ++i)
            rows[(size_t) i] = statusOf (*session, i);

        out << (json ? statusJson (rows) : statusText (rows));
        return exitDone;
    }

    juce::String outcomeLine (const InstallerSession& session, int format, bool wasPresent)
    {
        const auto folder = session.installFolders[(size_t) format].getFullPathName();

        if (! session.runWasUninstall)
            return "installed " + session.product.version + " in " + folder;

        return wasPresent ? "uninstalled from " + folder : "nothing to uninstall in " + folder;
    }

    int installOrUninstall (const std::array<bool, numFormats>& chosen,
                            bool uninstall,
                            std::ostream& out,
                            std::ostream& err)
    {
        const auto session = startSession (err);

        if (session == nullptr)
            return exitFailed;

        session->formatSelected = chosen;
        std::array<bool, numFormats> wasPresent{};

        for (int i = 0; i < numFormats; ++i)
            wasPresent[(size_t) i] = session->bundleOf (i).exists();

        {
            std::unique_ptr<RunProgress> progress;

            if (RunProgress::wantedOnStandardError())
                progress = std::make_unique<RunProgress> (err, uninstall ? "Uninstalling" : "Installing", chosen);

            RunOptions options;
            options.onLongWait = [&err]
            { err << "Waiting for another run of the installer to finish with these folders ..." << std::endl; };
            options.formatDone = [&progress] (int format)
            {
                if (progress != nullptr)
                    progress->formatDone (format);
            };
            session->run (uninstall, options);
        }

        for (int i = 0; i < numFormats; ++i)
        {
            const auto& result = session->runResults[(size_t) i];

            if (! result.attempted)
                continue;

            if (result.succeeded())
            {
                out << nameOf (i) << ": " << outcomeLine (*session, i, wasPresent[(size_t) i]) << std::endl;
                continue;
            }

            out << nameOf (i) << ": " << (uninstall ? "uninstall" : "install") << " failed" << std::endl;
            err << nameOf (i) << ": " << reasonText (result)
                << (result.error == InstallError::notConfigured ? " (see --set-folder)" : "") << std::endl;
        }

        return session->runSucceeded() ? exitDone : exitFailed;
    }

    int setFolder (int format, const juce::String& path, std::ostream& out, std::ostream& err)
    {
        const auto session = startSession (err);

        if (session == nullptr)
            return exitFailed;

        const auto folder = SettingsFile::pathToFolder (path, session->home);

        if (folder.existsAsFile())
        {
            err << nameOf (format) << ": " << folder.getFullPathName() << " is a file, not a folder" << std::endl;
            return exitFailed;
        }

        const auto file = session->settingsFile();

        if (! session->settingsFolder.isDirectory())
        {
            err << "cannot change the " << nameOf (format) << " folder: " << session->settingsFolder.getFullPathName()
                << " does not exist" << std::endl;
            return exitFailed;
        }

        if (! session->setInstallFolder (format, folder))
        {
            err << "cannot change the " << nameOf (format) << " folder: " << file.getFullPathName()
                << " is not a settings file that can be read and rewritten" << std::endl;
            return exitFailed;
        }

        out << nameOf (format) << " install folder: " << folder.getFullPathName() << std::endl;
        return exitDone;
    }

    juce::String padded (const juce::String& text, int width) { return text.paddedRight (' ', width) + " "; }
} // namespace

juce::String statusText (const std::array<StatusRow, numFormats>& rows)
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

juce::String statusJson (const std::array<StatusRow, numFormats>& rows)
{
    juce::Array<juce::var> list;

    for (const auto& row : rows)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("format", row.format);
        object->setProperty ("state", stateKeys[row.state]);
        object->setProperty ("version", row.version.isEmpty() ? juce::var() : juce::var (row.version));
        object->setProperty ("folder", row.folder);
        list.add (juce::var (object.release()));
    }

    return juce::JSON::toString (juce::var (list)) + "\n";
}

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
            return status (command.json, out, err);
        case Action::install:
        case Action::uninstall:
            return installOrUninstall (command.formats, command.action == Action::uninstall, out, err);
        case Action::setFolder:
            return setFolder (command.folderFormat, command.folderPath, out, err);
        case Action::addToMenu:
            return MenuEntry::add (out, err);
        case Action::removeFromMenu:
            return MenuEntry::remove (out, err);
        case Action::openWindow:
            break;
    }

    return exitUsage;
}
} // namespace CommandRunner
