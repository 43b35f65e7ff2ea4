// The changelog overlay: a small markdown reader (headings, bullets, paragraphs, bold and italic) and a
// scrolling view that lays the parsed blocks out in layout units.
#pragma once

#include "PanelFrame.h"
#include <cstdint>
#include <vector>

class panel_changelog final : public OverlayPanel, public juce::Button::Listener
{
public:
    enum BlockKind : std::int32_t
    {
        heading1 = 0,
        heading2 = 1,
        heading3 = 2,
        paragraph = 3,
        bullet = 4,
        spacer = 5
    };

    // One parsed line: its kind and its text without the block marker (empty for a spacer).
    struct Block
    {
        BlockKind kind;
        juce::String text;
    };

    // The blocks laid out for one width and painted; the panel's viewport shows it.
    class ChangelogContent final : public juce::Component
    {
    public:
        struct LaidBlock
        {
            BlockKind kind{};
            juce::AttributedString text;
            float y = 0.0f;
            float height = 0.0f;
            float x = 0.0f;
        };

        explicit ChangelogContent (const std::vector<Block>& blocksToShow);
        ~ChangelogContent() override;

        // Lays the blocks out for this width and unit and sets the component's size.
        void layoutForWidth (int width, float unit);

        void paint (juce::Graphics& g) override;

        const std::vector<LaidBlock>& getLaidBlocks() const noexcept { return laidBlocks; }

    private:
        const std::vector<Block>& blocks;
        std::vector<LaidBlock> laidBlocks;
        int contentWidth = 0;
        float layoutUnit = 9.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangelogContent)
    };

    panel_changelog (const juce::String& markdown, const juce::String& productName);
    ~panel_changelog() override;

    // s without its trailing white space (iswspace).
    static juce::String trimRight (const juce::String& s);

    // Appends the blocks of markdown to the block list, one per non-blank line after the title line.
    void parseMarkdown (const juce::String& markdown);

    // Appends the styled runs of one block's text: "**bold**", "*italic*", everything else plain.
    static void appendInlineRuns (juce::AttributedString& out,
                                  const juce::String& text,
                                  const juce::Font& regularFont,
                                  const juce::Font& boldFont,
                                  const juce::Font& italicFont,
                                  juce::Colour runColour);

    const std::vector<Block>& getBlocks() const noexcept { return blocks; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::String productName;
    std::vector<Block> blocks;
    // The viewport is declared after the content it shows, so it is destroyed first.
    std::unique_ptr<ChangelogContent> content;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (panel_changelog)
};
