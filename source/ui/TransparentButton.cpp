// Transparent buttons.
#include "TransparentButton.h"

TransparentButton::TransparentButton() = default;

TransparentButton::~TransparentButton() = default;

bool TransparentButton::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::returnKey) && ! key.isKeyCode (juce::KeyPress::spaceKey))
        return false;

    // A held key repeats: one press, one click.
    if (isEnabled() && ! isTimerRunning())
    {
        keyModifiers = key.getModifiers();
        setState (buttonDown);
        startTimer (keyPressMilliseconds);
    }

    // The key counts as handled even when it starts no click, so repeats do not travel on to the
    // parent.
    return true;
}

void TransparentButton::timerCallback()
{
    stopTimer();
    setState (isMouseOver (true) ? buttonOver : buttonNormal);

    // The button may have been disabled or hidden during the delay. The click comes last because
    // its handler may remove the button.
    if (isEnabled() && isShowing())
        internalClickCallback (keyModifiers);
}
