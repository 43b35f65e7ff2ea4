// Process entry and the application object.
#include "CommandLine.h"
#include "CommandRunner.h"
#include "DisplayCheck.h"
#include "MainWindow.h"

#include "ProjectInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

class vl_installerApplication final : public juce::JUCEApplication
{
public:
    vl_installerApplication() = default;

    const juce::String getApplicationName() override { return ProjectInfo::projectName; }
    const juce::String getApplicationVersion() override { return ProjectInfo::versionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<MainWindow> (ProjectInfo::displayName);
    }

    void shutdown() override { mainWindow = nullptr; }

    void systemRequestedQuit() override
    {
        if (mainWindow == nullptr || mainWindow->readyToQuit())
            quit();
    }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<MainWindow> mainWindow;
};

JUCE_CREATE_APPLICATION_DEFINE (vl_installerApplication)

// The command line is handled before JUCE's GUI starts: commands need neither a window nor an X connection,
// and the window is not tried without a display (JUCE would crash on the way there).
int main (int argc, char* argv[])
{
    // A closed standard stream is given /dev/null before anything is opened, so that no lock or bundle file
    // can take its number. Output and error get it read-only: writing to a closed stream still fails.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl (fd, F_GETFD) < 0 && errno == EBADF)
            if (open ("/dev/null", O_RDONLY) != fd)
                return CommandRunner::exitFailed;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = CommandLine::parse (arguments);

    if (! parsed.ok())
    {
        std::cerr << CommandLine::usageErrorLine (parsed.error) << std::endl;
        return CommandRunner::exitUsage;
    }

    if (parsed.command.action != CommandLine::Action::openWindow)
        return CommandRunner::run (parsed.command, std::cout, std::cerr);

    if (const auto reason = missingDisplayReason(); reason.isNotEmpty())
    {
        std::cerr << ProjectInfo::projectName << ": no X display (" << reason << "); see --help for the command line"
                  << std::endl;
        return CommandRunner::exitFailed;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
