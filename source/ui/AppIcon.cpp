// The application icon, drawn from the SVG that the build compiles in.
#include "AppIcon.h"

#include "AppIconSvg.h"

namespace
{
// Hands the icon to every native window the component gets: JUCE makes a new one whenever the window's
// style changes (title bar, shadow), and the new one starts without an icon. It lives in the window's
// properties, so it goes with the window.
class IconKeeper final : public juce::ReferenceCountedObject, private juce::ComponentMovementWatcher
{
public:
    IconKeeper (juce::Component& window, juce::Image iconToKeep)
        : ComponentMovementWatcher (&window)
        , target (window)
        , icon (std::move (iconToKeep))
    {
        componentPeerChanged();
    }

private:
    void componentPeerChanged() override
    {
        if (auto* peer = target.getPeer())
            peer->setIcon (icon);
    }

    void componentMovedOrResized (bool, bool) override {}
    void componentVisibilityChanged() override {}

    juce::Component& target;
    juce::Image icon;
};
} // namespace

juce::Image renderApplicationIcon (int side)
{
    const auto svg = juce::parseXML (juce::String::fromUTF8 (AppIconSvg::text));

    if (svg == nullptr || side <= 0)
        return {};

    const auto drawing = juce::Drawable::createFromSVG (*svg);

    // Drawn by its view box (the parser's content area), not by the bounds of its shapes, so that the
    // drawing's margin stays.
    auto* composite = dynamic_cast<juce::DrawableComposite*> (drawing.get());

    if (composite == nullptr || composite->getContentArea().isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    drawing->draw (g,
                   1.0f,
                   juce::RectanglePlacement (juce::RectanglePlacement::centred)
                       .getTransformToFit (composite->getContentArea(), image.getBounds().toFloat()));
    return image;
}

void setApplicationIcon (juce::TopLevelWindow& window)
{
    // Window managers scale the icon down for taskbars and switchers; one large size serves them all.
    auto icon = renderApplicationIcon (256);

    if (icon.isValid())
        window.getProperties().set ("vl_applicationIcon", new IconKeeper (window, std::move (icon)));
}
