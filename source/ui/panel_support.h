// The support overlay: the community chat and support e-mail buttons, an about paragraph and the
// copyright line. MAIL opens a prepared message carrying the product's and the system's details.
#pragma once

#include "PanelFrame.h"

class panel_support final : public OverlayPanel, public juce::Button::Listener
{
public:
    panel_support();
    ~panel_support() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // The "mailto:" link of the support e-mail: subject and body escaped as URL parameter values.
    static juce::String composeSupportMailLink (const juce::String& productName,
                                                const juce::String& productVersion,
                                                const juce::String& osName,
                                                const juce::String& deviceDescription,
                                                const juce::String& cpuModel);

    juce::String productName;
    juce::String productVersion;

private:
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::TextButton> mailButton;
    std::unique_ptr<juce::TextButton> discordButton;
    std::unique_ptr<juce::Drawable> discordIcon;
    std::unique_ptr<juce::Drawable> mailIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (panel_support)
};
