// The clickable area beneath everything the screens paint themselves, and the keyboard's way through
// such areas: Return and Space press the focused one as a click would, Tab follows reading order.
#pragma once

#include <JuceHeader.h>

#include <vector>

// A button that draws nothing (its owner paints from its state). Return or Space presses it for a moment
// and then releases it, and only then does it click, like the mouse: the framework's own keyboard click
// leaves an unpainted button marked pressed until the next mouse release.
class TransparentButton final : public juce::TextButton, private juce::Timer
{
public:
    TransparentButton();
    ~TransparentButton() override;

    bool keyPressed (const juce::KeyPress& key) override;

    // How long a keyboard press shows the pressed look before the click.
    static constexpr int keyPressMilliseconds = 120;

private:
    void timerCallback() override;

    juce::ModifierKeys keyModifiers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};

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
