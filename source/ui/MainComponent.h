// The main screen: drives an install session (folders, selection, results) and owns the buttons, icons and
// help line, and at most one of each overlay panel.
#pragma once

#include "InstallerSession.h"
#include "LookAndFeel.h"

#include <array>
#include <bitset>
#include <vector>

class panel_eula;
class panel_support;
class panel_settings;
class panel_changelog;
class CornerGrip;

class MainComponent final : public juce::Component, public juce::Button::Listener, private juce::ComponentListener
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

    // The hover help of a format row: what selecting it and installing will do to what is there.
    static juce::String
        formatHelpText (const juce::String& format, const FormatStatus& status, const juce::String& version);

    // The panel shown on top of the others and the main screen, or nullptr.
    juce::Component* topmostPanel() const;

    // The controls that Tab walks now: those of the topmost panel, else those of the main screen.
    std::vector<juce::Component*> keyboardControls();

    // One line per format the run was asked to do: "CLAP: installed", "VST3: install folder is a file".
    static juce::StringArray runResultLines (const std::array<FormatResult, numFormats>& results, bool wasUninstall);
    static juce::String runResultLine (int format, const FormatResult& result, bool wasUninstall);

    // The run's state: product, install folders, selection and results.
    InstallerSession session;

    // The screen's own state, read by the tests and by painting.
    std::bitset<4> modifierBits;
    CustomLookAndFeel lookAndFeel;
    float layoutUnit = 9.0f;
    juce::String platformSuffix;
    std::array<std::unique_ptr<juce::TextButton>, 6> extraButtons;
    std::array<std::unique_ptr<juce::TextButton>, 3> formatButtons;
    std::unique_ptr<juce::TextButton> installButton;
    std::unique_ptr<juce::TextButton> selectAllButton;
    std::unique_ptr<panel_eula> eulaPanel;
    std::unique_ptr<panel_support> supportPanel;
    std::unique_ptr<panel_settings> settingsPanel;
    std::unique_ptr<panel_changelog> changelogPanel;
    std::unique_ptr<juce::Label> helpLabel;
    std::unique_ptr<CornerGrip> cornerGrip;
    std::array<std::unique_ptr<juce::Drawable>, 3> formatIcons;
    std::unique_ptr<juce::Drawable> installIcon;
    std::unique_ptr<juce::Drawable> logo;
    juce::URL websiteUrl;
    juce::URL manualUrl;

    // The install pill's caption as last painted, and as it was when the pill was last pressed. Shift's
    // effect counts only once the user has seen it: a quick Shift+Return must not delete bundles under a
    // pill that still read INSTALL.
    bool installPillReadsUninstall = false;
    bool uninstallWhenReleased = false;

    // The focus ring shows after keyboard navigation and hides at the next mouse press.
    bool showFocusRing = false;

private:
    void runInstall();
    void returnToSelection();
    void setMainControlsFocusable (bool focusable);
    void updateCovering();
    void componentParentHierarchyChanged (juce::Component& panel) override;
    void focusFirstControlOf (juce::Component& layer);
    void paintHeader (juce::Graphics& g);
    void paintExtras (juce::Graphics& g);
    void paintInstallPill (juce::Graphics& g);
    void paintRunResult (juce::Graphics& g);
    void paintNoHomeFolder (juce::Graphics& g);
    void paintFormatRows (juce::Graphics& g);
    juce::Font fontOfHeight (float height) const;

    template <typename Panel>
    void layOutPanel (Panel& panel);

    template <typename Panel, typename... Args>
    Panel& openPanel (std::unique_ptr<Panel>& slot, Args&&... constructorArgs);

    // The main-screen button that opened the panel now shown; it takes the focus back when it closes.
    juce::Component::SafePointer<juce::Component> panelOpener;
    bool mainControlsCovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
