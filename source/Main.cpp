// Process entry, the application object and its one window.
#include "AppIcon.h"
#include "CommandLine.h"
#include "CommandRunner.h"
#include "DisplayCheck.h"
#include "MainComponent.h"

#include "ProjectInfo.h"

#include <iostream>

class vl_installerApplication final : public juce::JUCEApplication
{
public:
    vl_installerApplication() = default;

    const juce::String getApplicationName() override { return ProjectInfo::projectName; }
    const juce::String getApplicationVersion() override { return ProjectInfo::versionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { mainWindow = std::make_unique<MainWindow> (getApplicationName()); }

    void shutdown() override { mainWindow = nullptr; }

    void systemRequestedQuit() override { quit(); }

    void anotherInstanceStarted (const juce::String&) override {}

    // The one window: native title bar, content always square, centred at its initial 600 x 600.
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name)
            : DocumentWindow (name,
                              juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
                                  juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setApplicationIcon (*this);
            setContentOwned (new MainComponent(), true);
            setResizable (true, true);
            getConstrainer()->setFixedAspectRatio (1.0);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override { JUCEApplication::getInstance()->systemRequestedQuit(); }

        void resized() override
        {
            DocumentWindow::resized();

            // With a native title bar the window manager learns only a minimum and maximum size, not the
            // aspect ratio, and the constrainer never sees its resizes: square the window again afterwards,
            // following the side that moved.
            const auto width = getWidth();
            const auto height = getHeight();

            if (width == height)
            {
                squareSide = width;
                return;
            }

            const auto side = std::abs (width - squareSide) >= std::abs (height - squareSide) ? width : height;

            juce::MessageManager::callAsync (
                [window = SafePointer<MainWindow> (this), side]
                {
                    if (window != nullptr && window->getWidth() != window->getHeight())
                        window->setSize (side, side);
                });
        }

    private:
        int squareSide = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

JUCE_CREATE_APPLICATION_DEFINE (vl_installerApplication)

// The command line is handled before JUCE's GUI starts: commands need neither a window nor an X connection,
// and the window is not tried without a display (JUCE would crash on the way there).
int main (int argc, char* argv[])
{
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
        std::cerr << "no X display (" << reason << "); see --help for the command line" << std::endl;
        return CommandRunner::exitFailed;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
