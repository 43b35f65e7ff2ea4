// The main screen: drives an install session (folders, selection, results) and owns the buttons, icons and
// help line, and the overlay panels it has opened. Its parts: construction, layout and commands here and
// in MainComponent.cpp; runs in MainComponentRun.cpp; painting in MainComponentPaint.cpp; the format rows and
// pills in FormatRows.cpp; the panels in MainComponentPanels.cpp; the keyboard in MainComponentKeyboard.cpp.
#pragma once

#include "FolderWatcher.h"
#include "InstallerSession.h"
#include "LookAndFeel.h"
#include "PanelFrame.h"
#include "RunTracker.h"

#include <bitset>
#include <functional>
#include <optional>
#include <vector>

class CornerGrip;
class MainComponent;

// One button of the extras row: it opens a panel (made fresh at every opening) or a web page.
struct ExtraButton
{
    const char* name; // its caption, and the button's component name
    std::function<std::unique_ptr<OverlayPanel> (MainComponent&)> makePanel;
    const char* url = nullptr; // for a button without a panel
};

// The extras row in reading order; adding a panel is adding its row here (MainComponentPanels.cpp).
const std::vector<ExtraButton>& extraButtonTable();

class MainComponent final : public juce::Component,
                            public juce::Button::Listener,
                            private juce::ComponentListener,
                            private juce::Timer
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    // Tab and Shift+Tab walk the controls of the topmost layer; Escape closes the topmost panel.
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void childrenChanged() override;

    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;

    // One modifier (0 Shift, 1 Ctrl, 2 Alt, 3 the fourth flag) changed its state.
    void modifierChanged (int modifier, bool isDown);

    // A folder chosen in the settings panel becomes the format's install folder for this run.
    void settingsCallback (const juce::String& key, const juce::String& value);

    // The help text for a button under the mouse; empty for buttons without help.
    juce::String helpTextFor (const juce::String& buttonName) const;

    // The panel shown on top of the others and the main screen, or nullptr.
    juce::Component* topmostPanel() const;

    // The panel of this kind that the screen holds (shown or closed), or nullptr.
    template <typename Panel>
    Panel* heldPanel() const
    {
        for (const auto& panel : heldPanels)
            if (auto* found = dynamic_cast<Panel*> (panel.get()))
                return found;

        return nullptr;
    }

    // The controls that Tab walks now: those of the topmost panel, else those of the main screen.
    std::vector<juce::Component*> keyboardControls();

    // The run's state: product, install folders, selection and results.
    InstallerSession session;

    // The screen's own state, read by the tests and by painting.
    std::bitset<4> modifierBits;
    CustomLookAndFeel lookAndFeel;
    float layoutUnit = 9.0f;
    juce::String platformSuffix;
    std::vector<std::unique_ptr<juce::TextButton>> extraButtons;  // as extraButtonTable() lists them
    std::vector<std::unique_ptr<juce::TextButton>> formatButtons; // in format table order
    std::unique_ptr<juce::TextButton> installButton;
    std::unique_ptr<juce::TextButton> selectAllButton;
    std::unique_ptr<juce::Label> helpLabel;
    std::unique_ptr<CornerGrip> cornerGrip;
    std::vector<std::unique_ptr<juce::Drawable>> formatIcons; // in format table order
    std::unique_ptr<juce::Drawable> installIcon;
    std::unique_ptr<juce::Drawable> successIcon; // beside the headline of a run that went well
    std::unique_ptr<juce::Drawable> logo;

    // The install pill's caption as last painted, and as it was when the pill was last pressed. Shift's
    // effect counts only once the user has seen it: a quick Shift+Return must not delete bundles under a
    // pill that still read INSTALL.
    bool installPillReadsUninstall = false;
    bool uninstallWhenReleased = false;

    // Nor does a caption that has not been on screen for captionSeenMilliseconds: Shift and Return typed as
    // one chord press the pill before anyone could read it, whether or not a frame came in between.
    int captionSeenMilliseconds = 50;
    juce::uint32 uninstallCaptionSince = 0;

    // Clicks within this time of the screen changing (a run finishing, the way back) are ignored: the
    // second click of a double-click must not skip the result.
    int clickGuardMilliseconds = 300;
    juce::uint32 screenChangedAt = 0;

    // The pill does nothing (and is drawn dimmed) before a run while no format is selected.
    bool installActive() const;

    // Whether Shift is held on the keyboard at this moment (nothing when it cannot be told); asks the X
    // server unless a test puts its own answer here.
    std::function<std::optional<bool>()> liveShift;

    // A press of the install pill uninstalls only with Shift in the event that pressed it and on the
    // keyboard now: a release the window never heard (it happened in another window) counts.
    bool shiftHeldNow() const;

    // Brings the Shift flag (and the pill's caption) in line with the keyboard, after focus moved.
    void refreshShiftFromKeyboard();

    // An uninstall waits for a second activation of the pill within confirmMilliseconds (the caption reads
    // UNINSTALL? and the help line names what goes); anything else, or the time running out, cancels it.
    bool uninstallArmed = false;
    int confirmMilliseconds = 5000;
    void cancelUninstall();

    // Each format's status as the screen shows it, compared file by file with the bundle carried. Painting
    // and the help line read only this; refreshStatus() reads the disk again: at the start, after a run,
    // when the window becomes active, when an install folder is chosen and when the watcher sees a change.
    std::array<FormatStatus, numFormats> shownStatus;
    void refreshStatus();

    // The focus ring shows after keyboard navigation and hides at the next mouse press.
    bool showFocusRing = false;

    // A run works on a thread of its own: the screen keeps drawing and shows each format's progress, and
    // keys and clicks meanwhile are dropped, never kept for later. The session is left alone until it ends.
    bool runInProgress() const { return activeRun != nullptr; }

    // Asks the run under way to start no further format, and calls whenEnded on the message thread once the
    // formats under way are complete (at once when no run is under way).
    void stopRunThen (std::function<void()> whenEnded);

    // Waits for the run under way and shows its result, as the screen does when it sees the run end; for
    // callers without an event loop.
    void awaitRunEnd();

private:
    // Swallows every key on its way to the screen or one of its buttons while a run works.
    struct KeysDroppedDuringRun final : public juce::KeyListener
    {
        explicit KeysDroppedDuringRun (const MainComponent& s)
            : screen (s)
        {
        }
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return screen.runInProgress(); }
        bool keyStateChanged (bool, juce::Component*) override { return screen.runInProgress(); }
        const MainComponent& screen;
    };

    std::unique_ptr<BackgroundRun> activeRun;
    RunTracker::Snapshot shownProgress;
    std::function<void()> whenRunEnds;
    KeysDroppedDuringRun keyGate{ *this };
    void timerCallback() override;
    void endRun();
    void setButtonsTakeClicks (bool take);
    void paintRunProgress (juce::Graphics& g);

    void runInstall();
    void tellCleanupFrom (size_t first) const;
    void armUninstall();
    void cancelUninstallUnlessPillFocused();
    void showHelpOfFocusedControl();
    void returnToSelection();
    void openExtra (size_t index);
    void setMainControlsFocusable (bool focusable);
    void updateCovering();
    void componentParentHierarchyChanged (juce::Component& panel) override;
    void focusFirstControlOf (juce::Component& layer);
    void layOutPanel (OverlayPanel& panel);
    void paintHeader (juce::Graphics& g);
    void paintExtras (juce::Graphics& g);
    void paintInstallPill (juce::Graphics& g);
    void paintRunResult (juce::Graphics& g);
    void paintNoHomeFolder (juce::Graphics& g);
    void paintFormatRows (juce::Graphics& g);
    juce::Font fontOfHeight (float height) const;

    // One slot per extras button: the panel it opened last (kept when closed), none for a web page.
    std::vector<std::unique_ptr<OverlayPanel>> heldPanels;

    // The main-screen button that opened the panel now shown; it takes the focus back when it closes.
    juce::Component::SafePointer<juce::Component> panelOpener;
    bool mainControlsCovered = false;
    int armings = 0; // tells a stale time-out from the arming it belongs to

    // Tells, through the event loop, when something in the install folders may have changed.
    FolderWatcher folderWatcher;
    void watchInstallFolders();
    void folderChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
