// The clickable area beneath everything the screens paint themselves: Return and Space press the focused
// one as a click would.
#pragma once

#include <JuceHeader.h>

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
