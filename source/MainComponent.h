// The main screen: drives an install session (folders, selection, results) and owns the buttons, icons and
// help line, and at most one of each overlay panel.
#pragma once

#include "InstallerSession.h"
#include "LookAndFeel.h"

#include <array>
#include <bitset>

class panel_eula;
class panel_support;
class panel_settings;
class panel_changelog;

class MainComponent final : public juce::Component, public juce::Button::Listener
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;

    // One modifier (0 Shift, 1 Ctrl, 2 Alt, 3 the fourth flag) changed its state.
    void modifierChanged (int modifier, bool isDown);

    // A folder chosen in the settings panel becomes the format's install folder for this run.
    void settingsCallback (const juce::String& key, const juce::String& value);

    // The help text for a button under the mouse; empty for buttons without help.
    juce::String helpTextFor (const juce::String& buttonName) const;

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
    std::array<std::unique_ptr<juce::Drawable>, 3> formatIcons;
    std::unique_ptr<juce::Drawable> installIcon;
    std::unique_ptr<juce::Drawable> logo;
    juce::URL websiteUrl;
    juce::URL manualUrl;

private:
    void runInstall();
    void paintHeader (juce::Graphics& g);
    void paintExtras (juce::Graphics& g);
    void paintInstallPill (juce::Graphics& g);
    void paintRunResult (juce::Graphics& g);
    void paintFormatRows (juce::Graphics& g);
    juce::Font fontOfHeight (float height) const;

    template <typename Panel>
    void layOutPanel (Panel& panel);

    template <typename Panel, typename... Args>
    Panel& openPanel (std::unique_ptr<Panel>& slot, Args&&... constructorArgs);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
