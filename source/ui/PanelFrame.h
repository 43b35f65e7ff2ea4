// The frame that the overlay panels share: geometry in layout units with halves-to-even rounding, the
// transparent close button, the frame's painting and closing by removal from the parent.
#pragma once

#include <JuceHeader.h>

// An overlay panel: it covers the main screen and lays itself out in the screen's layout unit.
class OverlayPanel : public juce::Component
{
public:
    float layoutUnit = 9.0f;
};

namespace PanelFrame
{
// The rectangle (x, y, w, h) in multiples of u, formed in single precision and then rounded to whole
// pixels value by value, halves to even (1.5 u is 10 pixels at u = 7 and 14 at u = 9).
juce::Rectangle<int> unitRect (float u, float x, float y, float w, float h);

// (88, 1.5, 8, 8) u.
juce::Rectangle<int> closeButtonBounds (float u);

// (4, 12, 92, 80) u: the licence editor's and the changelog viewport's area.
juce::Rectangle<int> contentArea (float u);

// The frame's close button, named "X".
std::unique_ptr<juce::TextButton> createCloseButton (juce::Component& panel, juce::Button::Listener& listener);

void paintBackground (juce::Graphics& g, const juce::Component& panel);

// The title line at x = trunc (4 u), baseline trunc (6 u), 4 u high.
void paintTitle (juce::Graphics& g, float u, const juce::String& title);

// The round close mark beneath the close button; full colour while the pointer is over the button.
void paintCloseMark (juce::Graphics& g, float u, const juce::Button& closeButton);

// Background, title line and close mark, in this order.
void paintFrame (juce::Graphics& g,
                 const juce::Component& panel,
                 float u,
                 const juce::String& title,
                 const juce::Button& closeButton);

// Takes the panel out of its parent's children; the host keeps owning it.
void close (juce::Component& panel);
} // namespace PanelFrame
