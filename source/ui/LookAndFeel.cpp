// The installer's look-and-feel.
#include "LookAndFeel.h"

#include "BinaryData.h"

#include <cstdlib>

namespace
{
// Every font resolves to the embedded faces, so the framework's one-time scan of all system font files
// (about half of start-up on a desktop with many fonts) buys nothing: point it at no folder while the
// font list is first built. A path the user has set is left alone, and children never inherit ours.
class SystemFontScanSkipper
{
public:
    SystemFontScanSkipper()
        : active (std::getenv ("JUCE_FONT_PATH") == nullptr)
    {
        if (active)
            ::setenv ("JUCE_FONT_PATH", "/nonexistent/vl-installer-fonts", 1);
    }

    ~SystemFontScanSkipper()
    {
        if (active)
            ::unsetenv ("JUCE_FONT_PATH");
    }

private:
    const bool active;
};
} // namespace

CustomLookAndFeel::CustomLookAndFeel()
{
    const SystemFontScanSkipper skipper;

    // Each face is made once; everyone else shares these references.
    regularTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::SFProRoundedRegular_otf,
                                                               (size_t) BinaryData::SFProRoundedRegular_otfSize);
    semiboldTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::SFProRoundedSemibold_otf,
                                                                (size_t) BinaryData::SFProRoundedSemibold_otfSize);

    setColour (juce::PopupMenu::backgroundColourId, colorDark1);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colorHighlight1.withAlpha (0.5f));
    setColour (juce::PopupMenu::textColourId, colorLight1);
    setColour (juce::PopupMenu::highlightedTextColourId, colorLight1);
    setColour (juce::AlertWindow::backgroundColourId, colorDark1);
    setColour (juce::AlertWindow::textColourId, colorLight2);
    setColour (juce::PropertyComponent::labelTextColourId, colorHighlight1.withAlpha (0.5f));
    setColour (juce::ResizableWindow::backgroundColourId, colorDark1);
    setColour (juce::ScrollBar::thumbColourId, colorLight2);
    setColour (juce::TextEditor::backgroundColourId, colorDark1);
    setColour (juce::ListBox::backgroundColourId, colorDark1);
    setColour (juce::TextButton::buttonColourId, colorDark1);
    setColour (juce::Label::textColourId, colorLight1);
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The embedded semibold face is the installer's bold; there is no italic face.
    return font.isBold() ? semiboldTypeface : regularTypeface;
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return juce::Font (30.0f, juce::Font::plain).withHorizontalScale (1.0f).withExtraKerningFactor (0.1f);
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g,
                                      int width,
                                      int height,
                                      bool,
                                      int,
                                      int,
                                      int,
                                      int,
                                      juce::ComboBox&)
{
    g.setColour (colorDark2);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 0.5f * (float) height);
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (0.7f * (float) box.getHeight(), juce::Font::plain);
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
    label.setText (label.getText(), juce::dontSendNotification);
}

juce::Typeface::Ptr CustomLookAndFeel::getFont (int index) const
{
    return index == 1 ? semiboldTypeface : regularTypeface;
}
