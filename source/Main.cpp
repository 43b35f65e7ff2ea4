// Process entry and the application object.
#include "MainWindow.h"

#include "ProjectInfo.h"

// JUCE calls initialise once its message loop can serve a window, and shutdown after quit has
// ended that loop; the window lives between the two.
class vl_installerApplication final : public juce::JUCEApplication
{
public:
    vl_installerApplication() = default;

    const juce::String getApplicationName() override { return ProjectInfo::projectName; }
    const juce::String getApplicationVersion() override { return ProjectInfo::versionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { mainWindow = std::make_unique<MainWindow> (getApplicationName()); }

    // The window goes here and not with the member's destructor, while JUCE's GUI services are
    // still running.
    void shutdown() override { mainWindow = nullptr; }

    void systemRequestedQuit() override { quit(); }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (vl_installerApplication)
