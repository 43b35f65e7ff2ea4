// The keyboard's way through a layer of controls: the reading order that Tab follows.
#pragma once

#include <JuceHeader.h>

#include <vector>

namespace KeyboardFocus
{
// The controls inside layer that can take keyboard focus now (visible, enabled, wanting it), in reading
// order: rows from top to bottom, each from left to right. A control that sits lower than another's top
// but above its middle counts as in that one's row. A focusable control's own children are not listed.
std::vector<juce::Component*> controlsOf (juce::Component& layer);

// The control after current in chain (before it when not forwards), wrapping round; the first (or last)
// one when current is not in the chain; nullptr for an empty chain.
juce::Component* step (const std::vector<juce::Component*>& chain, const juce::Component* current, bool forwards);
} // namespace KeyboardFocus
