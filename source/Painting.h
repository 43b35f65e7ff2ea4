// Small drawing helpers shared by the main screen and the panels: pixel rounding, pill shades and fonts.
#pragma once

#include "Shared.h"

// Rounds each of the four values to the nearest whole pixel, halves to even.
inline juce::Rectangle<int> toWholePixels (juce::Rectangle<float> r)
{
    return r.toNearestInt();
}

// The shade of a clickable pill: green while pressed, brighter while hovered, else idle.
inline juce::Colour pillColour (const juce::Button& button, float idleAlpha = 0.5f, float hoverAlpha = 0.75f)
{
    if (button.isDown())
        return colorHighlight1;

    return colorLight2.withAlpha (button.isOver() ? hoverAlpha : idleAlpha);
}

inline void fillPill (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (area, cornerSize);
}
