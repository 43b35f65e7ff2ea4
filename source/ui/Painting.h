// Small helpers shared by the main screen and the panels: pixel rounding, transparent buttons and pills.
#pragma once

#include "Shared.h"
#include "TransparentButton.h"

// Rounds each of the four values to the nearest whole pixel, halves to even.
inline juce::Rectangle<int> toWholePixels (juce::Rectangle<float> r) { return r.toNearestInt(); }

// A clickable area that draws nothing: a TransparentButton added to owner as a visible child, with the
// given name, alpha 0 and the listener. The owner paints what the user sees beneath it from its state.
inline std::unique_ptr<juce::TextButton>
    createTransparentButton (juce::Component& owner, juce::Button::Listener& listener, const juce::String& name)
{
    auto button = std::make_unique<TransparentButton>();
    owner.addAndMakeVisible (*button);
    button->setName (name);
    button->setAlpha (0.0f);
    button->addListener (&listener);
    return button;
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
