// The one window: native title bar, opened at the desktop's scale, kept square after the window manager
// resizes it, and filled with the installer's background around the centred square content when the
// window manager makes it wider or taller (maximised).
#pragma once

#include <JuceHeader.h>

class MainWindow final : public juce::DocumentWindow, private juce::Timer, private juce::AsyncUpdater
{
public:
    explicit MainWindow (const juce::String& name);
    ~MainWindow() override;

    void closeButtonPressed() override;

    // Whether the program may end now. While a run works it may not: the run is asked to start no further
    // format, and the quit is asked for again once the formats under way are complete.
    bool readyToQuit();
    void resized() override;

    // The end of every paint; the first one asks for the application icon.
    void paintOverChildren (juce::Graphics& g) override;

    // The window hands the keyboard to its content, so that Tab works before the first click.
    void focusGained (FocusChangeType cause) override;

    // The formats' status is read again whenever the window becomes the active one.
    void activeWindowStatusChanged() override;

    // Sets the framework's global scale so that the whole scale is the one the desktop asks for (see
    // WindowSizing::desktopScale); call before any window is on the screen.
    static void applyDesktopScale();

private:
    void timerCallback() override;

    // Gives the window its icon. Rendering it and sending it to the X server takes longer than the first
    // frame may wait, so it comes once that frame is painted.
    void handleAsyncUpdate() override;
    bool iconRequested = false;
    bool isMaximisedByWindowManager() const;

    // The side of the last square the window settled on: resizes are measured from it, never from a size
    // that an unfinished drag passed through.
    int settledSide = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
