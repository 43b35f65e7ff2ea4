// The main screen's extras row and the overlay panels it opens: one row per button, then the hosting that
// every panel shares (a fresh panel at each opening, laid over the whole screen, holding the keyboard while
// it is on top, and handing the focus back to its opener when it closes).
#include "MainComponent.h"

#include "BinaryData.h"
#include "DesktopOpen.h"
#include "KeyboardFocus.h"
#include "LicenceText.h"
#include "ProductConfig.h"
#include "panel_changelog.h"
#include "panel_eula.h"
#include "panel_settings.h"
#include "panel_support.h"

const std::vector<ExtraButton>& extraButtonTable()
{
    static const std::vector<ExtraButton> table{
        { "EULA", [] (MainComponent&) { return std::make_unique<panel_eula> (licenceText()); } },
        { "MANUAL", nullptr, ProductConfig::manualUrl },
        { "WEBSITE", nullptr, ProductConfig::websiteUrl },
        { "SUPPORT",
          [] (MainComponent& screen)
          {
              auto panel = std::make_unique<panel_support>();
              panel->productName = screen.session.product.name;
              panel->productVersion = screen.session.product.version;
              return panel;
          } },
        { "SETTINGS",
          [] (MainComponent& screen)
          {
              return std::make_unique<panel_settings> (screen.session,
                                                       [&screen] (const juce::String& key, const juce::String& value)
                                                       { screen.settingsCallback (key, value); });
          } },
        { "CHANGES",
          [] (MainComponent& screen)
          {
              const auto changelog =
                  juce::String::createStringFromData (BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize);
              return std::make_unique<panel_changelog> (changelog, screen.session.product.name);
          } },
    };

    return table;
}

//==============================================================================
void MainComponent::openExtra (size_t index)
{
    const auto& extra = extraButtonTable()[index];

    if (! extra.makePanel)
    {
        DesktopOpen::open (juce::URL (extra.url).toString (true));
        return;
    }

    // The panel of the same kind held before goes now: every opening starts fresh.
    auto* opener = juce::Component::getCurrentlyFocusedComponent();
    auto& slot = heldPanels[index];
    slot = extra.makePanel (*this);
    addAndMakeVisible (*slot);
    slot->layoutUnit = layoutUnit;

    // Closing a panel (removing it from the screen) is heard here, whether or not the screen is showing.
    slot->addComponentListener (this);

    if (opener != nullptr && opener->getParentComponent() == this)
        panelOpener = opener;

    layOutPanel (*slot);
}

void MainComponent::layOutPanel (OverlayPanel& panel)
{
    panel.setBounds (getLocalBounds());
    panel.setAlwaysOnTop (true);

    // Laid out, the panel can take the focus; nothing beneath it can.
    if (&panel == topmostPanel() && ! panel.isParentOf (juce::Component::getCurrentlyFocusedComponent()))
        focusFirstControlOf (panel);
}

juce::Component* MainComponent::topmostPanel() const
{
    // Children are kept in z-order, the top one last.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);

        if (child->isVisible()
            && std::any_of (heldPanels.begin(), heldPanels.end(), [child] (auto& p) { return p.get() == child; }))
            return child;
    }

    return nullptr;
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
