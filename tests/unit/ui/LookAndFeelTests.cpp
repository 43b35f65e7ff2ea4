// The palette and the look-and-feel: faces, widget colours and pill-shaped combo boxes.
#include "LookAndFeel.h"

#include <gtest/gtest.h>

TEST (Palette, ParsesOpaqueColoursFromHexText)
{
    // The expected values are written as ARGB with FF in front: a colour whose alpha was lost in
    // parsing would be transparent and fail here.
    const std::vector<std::pair<juce::Colour, juce::uint32>> palette{
        { colorDark1, 0xFF111111 },      { colorDark2, 0xFF171717 },      { colorLight1, 0xFFF5F5F5 },
        { colorLight2, 0xFFAAA6A6 },     { colorHighlight1, 0xFF86CF7A }, { colorHighlight2, 0xFF0094D8 },
        { colorHighlight3, 0xFFD3C55F }, { colorHighlight4, 0xFFE08A2A }, { shadow1, 0xFF393E44 },
        { shadow2, 0xFF101316 },         { shadow3, 0xFF21272C },
    };

    for (const auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb) << colour.toString();
}

class LookAndFeelTest : public ::testing::Test
{
protected:
    // Made anew for each test, so no colour or setting carries over from one to the next.
    CustomLookAndFeel lookAndFeel;
};

// Faces are compared as pointers throughout, so an equal-looking typeface loaded a second time
// would not pass.
TEST_F (LookAndFeelTest, EveryFontResolvesToAnEmbeddedFaceBoldOnesToTheSemiboldFace)
{
    const auto regular = lookAndFeel.getFont (0);
    // An ASSERT, because the name and style of this face are read through the pointer further
    // down.
    ASSERT_NE (regular, nullptr);
    EXPECT_NE (lookAndFeel.getFont (1), nullptr);
    EXPECT_NE (lookAndFeel.getFont (1), regular);

    // An index without a face of its own, negative ones included, falls back to the regular face
    // and not to null.
    for (int index : { 2, -1, 100 })
        EXPECT_EQ (lookAndFeel.getFont (index), regular) << index;

    // Shared references, never new typefaces.
    EXPECT_EQ (lookAndFeel.getFont (0), regular);

    const auto semibold = lookAndFeel.getFont (1);
    // Only the bold flag decides: italic, size and a typeface name such as "Serif" make no
    // difference.
    const std::vector<std::pair<juce::Font, juce::Typeface::Ptr>> faces{
        { juce::Font (12.0f, juce::Font::plain), regular },
        { juce::Font (12.0f, juce::Font::italic), regular },
        { juce::Font ("Serif", 14.0f, juce::Font::plain), regular },
        { juce::Font (12.0f, juce::Font::bold), semibold },
        { juce::Font (30.0f, juce::Font::italic | juce::Font::bold), semibold },
        { juce::Font ("Serif", 14.0f, juce::Font::bold), semibold },
        { juce::Font (12.0f, juce::Font::plain).boldened(), semibold },
    };

    for (const auto& [font, face] : faces)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), face) << font.toString();

    // The faces are the embedded rounded fonts, not a system fallback.
    EXPECT_TRUE (regular->getName().containsIgnoreCase ("Dosis")) << regular->getName();
    // The names do not have to differ, as both may belong to one family; the style is what tells
    // the two faces apart.
    EXPECT_NE (lookAndFeel.getFont (1)->getStyle(), regular->getStyle());
}

TEST_F (LookAndFeelTest, GivesTheFrameworksWidgetsThePalette)
{
    // Where a colour has alpha 0.5 the comparison includes it, since findColour gives back the
    // whole ARGB value.
    const std::vector<std::pair<int, juce::Colour>> table{
        { juce::PopupMenu::backgroundColourId, colorDark1 },
        { juce::PopupMenu::highlightedBackgroundColourId, colorHighlight1.withAlpha (0.5f) },
        { juce::PopupMenu::textColourId, colorLight1 },
        { juce::PopupMenu::highlightedTextColourId, colorLight1 },
        { juce::AlertWindow::backgroundColourId, colorDark1 },
        { juce::AlertWindow::textColourId, colorLight2 },
        { juce::PropertyComponent::labelTextColourId, colorHighlight1.withAlpha (0.5f) },
        { juce::ResizableWindow::backgroundColourId, colorDark1 },
        { juce::ScrollBar::thumbColourId, colorLight2 },
        { juce::TextEditor::backgroundColourId, colorDark1 },
        { juce::ListBox::backgroundColourId, colorDark1 },
        { juce::TextButton::buttonColourId, colorDark1 },
        { juce::Label::textColourId, colorLight1 },
    };

    for (const auto& [id, colour] : table)
        EXPECT_EQ (lookAndFeel.findColour (id), colour) << juce::String::toHexString (id);

    // Everything else keeps the dark scheme of the base class.
    juce::LookAndFeel_V4 stock;
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::outlineColourId),
               stock.findColour (juce::TextEditor::outlineColourId));
}

TEST_F (LookAndFeelTest, PopupMenusUseLargeKernedText)
{
    const auto font = lookAndFeel.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 30.0f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
    // The factor is a share of the font's height: 0.1 at height 30 adds 3 units between
    // characters.
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
}

TEST_F (LookAndFeelTest, DrawsComboBoxesAsPlainPills)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 120, 20);
    box.addItem ("Item", 1);
    // Refers to the item's id, not its index; JUCE keeps id 0 for "nothing selected".
    box.setSelectedId (1);

    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 14.0f);

    juce::Label label;
    label.setText ("Item", juce::dontSendNotification);
    lookAndFeel.positionComboBoxText (box, label);
    // One pixel is left free above and below (20 - 2 = 18), while the width stays the box's full
    // 120 although the label starts at x = 1.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 120, 18));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.getText(), "Item");

    // Cleared to transparent, so a pixel that is not painted reads as alpha 0 in the corner
    // checks.
    juce::Image image (juce::Image::ARGB, 120, 20, true);
    {
        // The inner block ends the Graphics object before the pixels are read, so the drawing is
        // finished by then.
        juce::Graphics g (image);
        lookAndFeel.drawComboBox (g, 120, 20, true, 90, 0, 30, 20, box);
    }

    // Fully round ends (corner size 10), filled in the dark ink, with no arrow drawn at the right.
    EXPECT_EQ (image.getPixelAt (60, 10), colorDark2);
    // Lies inside the button area passed above (x from 90 to 119), where an arrow would show.
    EXPECT_EQ (image.getPixelAt (110, 10), colorDark2);
    // With radius 10 the arc's centre is (10, 10); this corner pixel is about 13.4 away from it
    // and so stays outside the pill.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (119, 0).getAlpha(), 0);
    // On the middle row the round end reaches almost to the edge, so x = 3 is already filled.
    EXPECT_EQ (image.getPixelAt (3, 10), colorDark2);

    // The box only refers to the look-and-feel and does not own it, so it lets go before either of
    // them is destroyed.
    box.setLookAndFeel (nullptr);
}
