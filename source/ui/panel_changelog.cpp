// The changelog overlay: markdown reader, layout per block kind and painting.
#include "panel_changelog.h"
#include "PanelFrame.h"
#include "Painting.h"

#include <cwctype>

namespace
{
// Fonts, colour and spacing of one block kind at unit u; every product in single precision.
struct BlockStyle
{
    juce::Font regularFont, boldFont, italicFont;
    juce::Colour runColour;
    // Spacings and indent are in pixels, already multiplied by u. The indent both moves the text
    // right and narrows the width it wraps in.
    float spaceBefore = 0.0f, spaceAfter = 0.0f, indent = 0.0f;
};

// In a heading, bold text looks like the rest of it and italic text is bold italic.
BlockStyle headingStyle (float height, float spaceBefore, float spaceAfter)
{
    BlockStyle style;
    style.regularFont = juce::Font (height, juce::Font::bold);
    style.boldFont = style.regularFont;
    style.italicFont = juce::Font (height, juce::Font::bold | juce::Font::italic);
    style.runColour = colorLight1;
    style.spaceBefore = spaceBefore;
    style.spaceAfter = spaceAfter;
    return style;
}

// Shared by paragraphs and bullets, which differ only in the indent. There is no space before, so
// consecutive lines are 0.3 u apart.
BlockStyle bodyStyle (float u, float indent)
{
    const auto height = 3.0f * u;

    BlockStyle style;
    style.regularFont = juce::Font (height, juce::Font::plain);
    style.boldFont = juce::Font (height, juce::Font::bold);
    style.italicFont = juce::Font (height, juce::Font::italic);
    style.runColour = colorLight2;
    style.spaceAfter = 0.3f * u;
    style.indent = indent;
    return style;
}

// Spacers do not get here from layoutForWidth, which gives them a fixed height before it asks for
// a style.
BlockStyle styleFor (panel_changelog::BlockKind kind, float u)
{
    switch (kind)
    {
        case panel_changelog::heading1:
            return headingStyle (5.0f * u, 1.5f * u, 0.6f * u);
        case panel_changelog::heading2:
            return headingStyle (4.0f * u, 1.0f * u, 0.5f * u);
        case panel_changelog::heading3:
            return headingStyle (3.5f * u, 0.8f * u, 0.4f * u);
        case panel_changelog::bullet:
            return bodyStyle (u, 4.0f * u);
        case panel_changelog::paragraph:
        case panel_changelog::spacer:
        default:
            return bodyStyle (u, 0.0f);
    }
}
} // namespace

//==============================================================================
panel_changelog::ChangelogContent::ChangelogContent (const std::vector<Block>& blocksToShow)
    : blocks (blocksToShow)
{
}

panel_changelog::ChangelogContent::~ChangelogContent() = default;

// Rebuilds all positions from the blocks, so it can run again for every new width or unit. It
// stacks the blocks downwards, with y as the top of the free space, and ends by setting the
// component's own height, which is what the viewport scrolls over. Paint relies on the unit and
// width stored here.
void panel_changelog::ChangelogContent::layoutForWidth (int width, float unit)
{
    layoutUnit = unit;
    contentWidth = width;
    // One unit stays free above the first block; the final height adds another below the last.
    auto y = unit;
    laidBlocks.clear();

    for (const auto& block : blocks)
    {
        LaidBlock laid;
        laid.kind = block.kind;

        if (block.kind == spacer)
        {
            laid.y = y;
            laid.height = 1.5f * unit;
            y += laid.height;
            laidBlocks.push_back (std::move (laid));
            continue;
        }

        const auto style = styleFor (block.kind, unit);

        laid.text.clear();
        laid.text.setJustification (juce::Justification::topLeft);
        laid.text.setWordWrap (juce::AttributedString::byWord);
        appendInlineRuns (laid.text, block.text, style.regularFont, style.boldFont, style.italicFont, style.runColour);

        // Measured only; paint lays the text out again.
        juce::TextLayout layout;
        // One unit stays free at the right: a bullet at u = 9 in a width of 800 wraps at 800 - 36
        // - 9 = 755. Paint must use the same width, or lines would break differently from the
        // measured height.
        layout.createLayout (laid.text, static_cast<float> (width) - style.indent - unit);
        laid.height = layout.getHeight();

        laid.x = style.indent;
        // Spaces of neighbouring blocks add up: at u = 9 a second-level heading after a bullet
        // stands 2.7 + 9 = 11.7 pixels below it.
        laid.y = y + style.spaceBefore;
        y = laid.y + laid.height + style.spaceAfter;
        laidBlocks.push_back (std::move (laid));
    }

    // roundToInt rounds halves to even, as toWholePixels does.
    setSize (width, juce::roundToInt (unit + y));
}

void panel_changelog::ChangelogContent::paint (juce::Graphics& g)
{
    const auto u = layoutUnit;

    for (const auto& laid : laidBlocks)
    {
        if (laid.kind == spacer)
            continue;

        if (laid.kind == bullet)
        {
            g.setColour (colorLight2);
            g.setFont (juce::Font (3.0f * u, juce::Font::bold));
            // The dot's box ends at 3.5 u, short of the bullet text, which starts at 4 u.
            g.drawText (juce::String::charToString (static_cast<juce::juce_wchar> (0x2022)),
                        toWholePixels (juce::Rectangle<float> (0.5f * u, laid.y, 3.0f * u, 3.5f * u)),
                        juce::Justification::topLeft,
                        false);
        }

        // The height has one unit to spare over the measured one; as the text is aligned to the
        // top, this does not move it.
        laid.text.draw (
            g,
            { laid.x, laid.y, static_cast<float> (contentWidth) - laid.x - layoutUnit, laid.height + layoutUnit });
    }
}

//==============================================================================
panel_changelog::panel_changelog (const juce::String& markdown, const juce::String& productNameToShow)
    : productName (productNameToShow)
{
    // The content is built from the parsed blocks, so parsing comes first.
    parseMarkdown (markdown);

    content = std::make_unique<ChangelogContent> (blocks);

    viewport = std::make_unique<juce::Viewport> (juce::String());
    addAndMakeVisible (*viewport);
    // With false the viewport does not delete the content, which stays owned by this panel.
    viewport->setViewedComponent (content.get(), false);
    // Only the vertical bar is shown; text wraps to the width, so there is no sideways scrolling.
    viewport->setScrollBarsShown (true, false, false, false);

    closeButton = PanelFrame::createCloseButton (*this, *this);
}

panel_changelog::~panel_changelog() = default;

juce::String panel_changelog::trimRight (const juce::String& s)
{
    auto end = s.getCharPointer().findTerminatingNull();
    const auto start = s.getCharPointer();

    // Walks back from the end one character at a time, keeping end just behind the last character
    // that stays. A string of only white space meets start and comes out empty.
    while (end > start)
    {
        auto previous = end;
        --previous;

        if (! std::iswspace (static_cast<wint_t> (*previous)))
            break;

        end = previous;
    }

    return juce::String (start, end);
}

void panel_changelog::parseMarkdown (const juce::String& markdown)
{
    juce::StringArray lines;
    lines.addLines (markdown);

    auto seenTitle = false;

    for (const auto& line : lines)
    {
        // Indentation is dropped as well, so a nested "  - item" becomes the same bullet as an
        // unindented one.
        const auto s = trimRight (line).trimStart();

        if (s.isEmpty())
        {
            // A run of blank lines gives one spacer, and blank lines before the first block give
            // none.
            if (seenTitle && ! blocks.empty() && blocks.back().kind != spacer)
                blocks.push_back ({ spacer, {} });

            continue;
        }

        // The first non-blank line is the document's title; the panel draws its own.
        if (! seenTitle)
        {
            seenTitle = true;
            continue;
        }

        // The blank after the mark is part of the test, so "## x" does not match "# ", and "#x" or
        // "#### x" stays a paragraph with its marks. Each remaining line is a paragraph of its
        // own; neighbouring lines are not joined.
        if (s.startsWith ("### "))
            blocks.push_back ({ heading3, s.substring (4) });
        else if (s.startsWith ("## "))
            blocks.push_back ({ heading2, s.substring (3) });
        else if (s.startsWith ("# "))
            blocks.push_back ({ heading1, s.substring (2) });
        else if (s.startsWith ("- ") || s.startsWith ("* "))
            blocks.push_back ({ bullet, s.substring (2) });
        else
            blocks.push_back ({ paragraph, s });
    }
}

void panel_changelog::appendInlineRuns (juce::AttributedString& out,
                                        const juce::String& text,
                                        const juce::Font& regularFont,
                                        const juce::Font& boldFont,
                                        const juce::Font& italicFont,
                                        juce::Colour runColour)
{
    const auto n = text.length();
    juce::String pendingPlain;

    // Plain characters are collected and appended as one run. This has to happen before an
    // emphasised run is added, or the text would come out in the wrong order.
    auto flush = [&]
    {
        if (pendingPlain.isNotEmpty())
        {
            out.append (pendingPlain, regularFont, runColour);
            pendingPlain.clear();
        }
    };

    for (int i = 0; i < n;)
    {
        // The double star is tested before the single one, which would otherwise take its first
        // half. In "a **b** c" the mark is at 2 and its close at 5, so "b" is bold and reading
        // goes on at 7. Marks inside the emphasised text are not read.
        if (i + 1 < n && text[i] == '*' && text[i + 1] == '*')
        {
            const auto close = text.indexOf (i + 2, "**");

            // An empty pair ("****") is not emphasis.
            if (close > i + 2)
            {
                flush();
                out.append (text.substring (i + 2, close), boldFont, runColour);
                i = close + 2;
                continue;
            }
        }

        if (text[i] == '*')
        {
            const auto close = text.indexOfChar (i + 1, '*');

            // A missing close is -1 and an empty pair is i + 1, so one comparison rejects both.
            // The star then stays as text, as in "2 * 3"; both stars of an unclosed "**" end up
            // here too.
            if (close > i + 1)
            {
                flush();
                out.append (text.substring (i + 1, close), italicFont, runColour);
                i = close + 1;
                continue;
            }
        }

        pendingPlain += text[i];
        ++i;
    }

    // Text after the last emphasis is still waiting and would be lost without this.
    flush();
}

void panel_changelog::paint (juce::Graphics& g)
{
    PanelFrame::paintFrame (g, *this, layoutUnit, "CHANGELOG - " + productName.toUpperCase(), *closeButton);
}

// Reads layoutUnit, so the unit must be set before the panel gets its bounds; changing it alone
// moves nothing.
void panel_changelog::resized()
{
    // The viewport gets its bounds first, because the width asked for below depends on them.
    viewport->setBounds (PanelFrame::contentArea (layoutUnit));

    // The width the viewport shows now: less its scrollbar, if that is showing.
    content->layoutForWidth (viewport->getMaximumVisibleWidth(), layoutUnit);

    closeButton->setBounds (PanelFrame::closeButtonBounds (layoutUnit));
}

void panel_changelog::buttonClicked (juce::Button*)
{
    // The close button is the only button.
    PanelFrame::close (*this);
}
