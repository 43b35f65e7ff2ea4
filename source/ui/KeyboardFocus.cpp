// The keyboard's reading order.
#include "KeyboardFocus.h"

#include <algorithm>

namespace KeyboardFocus
{
namespace
{
    // Goes depth first in child order and appends to out. That order matters later, because the
    // stable sorts in controlsOf() keep it for controls with equal positions.
    void collect (juce::Component& parent, juce::Component& layer, std::vector<juce::Component*>& out)
    {
        for (auto* child : parent.getChildren())
        {
            // Skipping a child here skips its whole subtree, so a control whose own flags are set
            // is still left out when its container is hidden or disabled.
            if (! child->isVisible() || ! child->isEnabled())
                continue;

            if (child->getWantsKeyboardFocus())
                out.push_back (child);
            else
                collect (*child, layer, out);
        }
    }
} // namespace

std::vector<juce::Component*> controlsOf (juce::Component& layer)
{
    std::vector<juce::Component*> controls;
    collect (layer, layer, controls);

    // Controls may have different parents, so their positions compare only after conversion to the
    // layer's coordinates.
    auto boundsOf = [&layer] (const juce::Component* c) { return layer.getLocalArea (c, c->getLocalBounds()); };

    std::stable_sort (controls.begin(),
                      controls.end(),
                      [&] (const auto* a, const auto* b) { return boundsOf (a).getY() < boundsOf (b).getY(); });

    // Rows, then left to right within each row.
    std::vector<juce::Component*> ordered;

    for (size_t rowStart = 0; rowStart < controls.size();)
    {
        const auto first = boundsOf (controls[rowStart]);
        auto rowEnd = rowStart + 1;

        // Rows are measured against their first control, not the previous one: with a top of 10
        // and a height of 20, a top of 19 joins and 20 starts a new row. The sort by top lets the
        // scan stop at the first miss.
        while (rowEnd < controls.size() && boundsOf (controls[rowEnd]).getY() < first.getCentreY())
            ++rowEnd;

        std::vector<juce::Component*> row (controls.begin() + (std::ptrdiff_t) rowStart,
                                           controls.begin() + (std::ptrdiff_t) rowEnd);
        std::stable_sort (row.begin(),
                          row.end(),
                          [&] (const auto* a, const auto* b) { return boundsOf (a).getX() < boundsOf (b).getX(); });
        ordered.insert (ordered.end(), row.begin(), row.end());
        rowStart = rowEnd;
    }

    return ordered;
}

juce::Component* step (const std::vector<juce::Component*>& chain, const juce::Component* current, bool forwards)
{
    if (chain.empty())
        return nullptr;

    const auto found = std::find (chain.begin(), chain.end(), current);

    if (found == chain.end())
        return forwards ? chain.front() : chain.back();

    const auto size = (std::ptrdiff_t) chain.size();
    // Going back adds size - 1 so that the operand of % never turns negative: with 4 controls,
    // back from 0 gives 3 % 4 = 3, and forwards from 3 gives 4 % 4 = 0.
    const auto index = (found - chain.begin() + (forwards ? 1 : size - 1)) % size;
    return chain[(size_t) index];
}
} // namespace KeyboardFocus
