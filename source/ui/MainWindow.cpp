// The one window.
#include "MainWindow.h"

#include "AppIcon.h"
#include "MainComponent.h"
#include "WindowSizing.h"
#include "X11Desktop.h"

namespace
{
// Room for the window manager's title bar and borders when the window opens, in physical pixels.
constexpr int frameAllowancePixels = 64;

// How far a window opens down and right of another of ours, in logical pixels: clear of its title bar.
constexpr int cascadeStep = 48;
} // namespace

void MainWindow::applyDesktopScale()
{
    const auto hints = X11Desktop::readScaleHints();
    auto& desktop = juce::Desktop::getInstance();

    if (const auto wanted = WindowSizing::desktopScale (hints.windowScalingFactor, hints.xftDpi))
    {
        // The display's scale already holds the framework's own guess (gsettings, the monitor's dpi):
        // the global factor replaces it.
        const auto* display = desktop.getDisplays().getPrimaryDisplay();
        const auto frameworkScale = display != nullptr ? display->scale / desktop.getGlobalScaleFactor() : 1.0;
        desktop.setGlobalScaleFactor ((float) (*wanted / frameworkScale));
    }
}

MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name, colorDark1, DocumentWindow::allButtons, false)
{
    applyDesktopScale();

    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (WindowSizing::minimumSide, WindowSizing::minimumSide, 1 << 14, 1 << 14);

    // The content keeps its own size: the window may be wider or taller (maximised) around it.
    setContentOwned (new MainComponent(), false);

    auto side = WindowSizing::designSide;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getPrimaryDisplay();

    if (display != nullptr)
        side = WindowSizing::openingSide (display->userArea, juce::roundToInt (frameAllowancePixels / display->scale));

    // Centred, unless another of our windows is there already: then a step down and right of it, so that
    // the new window never hides the first.
    auto bounds = juce::Rectangle<int> (side, side);

    if (display != nullptr)
    {
        bounds = bounds.withCentre (display->userArea.getCentre());
        std::vector<juce::Point<int>> others;

        for (const auto& [x, y] : X11Desktop::framesOfWindowsTitled (name.toStdString()))
            others.push_back (displays.physicalToLogical (juce::Point<int> (x, y)));

        bounds.setPosition (
            WindowSizing::cascadedPosition (bounds, others, cascadeStep, display->userArea.reduced (cascadeStep)));
    }

    addToDesktop();
    setBounds (bounds);
    setVisible (true);
}

MainWindow::~MainWindow() = default;

void MainWindow::paintOverChildren (juce::Graphics& g)
{
    DocumentWindow::paintOverChildren (g);

    if (! iconRequested)
    {
        iconRequested = true;
        triggerAsyncUpdate();
    }
}

void MainWindow::handleAsyncUpdate() { setApplicationIcon (*this); }

void MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

bool MainWindow::readyToQuit()
{
    auto* content = dynamic_cast<MainComponent*> (getContentComponent());

    if (content == nullptr || ! content->runInProgress())
        return true;

    content->stopRunThen (
        []
        {
            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();
        });
    return false;
}

void MainWindow::focusGained (FocusChangeType)
{
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
}

void MainWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();

    if (isActiveWindow())
        if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
            content->refreshStatus();
}

void MainWindow::resized()
{
    DocumentWindow::resized();

    if (auto* content = getContentComponent())
        content->setBounds (WindowSizing::centredSquare (getLocalBounds()));

    // The framework's size hint to the window manager leaves the frame out, so a window manager may settle
    // a few pixels below the smallest side; the timer brings such a square back up to it.
    if (getWidth() == getHeight() && getWidth() >= WindowSizing::minimumSide)
    {
        settledSide = getWidth();
        stopTimer();
        return;
    }

    // Squaring now would fight an interactive drag; wait until the window manager lets go.
    startTimer (50);
}

bool MainWindow::isMaximisedByWindowManager() const
{
    auto* peer = getPeer();
    return peer != nullptr
           && X11Desktop::isMaximised ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
}

void MainWindow::timerCallback()
{
    // During a window-manager drag the pointer's button is still down.
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return;

    stopTimer();

    // A maximised window keeps the window manager's size; its content stays a centred square.
    if ((getWidth() == getHeight() && getWidth() >= WindowSizing::minimumSide) || isMaximisedByWindowManager())
        return;

    const auto side = settledSide > 0 ? WindowSizing::squareSideAfter (settledSide, getWidth(), getHeight())
                                      : juce::jmin (getWidth(), getHeight());
    setSize (juce::jmax (side, WindowSizing::minimumSide), juce::jmax (side, WindowSizing::minimumSide));
}
