// The main screen's keyboard: the order Tab follows, the focus ring and Escape.
#include "MainComponent.h"

#include "KeyboardFocus.h"
#include "PanelFrame.h"

std::vector<juce::Component*> MainComponent::keyboardControls()
{
    if (auto* panel = topmostPanel())
        return KeyboardFocus::controlsOf (*panel);

    return KeyboardFocus::controlsOf (*this);
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        const auto forwards = ! key.getModifiers().isShiftDown();

        if (auto* next = KeyboardFocus::step (keyboardControls(), getCurrentlyFocusedComponent(), forwards))
        {
            showFocusRing = true;
            next->grabKeyboardFocus();
            showHelpOfFocusedControl();
            repaint();
        }

        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey) && uninstallArmed)
    {
        cancelUninstall();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (auto* panel = topmostPanel())
        {
            showFocusRing = true;
            PanelFrame::close (*panel);
            return true;
        }
    }

    return false;
}

void MainComponent::mouseDown (const juce::MouseEvent& event)
{
    if (runInProgress())
        return;

    // A press anywhere but on the pill cancels a waiting uninstall.
    if (event.eventComponent != installButton.get())
        cancelUninstall();

    if (showFocusRing)
    {
        showFocusRing = false;
        repaint();
    }
}

// Focus moves when the window is activated or left: a Shift released meanwhile elsewhere is seen here.
void MainComponent::focusGained (FocusChangeType)
{
    refreshShiftFromKeyboard();
    repaint();
}

void MainComponent::focusLost (FocusChangeType)
{
    refreshShiftFromKeyboard();
    cancelUninstallUnlessPillFocused();
    repaint();
}

void MainComponent::focusOfChildComponentChanged (FocusChangeType)
{
    refreshShiftFromKeyboard();
    cancelUninstallUnlessPillFocused();
    showHelpOfFocusedControl();
    repaint();
}

void MainComponent::showHelpOfFocusedControl()
{
    // A keyboard user reads the same help line that hovering shows.
    auto* focused = getCurrentlyFocusedComponent();

    if (! showFocusRing || focused == nullptr || focused->getParentComponent() != this)
        return;

    if (const auto text = helpTextFor (focused->getName()); text.isNotEmpty())
        helpLabel->setText (text, juce::dontSendNotification);
}

void MainComponent::cancelUninstallUnlessPillFocused()
{
    // Focus moving anywhere but the pill (Tab, another window) is something else.
    if (! installButton->hasKeyboardFocus (false))
        cancelUninstall();
}

void MainComponent::paintOverChildren (juce::Graphics& g)
{
    auto* focused = getCurrentlyFocusedComponent();

    if (! showFocusRing || focused == nullptr || ! isParentOf (focused) || ! focused->isShowing())
        return;

    // Just outside the control, on the screen's dark background (the selection outline is yellow and
    // lies on the row's own edge, so the ring is the near-white light colour).
    const auto u = layoutUnit;
    const auto ring = getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (0.5f * u);
    g.setColour (colorLight1);
    g.drawRoundedRectangle (ring, u, juce::jmax (2.0f, 0.3f * u));
}
