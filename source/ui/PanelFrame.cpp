// The shared frame of the overlay panels.
#include "PanelFrame.h"
#include "Painting.h"
#include "ScreenLayout.h"

namespace PanelFrame
{
// Each argument counts layout units, so callers pass design numbers and u alone sets the scale: x
// = 4 at u = 9 is pixel 36.
juce::Rectangle<int> unitRect (float u, float x, float y, float w, float h)
{
    return toWholePixels (juce::Rectangle<float> (x * u, y * u, w * u, h * u));
}

juce::Rectangle<int> closeButtonBounds (float u) { return PanelLayout::closeButton.toPixels (u); }

juce::Rectangle<int> contentArea (float u) { return PanelLayout::content.toPixels (u); }

std::unique_ptr<juce::TextButton> createCloseButton (juce::Component& panel, juce::Button::Listener& listener)
{
    return createTransparentButton (panel, listener, "X");
}

void paintBackground (juce::Graphics& g, const juce::Component& panel)
{
    g.setColour (colorDark1);
    g.fillRect (panel.getLocalBounds());
}

void paintTitle (juce::Graphics& g, float u, const juce::String& title)
{
    g.setColour (colorLight1);
    g.setFont (4.0f * u);
    // The casts cut the fraction instead of rounding: at u = 7.3 the baseline 43.8 becomes 43.
    g.drawSingleLineText (title, static_cast<int> (4.0f * u), static_cast<int> (6.0f * u));
}

void paintCloseMark (juce::Graphics& g, float u, const juce::Button& closeButton)
{
    // The inset comes off all four sides of the button's whole-pixel bounds, so the mark stays
    // centred in the clickable area: at u = 9, 72 pixels less 18 on either side leave a circle 36
    // wide.
    const auto mark = closeButton.getBounds().toFloat().reduced (PanelLayout::closeMarkInset * u);

    // The button is transparent; its state (over or down) says whether the pointer is on it.
    g.setColour (closeButton.isOver() ? colorLight2 : colorLight2.withAlpha (0.5f));
    g.drawEllipse (mark, 0.25f * u);
    g.setFont (3.0f * u);
    g.drawText ("X", mark, juce::Justification::centred, true);
}

void paintFrame (juce::Graphics& g,
                 const juce::Component& panel,
                 float u,
                 const juce::String& title,
                 const juce::Button& closeButton)
{
    // The background fills the whole panel, so it has to come before anything else is drawn.
    paintBackground (g, panel);
    paintTitle (g, u, title);
    paintCloseMark (g, u, closeButton);
}

void close (juce::Component& panel)
{
    // A panel without a parent is left alone, so closing twice does nothing.
    if (auto* parent = panel.getParentComponent())
        parent->removeChildComponent (&panel);
}
} // namespace PanelFrame
