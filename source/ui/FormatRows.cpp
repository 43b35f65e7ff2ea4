// The main screen's pills and format rows: the extras, the install pill with its caption, SELECT ALL and
// one row per format with its icon, name, status and selection outline.
#include "MainComponent.h"

#include "Painting.h"
#include "ScreenTexts.h"

namespace
{
// Paints the pills and rows over their button components, which supply the bounds and the pressed
// or hovered state. Captions and fills follow session, shownStatus and whether a run is in
// progress. One row index is shared by formatButtons, shownStatus, formatIcons, formatTable and
// session.formatSelected. Painting the install pill also updates state: it notes when the caption
// starts to read uninstall.
void drawIcon (juce::Drawable* icon, juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement)
{
    if (icon != nullptr)
        icon->drawWithin (g, area, placement, 1.0f);
}

// A row's fill: grey while there is nothing of the format, orange for an update or a repair, else blue.
juce::Colour rowFill (FormatStatus::State state, bool hovered)
{
    if (state == FormatStatus::notInstalled || state == FormatStatus::notConfigured)
        return colorLight2.withAlpha (hovered ? 0.5f : 0.35f);

    // A state named in neither test falls through to blue, and so would one added later.
    const auto wantsInstall = state == FormatStatus::needsUpdate || state == FormatStatus::modified;
    return (wantsInstall ? colorHighlight4 : colorHighlight2).withAlpha (hovered ? 1.0f : 0.9f);
}
} // namespace

void MainComponent::paintExtras (juce::Graphics& g)
{
    const auto u = layoutUnit;
    g.setFont (fontOfHeight (2.25f * u));

    for (auto& button : extraButtons)
    {
        const auto r = button->getBounds().toFloat();
        fillPill (g, r, 0.5f * u, pillColour (*button));
        g.setColour (colorDark1);
        // The button's name is the visible label, so renaming a button changes the screen.
        g.drawText (button->getName(), r, juce::Justification::centred, true);
    }
}

void MainComponent::paintInstallPill (juce::Graphics& g)
{
    const auto u = layoutUnit;
    const auto r = installButton->getBounds().toFloat();

    // Inactive, the pill is drawn faint and never as pressed or hovered.
    const auto active = installActive();
    // This fades the icon and the caption; the inactive pill has its own alpha of 0.2.
    const auto opacity = active ? 1.0f : 0.35f;
    fillPill (g, r, u, active ? pillColour (*installButton) : colorLight2.withAlpha (0.2f));

    if (installIcon != nullptr)
        installIcon->drawWithin (g, r.reduced (1.5f * u), juce::RectanglePlacement::centred, opacity);

    const auto readsUninstall = session.uninstallMode && ! session.installFinished && ! runInProgress();

    // Only the change to the uninstall caption takes the time. Repaints while it stays keep the
    // first value, and leaving and coming back starts afresh.
    if (readsUninstall && ! installPillReadsUninstall)
        uninstallCaptionSince = juce::Time::getMillisecondCounter();

    // Stored after the test above, which needs the value from the previous paint.
    installPillReadsUninstall = readsUninstall;

    g.setColour (colorLight2.withMultipliedAlpha (opacity));
    g.setFont (fontOfHeight (2.25f * u));
    // The first match wins, so a run in progress hides the done and confirm captions. The shifted
    // rectangle puts the text lower: with u = 10, a pill ending at y = 300 has its caption area
    // end at 335.
    g.drawText (runInProgress()           ? ScreenTexts::runningCaption()
                : session.installFinished ? ScreenTexts::doneCaption()
                : uninstallArmed          ? ScreenTexts::confirmUninstallCaption()
                                          : ScreenTexts::installCaption (session.uninstallMode),
                r.translated (0.0f, 3.5f * u),
                juce::Justification::centredBottom,
                true);
}

void MainComponent::paintFormatRows (juce::Graphics& g)
{
    const auto u = layoutUnit;

    const auto selectAll = selectAllButton->getBounds().toFloat();
    const auto selectAllDown = selectAllButton->isDown();
    fillPill (g, selectAll, u, selectAllDown ? colorHighlight1 : colorLight2.withAlpha (0.1f));
    g.setColour (selectAllDown ? colorDark2 : colorLight2);
    g.setFont (fontOfHeight (2.7f * u));
    g.drawText ("SELECT ALL", selectAll, juce::Justification::centred, true);

    for (size_t i = 0; i < formatButtons.size(); ++i)
    {
        auto& button = *formatButtons[i];
        const auto r = button.getBounds().toFloat();
        const auto& status = shownStatus[i];

        fillPill (g, r, u, rowFill (status.state, button.isOver()));

        if (session.formatSelected[i])
        {
            // Drawn after the fill, which would otherwise cover the inner half of the line.
            g.setColour (colorHighlight3);
            g.drawRoundedRectangle (r, u, 0.5f * u);
        }

        // The text starts 11.5 u from the row's left edge, clear of the 10 u wide icon column.
        const auto textArea = r.reduced (1.5f * u).translated (10.0f * u, 0.0f);
        g.setColour (colorDark1);
        g.setFont (fontOfHeight (2.975f * u));
        g.drawText (formatTable[i].name, textArea, juce::Justification::topLeft, true);
        g.setFont (fontOfHeight (2.55f * u));
        g.drawText (statusCaption (status), textArea, juce::Justification::bottomLeft, true);

        drawIcon (formatIcons[i].get(), g, r.withWidth (10.0f * u).reduced (u), juce::RectanglePlacement::centred);
    }
}
