// The main screen's keyboard: the order Tab follows, the focus ring, Escape, and the panels holding the
// keyboard while they cover the screen.
#include "MainComponent.h"

#include "PanelFrame.h"
#include "TransparentButton.h"
#include "panel_changelog.h"
#include "panel_eula.h"
#include "panel_settings.h"
#include "panel_support.h"

juce::Component* MainComponent::topmostPanel() const
{
    const std::array<juce::Component*, 4> panels{ eulaPanel.get(),
                                                  supportPanel.get(),
                                                  settingsPanel.get(),
                                                  changelogPanel.get() };

    // Children are kept in z-order, the top one last.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);

        if (child->isVisible() && std::find (panels.begin(), panels.end(), child) != panels.end())
            return child;
    }

    return nullptr;
}

std::vector<juce::Component*> MainComponent::keyboardControls()
{
    if (auto* panel = topmostPanel())
        return KeyboardFocus::controlsOf (*panel);

    return KeyboardFocus::controlsOf (*this);
}

void MainComponent::focusFirstControlOf (juce::Component& layer)
{
    const auto controls = KeyboardFocus::controlsOf (layer);

    if (! controls.empty())
        controls.front()->grabKeyboardFocus();
}

void MainComponent::setMainControlsFocusable (bool focusable)
{
    for (auto& button : extraButtons)
        button->setWantsKeyboardFocus (focusable);

    for (auto& button : formatButtons)
        button->setWantsKeyboardFocus (focusable);

    installButton->setWantsKeyboardFocus (focusable);
    selectAllButton->setWantsKeyboardFocus (focusable);
    mainControlsCovered = ! focusable;
}

void MainComponent::childrenChanged() { updateCovering(); }

void MainComponent::componentParentHierarchyChanged (juce::Component&) { updateCovering(); }

void MainComponent::updateCovering()
{
    const auto covered = topmostPanel() != nullptr;

    if (covered == mainControlsCovered)
        return;

    setMainControlsFocusable (! covered);

    // A closed panel hands the focus back to the button that opened it.
    if (! covered && isShowing())
    {
        if (panelOpener != nullptr && panelOpener->isShowing())
            panelOpener->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }

    repaint();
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
            repaint();
        }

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

void MainComponent::mouseDown (const juce::MouseEvent&)
{
    if (showFocusRing)
    {
        showFocusRing = false;
        repaint();
    }
}

void MainComponent::focusGained (FocusChangeType) { repaint(); }

void MainComponent::focusLost (FocusChangeType) { repaint(); }

void MainComponent::focusOfChildComponentChanged (FocusChangeType) { repaint(); }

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
