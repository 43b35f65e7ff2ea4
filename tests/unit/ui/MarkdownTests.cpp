// The changelog reader (blocks and inline emphasis) and the changelog view's layout per block kind.
#include "LookAndFeel.h"
#include "panel_changelog.h"
#include "Shared.h"

#include <gtest/gtest.h>

namespace
{
using Kind = panel_changelog::BlockKind;

struct ExpectedBlock
{
    Kind kind;
    juce::String text;
};

// The constructor parses the text, so a temporary panel is enough. The blocks are returned by
// value and so outlive that panel.
std::vector<panel_changelog::Block> parse (const juce::String& markdown)
{
    return panel_changelog (markdown, "Quillon").getBlocks();
}

// Kinds appear as their enum numbers and texts in quotes, so a spacer's empty text and stray
// blanks stay visible in a failure message.
std::string describe (const std::vector<panel_changelog::Block>& blocks)
{
    std::string s;
    for (const auto& b : blocks)
        s += std::to_string (b.kind) + ":'" + b.text.toStdString() + "' ";
    return s;
}

// Compares the sizes first, since the loop indexes both lists. ASSERT_EQ returns from this helper
// alone, so the calling test goes on with its next case; it also requires the helper to return
// void.
void expectBlocks (const juce::String& markdown, const std::vector<ExpectedBlock>& expected)
{
    const auto blocks = parse (markdown);
    ASSERT_EQ (blocks.size(), expected.size()) << describe (blocks);

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ (blocks[i].kind, expected[i].kind) << "block " << i << ": " << describe (blocks);
        EXPECT_EQ (blocks[i].text, expected[i].text) << "block " << i << ": " << describe (blocks);
    }
}
} // namespace

//==============================================================================
struct BlockCase
{
    const char* name;
    const char* markdown;
    std::vector<ExpectedBlock> expected;
};

TEST (MarkdownBlocks, FollowTheLineRules)
{
    using P = panel_changelog;

    // Traced for the typical changelog: the first line is dropped as the title, and the blank line
    // after it gives no spacer because no block precedes it. The three blank lines after "*
    // Second" give one spacer. The text ends in a line break, which leaves an empty last line and
    // so the final spacer.
    const std::vector<BlockCase> cases{
        { "a typical changelog",
          "# Quillon changelog\n\n## 2.3.0\n\n- Fixed **crash** in `~/.clap`\n* Second\n\n\n\n## 2.2.0\nLine one\nLine two\n",
          { { P::heading2, "2.3.0" },
            { P::spacer, "" },
            { P::bullet, "Fixed **crash** in `~/.clap`" },
            { P::bullet, "Second" },
            { P::spacer, "" },
            { P::heading2, "2.2.0" },
            { P::paragraph, "Line one" },
            { P::paragraph, "Line two" },
            { P::spacer, "" } } },
        { "the first non-blank line is the title, whatever its form", "## 2.3.0\n- item", { { P::bullet, "item" } } },
        { "a single line gives nothing", "# Title", {} },
        { "an empty text gives nothing", "", {} },
        { "blank lines only give nothing", "\n \n\t\n", {} },
        { "no spacer before the first block",
          "\n\n  \nTitle\n\n\n## v\n",
          { { P::heading2, "v" }, { P::spacer, "" } } },
        { "no trailing spacer without a final line break", "T\npara", { { P::paragraph, "para" } } },
        { "markers are tried longest first",
          "T\n### three\n## two\n# one\n#### four",
          { { P::heading3, "three" }, { P::heading2, "two" }, { P::heading1, "one" }, { P::paragraph, "#### four" } } },
        { "a marker needs its space",
          "T\n#Notes\n-item\n*item",
          { { P::paragraph, "#Notes" }, { P::paragraph, "-item" }, { P::paragraph, "*item" } } },
        { "a lone marker is trimmed to a paragraph",
          "T\n# \n## \n- ",
          { { P::paragraph, "#" }, { P::paragraph, "##" }, { P::paragraph, "-" } } },
        { "only dash and star make bullets",
          "T\n- dash\n* star\n+ plus\n1. one",
          { { P::bullet, "dash" }, { P::bullet, "star" }, { P::paragraph, "+ plus" }, { P::paragraph, "1. one" } } },
        { "indentation is lost, text after the marker keeps its spaces",
          "T\n    - indented\n-   spaced\n  ## heading  \t",
          { { P::bullet, "indented" }, { P::bullet, "  spaced" }, { P::heading2, "heading" } } },
        { "blank lines between blocks give one spacer",
          "T\n- a\n\n\n\n- b\n \t \n- c",
          { { P::bullet, "a" }, { P::spacer, "" }, { P::bullet, "b" }, { P::spacer, "" }, { P::bullet, "c" } } },
        { "lines are never joined",
          "T\nfirst half\nsecond half",
          { { P::paragraph, "first half" }, { P::paragraph, "second half" } } },
    };

    for (const auto& c : cases)
    {
        // Failures are reported at the lines of expectBlocks, which are the same for each case, so
        // the trace adds the case name.
        SCOPED_TRACE (c.name);
        expectBlocks (c.markdown, c.expected);
    }
}

TEST (MarkdownBlocks, LineEndsDoNotMatter)
{
    const juce::String lf = "# T\n\n## 2.3.0\n\n- one\n- two\n\n\n## 2.2.0\npara\n";
    const auto reference = parse (lf);
    // Heading, spacer, two bullets, spacer, heading, paragraph, and the spacer from the final line
    // break make eight.
    ASSERT_EQ (reference.size(), 8u);

    // Read as two separate breaks, CR LF would put a blank line after every line and add spacers,
    // which the size check catches. A lone CR not taken as a break would turn the whole text into
    // the title and leave no blocks.
    for (const auto& lineEnd : { "\r\n", "\r" })
    {
        // Spells out the control characters, so the trace reads CRLF or CR.
        SCOPED_TRACE (juce::String (lineEnd).replace ("\r", "CR").replace ("\n", "LF"));
        const auto blocks = parse (lf.replace ("\n", lineEnd));
        ASSERT_EQ (blocks.size(), reference.size()) << describe (blocks);

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            EXPECT_EQ (blocks[i].kind, reference[i].kind);
            EXPECT_EQ (blocks[i].text, reference[i].text);
        }
    }
}

TEST (MarkdownBlocks, ParsingAppendsToTheBlocksAlreadyThere)
{
    // The constructor has already parsed "T\n- a". The second call drops its own first line, U, as
    // a title and adds its bullet behind the first one; nothing is cleared, and no spacer
    // separates the two texts.
    panel_changelog panel ("T\n- a", "Quillon");
    panel.parseMarkdown ("U\n- b");

    const auto& blocks = panel.getBlocks();
    ASSERT_EQ (blocks.size(), 2u) << describe (blocks);
    EXPECT_EQ (blocks[0].text, "a");
    EXPECT_EQ (blocks[1].text, "b");
}

TEST (MarkdownBlocks, TrimRightRemovesTrailingWhiteSpaceOnly)
{
    // Space, tab, CR and LF count as white space at the end, while leading and inner spaces stay.
    // The last case holds two-byte letters, so a cut counted in bytes would fall in the wrong
    // place.
    const std::vector<std::pair<juce::String, juce::String>> cases{
        { "", "" },
        { " \t\r\n", "" },
        { "text \t\r\n", "text" },
        { "  lead", "  lead" },
        { "in side", "in side" },
        { juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f  "), juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f") },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (panel_changelog::trimRight (input), expected) << "input '" << input << "'";
}

//==============================================================================
namespace
{
// The order is tied to describe below, which uses the value as an index into "RBI": regular (0)
// gives R, bold (1) gives B, italic (2) gives I.
enum class Style
{
    regular,
    bold,
    italic
};

struct StyledRun
{
    juce::String text;
    Style style;
};

// Distinct heights tell the three fonts apart.
const juce::Font regularFont (10.0f);
const juce::Font boldFont (20.0f, juce::Font::bold);
const juce::Font italicFont (30.0f, juce::Font::italic);

// Bold and italic are tried first, so what remains must equal the regular font. If it does not, a
// failure is recorded and the run still counts as regular, which lets the caller go on and print
// the whole list.
Style styleOf (const juce::Font& font)
{
    if (font == boldFont)
        return Style::bold;

    if (font == italicFont)
        return Style::italic;

    EXPECT_EQ (font, regularFont);
    return Style::regular;
}

// Reads the result back from the string's attributes. Each covers a range of the text with the
// markers already removed, and one attribute becomes one run. The colour is checked here, so the
// case table needs just text and style.
std::vector<StyledRun> runsOf (const juce::String& text)
{
    juce::AttributedString out;
    panel_changelog::appendInlineRuns (out, text, regularFont, boldFont, italicFont, colorHighlight4);

    std::vector<StyledRun> runs;
    for (int i = 0; i < out.getNumAttributes(); ++i)
    {
        const auto& attribute = out.getAttribute (i);
        EXPECT_EQ (attribute.colour, colorHighlight4);
        // The range's end lies one past its last character, which is also how substring reads its
        // second argument.
        runs.push_back ({ out.getText().substring (attribute.range.getStart(), attribute.range.getEnd()),
                          styleOf (attribute.font) });
    }
    return runs;
}

// A bold "x" prints as [x|B].
std::string describe (const std::vector<StyledRun>& runs)
{
    std::string s;
    for (const auto& r : runs)
        s += "[" + r.text.toStdString() + "|" + "RBI"[static_cast<int> (r.style)] + "] ";
    return s;
}
} // namespace

TEST (MarkdownInline, EmphasisRules)
{
    constexpr auto R = Style::regular;
    constexpr auto B = Style::bold;
    constexpr auto I = Style::italic;

    // In "***x***" the first two stars open a bold run and the next pair, right after x, closes
    // it: "*x" in bold, then one plain star. In "**a*b" there is no second pair, so the first star
    // is text, the second opens italics and the one after a closes them. Literal stars join the
    // plain text beside them, so "a**b" is a single run.
    const std::vector<std::pair<juce::String, std::vector<StyledRun>>> cases{
        { "", {} },
        { "plain text", { { "plain text", R } } },
        { "**Note:** more text", { { "Note:", B }, { " more text", R } } },
        { "a *b* c", { { "a ", R }, { "b", I }, { " c", R } } },
        { "**bold** and *it*", { { "bold", B }, { " and ", R }, { "it", I } } },
        // No nesting: stars inside a bold run are text.
        { "**a *b* c**", { { "a *b* c", B } } },
        { "***x***", { { "*x", B }, { "*", R } } },
        // Empty and unmatched markers are printed.
        { "****", { { "****", R } } },
        { "**", { { "**", R } } },
        { "*", { { "*", R } } },
        { "**a*b", { { "*", R }, { "a", I }, { "b", R } } },
        { "a**b", { { "a**b", R } } },
        { "*a**", { { "a", I }, { "*", R } } },
        { "lone * star", { { "lone * star", R } } },
        // Word boundaries play no part.
        { "a * b * c", { { "a ", R }, { " b ", I }, { " c", R } } },
        // Everything else is literal.
        { "in `~/.clap/Quillon.clap`", { { "in `~/.clap/Quillon.clap`", R } } },
        { "_u_ [l](x) \\*e", { { "_u_ [l](x) \\*e", R } } },
        // Positions count characters, not bytes.
        { juce::String::fromUTF8 ("\xc3\xbc **\xc3\x9f** \xc3\xa9"),
          { { juce::String::fromUTF8 ("\xc3\xbc "), R },
            { juce::String::fromUTF8 ("\xc3\x9f"), B },
            { juce::String::fromUTF8 (" \xc3\xa9"), R } } },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE ("text '" + text.toStdString() + "'");
        const auto runs = runsOf (text);
        // Must hold before the loop indexes the expected runs. Unlike in expectBlocks, a failure
        // here leaves the whole test, so later cases do not run.
        ASSERT_EQ (runs.size(), expected.size()) << describe (runs);

        for (size_t i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ (runs[i].text, expected[i].text) << describe (runs);
            EXPECT_EQ (runs[i].style, expected[i].style) << describe (runs);
        }
    }
}

TEST (MarkdownInline, AppendsAfterWhatIsAlreadyThere)
{
    juce::AttributedString out;
    // "before " takes characters 0 to 6, so the italic run has to be placed from 7 on. Its font
    // height of 5 matches none of the three fonts passed below.
    out.append ("before ", juce::Font (5.0f), colorDark1);
    panel_changelog::appendInlineRuns (out, "*it*", regularFont, boldFont, italicFont, colorLight2);

    EXPECT_EQ (out.getText(), "before it");
    ASSERT_EQ (out.getNumAttributes(), 2);
    EXPECT_EQ (out.getAttribute (1).font, italicFont);
}

//==============================================================================
namespace
{
using Content = panel_changelog::ChangelogContent;

// The index counts characters of the displayed text, without markers. A range excludes its end, so
// an index on a boundary belongs to the following run. An index outside the runs records a failure
// and yields a default font, and the test continues.
juce::Font fontAt (const juce::AttributedString& text, int index)
{
    for (int i = 0; i < text.getNumAttributes(); ++i)
        if (text.getAttribute (i).range.contains (index))
            return text.getAttribute (i).font;

    ADD_FAILURE() << "no run at " << index;
    return {};
}
} // namespace

TEST (ChangelogLayout, WorkedExampleAtUnitSix)
{
    // Title, blank, heading, blank, bullet, final line break.
    panel_changelog panel ("# Quillon\n\n## 2.3.0\n\n- Fixed the thing\n", "Quillon");
    Content content (panel.getBlocks());
    content.layoutForWidth (552, 6.0f);

    const auto& laid = content.getLaidBlocks();
    ASSERT_EQ (laid.size(), 4u);
    EXPECT_EQ (laid[0].kind, panel_changelog::heading2);
    EXPECT_EQ (laid[1].kind, panel_changelog::spacer);
    EXPECT_EQ (laid[2].kind, panel_changelog::bullet);
    EXPECT_EQ (laid[3].kind, panel_changelog::spacer);

    // The text layout measures these heights, and they may differ slightly from the nominal font
    // size. Later positions are therefore stated relative to them, which allows a much tighter
    // tolerance.
    const auto H = laid[0].height;
    const auto B = laid[2].height;

    // One line each: a 24-pixel heading and an 18-pixel bullet.
    EXPECT_NEAR (H, 24.0f, 1.0f);
    EXPECT_NEAR (B, 18.0f, 1.0f);

    constexpr auto eps = 1.0e-3f;
    // One unit of top margin plus the heading's one unit of space before it: 6 + 6.
    EXPECT_NEAR (laid[0].y, 12.0f, eps);
    EXPECT_EQ (laid[0].x, 0.0f);
    // The heading ends at 12 + H, and half a unit (3) after it gives 15 + H. The spacer is 1.5
    // units (9) high, so the bullet starts at 24 + H. The bullet's 0.3 units (1.8) of space after
    // it then lead to 25.8 + H + B.
    EXPECT_NEAR (laid[1].y, 15.0f + H, eps);
    EXPECT_NEAR (laid[1].height, 9.0f, eps);
    EXPECT_NEAR (laid[2].y, 24.0f + H, eps);
    EXPECT_NEAR (laid[2].x, 24.0f, eps);
    EXPECT_NEAR (laid[3].y, 25.8f + H + B, eps);
    EXPECT_NEAR (laid[3].height, 9.0f, eps);

    EXPECT_EQ (content.getWidth(), 552);
    // The last spacer ends at 34.8 + H + B, and one unit of bottom margin follows. With H = 24 and
    // B = 18 the sum is 82.8, which rounds to 83.
    EXPECT_EQ (content.getHeight(), juce::roundToInt (40.8f + H + B));
    EXPECT_TRUE (laid[1].text.getText().isEmpty());
    EXPECT_EQ (laid[2].text.getText(), "Fixed the thing");
}

TEST (ChangelogLayout, StyleAndSpacingPerBlockKind)
{
    struct KindStyle
    {
        panel_changelog::BlockKind kind;
        // Multiples of the layout unit, not pixels: at u = 7 a heading1 has a font height of 35,
        // with 10.5 before it and 4.2 after it.
        float height, spaceBefore, spaceAfter, indent;
        bool headingFonts;
        juce::Colour colour;
    };

    const std::vector<KindStyle> table{
        { panel_changelog::heading1, 5.0f, 1.5f, 0.6f, 0.0f, true, colorLight1 },
        { panel_changelog::heading2, 4.0f, 1.0f, 0.5f, 0.0f, true, colorLight1 },
        { panel_changelog::heading3, 3.5f, 0.8f, 0.4f, 0.0f, true, colorLight1 },
        { panel_changelog::paragraph, 3.0f, 0.0f, 0.3f, 0.0f, false, colorLight2 },
        { panel_changelog::bullet, 3.0f, 0.0f, 0.3f, 4.0f, false, colorLight2 },
    };

    // Each block's text is "p **b** *i*": p at 0, b at 2, i at 4.
    panel_changelog panel ("T\n# p **b** *i*\n## p **b** *i*\n### p **b** *i*\np **b** *i*\n- p **b** *i*", "Q");
    Content content (panel.getBlocks());
    // Differs from the 6 of the worked example, so a size fixed in pixels instead of scaled by the
    // unit would show.
    const auto u = 7.0f;
    content.layoutForWidth (644, u);

    const auto& laid = content.getLaidBlocks();
    ASSERT_EQ (laid.size(), table.size());

    auto expectedY = u;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& style = table[i];
        const auto& block = laid[i];
        SCOPED_TRACE ("kind " + std::to_string (style.kind));

        EXPECT_EQ (block.kind, style.kind);
        EXPECT_EQ (block.text.getText(), "p b i");
        EXPECT_EQ (block.text.getJustification(), juce::Justification::topLeft);
        EXPECT_EQ (block.text.getWordWrap(), juce::AttributedString::byWord);

        const auto plain = fontAt (block.text, 0);
        const auto bold = fontAt (block.text, 2);
        const auto italic = fontAt (block.text, 4);

        for (const auto& font : { plain, bold, italic })
            EXPECT_FLOAT_EQ (font.getHeight(), style.height * u);

        // A heading's plain run is already bold, so its italic run must be bold italic; in
        // paragraphs and bullets italics stay light.
        EXPECT_EQ (plain.isBold(), style.headingFonts);
        EXPECT_FALSE (plain.isItalic());
        EXPECT_TRUE (bold.isBold());
        EXPECT_FALSE (bold.isItalic());
        EXPECT_TRUE (italic.isItalic());
        EXPECT_EQ (italic.isBold(), style.headingFonts);

        for (int a = 0; a < block.text.getNumAttributes(); ++a)
            EXPECT_EQ (block.text.getAttribute (a).colour, style.colour);

        // Space after one block and before the next add up.
        expectedY += style.spaceBefore * u;
        // With nominal heights, heading1 starts at 7 + 10.5 = 17.5 and heading2 at 17.5 + 35 + 4.2
        // + 7 = 63.7.
        EXPECT_NEAR (block.y, expectedY, 1.0e-3f);
        EXPECT_NEAR (block.x, style.indent * u, 1.0e-4f);
        EXPECT_NEAR (block.height, style.height * u, 1.0f);
        // Adds the measured height, not the nominal one, so a difference of up to a pixel per
        // block does not pile up in the positions that follow.
        expectedY += block.height + style.spaceAfter * u;
    }

    EXPECT_EQ (content.getHeight(), juce::roundToInt (expectedY + u));
}

TEST (ChangelogLayout, EmptyChangelogIsTheTwoMarginsRoundedHalvesToEven)
{
    // The expected height is 2u: 2.5 goes down to 2 and 3.5 goes up to 4, in both cases to the
    // even neighbour.
    const std::vector<std::pair<float, int>> cases{ { 6.0f, 12 }, { 1.25f, 2 }, { 1.75f, 4 }, { 9.0f, 18 } };

    for (const auto& markdown : { "", "# Only a title\n" })
    {
        panel_changelog panel (markdown, "Quillon");
        Content content (panel.getBlocks());

        // One content object is laid out again for each unit, so a height left over from the
        // previous pass would fail.
        for (const auto& [u, height] : cases)
        {
            content.layoutForWidth (300, u);
            EXPECT_TRUE (content.getLaidBlocks().empty());
            EXPECT_EQ (content.getHeight(), height) << "u = " << u;
            EXPECT_EQ (content.getWidth(), 300);
        }
    }
}

TEST (ChangelogLayout, WiderViewRewrapsLongBullets)
{
    const juce::String longLine = "- " + juce::String::repeatedString ("word ", 40);
    panel_changelog panel ("T\n" + longLine + "\n- short", "Quillon");
    Content content (panel.getBlocks());

    content.layoutForWidth (300, 6.0f);
    // Copied out as numbers, because the second layout replaces the laid blocks.
    const auto narrowHeight = content.getLaidBlocks()[0].height;
    const auto narrowTotal = content.getHeight();

    content.layoutForWidth (900, 6.0f);
    const auto wideHeight = content.getLaidBlocks()[0].height;

    // Three lines of 18 pixels make 54, so the narrow bullet must take more than three lines.
    EXPECT_GT (narrowHeight, 3.0f * 18.0f);
    EXPECT_LT (wideHeight, narrowHeight);
    EXPECT_LT (content.getHeight(), narrowTotal);
    EXPECT_NEAR (content.getLaidBlocks()[1].height, 18.0f, 1.0f);
}

TEST (ChangelogView, ViewportTakesTheContentAreaAndTheVisibleWidth)
{
    juce::String markdown = "# Quillon\n";
    for (int i = 0; i < 60; ++i)
        markdown << "- change number " << i << "\n";

    panel_changelog panel (markdown, "Quillon");
    // The unit goes first because setBounds runs the layout, and setting the same size again later
    // would not run it a second time.
    panel.layoutUnit = 6.0f;
    panel.setBounds (0, 0, 600, 600);

    juce::Viewport* viewport = nullptr;
    for (auto* child : panel.getChildren())
        if (auto* v = dynamic_cast<juce::Viewport*> (child))
            viewport = v;

    ASSERT_NE (viewport, nullptr);
    auto* content = dynamic_cast<Content*> (viewport->getViewedComponent());
    ASSERT_NE (content, nullptr);

    // At 6 pixels per unit this is 4, 12, 92 and 80 units; the same multiples of 7 give the second
    // rectangle below.
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (24, 72, 552, 480));

    // The first layout sees no scrollbar yet and uses the viewport's full width; the content is taller
    // than the viewport, which then scrolls vertically but never sideways.
    EXPECT_EQ (content->getWidth(), 552);
    // Sixty bullets of about 18 + 1.8 pixels come to nearly 1190.
    EXPECT_GT (content->getHeight(), 480);
    EXPECT_TRUE (viewport->getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport->getHorizontalScrollBar().isVisible());

    // A later layout, with the scrollbar showing, takes the narrower visible width and the new unit.
    panel.layoutUnit = 7.0f;
    panel.setBounds (0, 0, 700, 700);
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (28, 84, 644, 560));
    EXPECT_EQ (content->getWidth(), 644 - viewport->getScrollBarThickness());
    // A bullet's indent is 4 units, which was 24 under the old unit, so 28 shows that the blocks
    // were laid out anew.
    EXPECT_NEAR (content->getLaidBlocks().front().x, 28.0f, 1.0e-4f);
}

TEST (ChangelogView, BoldRunsAreDrawnInTheSemiboldFace)
{
    panel_changelog panel ("# Quillon\n\nplain **strong** plain\n", "Quillon");
    Content content (panel.getBlocks());
    content.layoutForWidth (552, 6.0f);
    // The paragraph is the first block, since the blank line after the title gives no spacer.
    const auto& text = content.getLaidBlocks().front().text;
    ASSERT_EQ (text.getText(), "plain strong plain");

    // The faces the view draws with, as the installer's look-and-feel resolves them.
    const CustomLookAndFeel lookAndFeel;
    // Index 0 lies in the first "plain"; index 7 is the t of "strong", which starts at 6.
    const auto plainFace = fontAt (text, 0).getTypefacePtr();
    const auto boldFace = fontAt (text, 7).getTypefacePtr();
    ASSERT_NE (plainFace, nullptr);
    ASSERT_NE (boldFace, nullptr);
    EXPECT_EQ (plainFace->getStyle(), lookAndFeel.getFont (0)->getStyle());
    EXPECT_EQ (boldFace->getStyle(), lookAndFeel.getFont (1)->getStyle());

    // And the pixels differ: the same word in each face covers different ink.
    auto inkOf = [] (const juce::Font& font)
    {
        // Starts fully transparent, so the alpha sum below counts just what the text adds, with
        // antialiased edges counted in part.
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText ("strong", 4, 30);

        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getAlpha();

        return ink;
    };

    // Asks for more than ten per cent extra ink: if the plain word gives 1000, the semibold one
    // must exceed 1100. The multiplication comes first because 11 / 10 by itself is 1 in integers.
    EXPECT_GT (inkOf (fontAt (text, 7)), inkOf (fontAt (text, 0)) * 11 / 10) << "the semibold word is heavier";
}
