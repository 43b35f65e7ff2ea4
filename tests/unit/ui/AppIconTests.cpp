// The application icon: the compiled-in drawing renders, at any size, as the drawing's shapes.
#include "AppIcon.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

TEST (AppIcon, RendersTheDrawingAtEverySize)
{
    for (const auto side : { 16, 48, 256 })
    {
        const auto icon = renderApplicationIcon (side);
        ASSERT_TRUE (icon.isValid()) << side;
        EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (side, side)) << side;
        EXPECT_TRUE (icon.hasAlphaChannel()) << side;
    }

    EXPECT_FALSE (renderApplicationIcon (0).isValid());
}

TEST (AppIcon, ShowsTheRoundedGroundTheDiscAndTheArrow)
{
    const auto icon = renderApplicationIcon (256);
    ASSERT_TRUE (icon.isValid());

    // The drawing's transparent margin and corners lie outside the rounded square; the gradient runs from
    // blue-green to yellow-green.
    for (const auto& outside : { juce::Point<int> (128, 3), { 3, 128 }, { 20, 20 }, { 236, 236 } })
        EXPECT_EQ (icon.getPixelAt (outside.x, outside.y).getAlpha(), 0) << outside.toString();

    const auto topGround = icon.getPixelAt (128, 18);
    const auto bottomGround = icon.getPixelAt (128, 240);
    EXPECT_EQ (topGround.getAlpha(), 255);
    EXPECT_GT (topGround.getBlue(), topGround.getRed());
    EXPECT_GT (bottomGround.getGreen(), bottomGround.getBlue());

    // The white disc, with the dark arrow's shaft through its middle.
    EXPECT_EQ (icon.getPixelAt (128, 90), juce::Colours::white);
    const auto shaft = icon.getPixelAt (128, 126);
    EXPECT_EQ (shaft.getAlpha(), 255);
    EXPECT_LT (shaft.getRed(), 100);

    // The rings are half-transparent white strokes over the ground: lighter than the ground beside them.
    const auto ring = icon.getPixelAt (128, 34);
    EXPECT_GT (ring.getBrightness(), icon.getPixelAt (128, 46).getBrightness());
}
