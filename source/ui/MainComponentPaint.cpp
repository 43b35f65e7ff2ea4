// The main screen's painting: the header, and below it a finished run's result or the missing home folder
// (the format rows and the pills are in FormatRows.cpp).
#include "MainComponent.h"

#include "FirstPaintProbe.h"
#include "Painting.h"
#include "ScreenLayout.h"
#include "ScreenTexts.h"

namespace
{
// The result area: a headline, then one line after another below it.
juce::Rectangle<float> headlineRow (float u) { return ScreenLayout::result.scaled (u).withHeight (12.0f * u); }

juce::Rectangle<float> firstLineRow (float u)
{
    return ScreenLayout::result.scaled (u).withTrimmedTop (14.0f * u).withHeight (5.0f * u);
}

void drawCentredLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> row)
{
    g.drawText (text, row, juce::Justification::centred, true);
}
} // namespace

juce::Font MainComponent::fontOfHeight (float height) const
{
    juce::Font font (lookAndFeel.getFont (0));
    font.setHeight (height);
    return font;
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (colorDark1);

    paintHeader (g);
    paintExtras (g);

    // Without a home folder there is nothing to install: no pill, no formats.
    if (session.homeProblem.isNotEmpty())
    {
        paintNoHomeFolder (g);
    }
    else
    {
        paintInstallPill (g);

        if (runInProgress())
            paintRunProgress (g);
        else if (session.installFinished)
            paintRunResult (g);
        else
            paintFormatRows (g);
    }

    reportFirstPaintIfRequested(); // start-up benchmark hook: no-op unless VL_BENCH_FIRST_PAINT_FILE is set
}

void MainComponent::paintHeader (juce::Graphics& g)
{
    const auto u = layoutUnit;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (colorHighlight2);
    g.fillRect (ScreenLayout::topBar.scaled (u));

    // The corner grip's three dots.
    g.setColour (colorLight2.withAlpha (0.5f));
    for (auto [cx, cy] : { std::pair{ w - 1.5f * u, h - 1.5f * u },
                           std::pair{ w - 1.5f * u, h - 3.5f * u },
                           std::pair{ w - 3.5f * u, h - 1.5f * u } })
        g.fillEllipse (cx - 0.5f * u, cy - 0.5f * u, u, u);

    const juce::Rectangle<float> titleArea (4.0f * u, 8.0f * u, w, 12.0f * u);
    g.setColour (colorLight2);
    g.setFont (fontOfHeight (9.0f * u));
    g.drawText (session.product.name.toUpperCase(), titleArea, juce::Justification::topLeft, true);

    g.setColour (colorLight2.withAlpha (0.5f));
    g.setFont (fontOfHeight (4.0f * u));
    g.drawText ("Version " + session.product.version + platformSuffix,
                titleArea,
                juce::Justification::bottomLeft,
                true);

    if (logo != nullptr)
    {
        logo->replaceColour (juce::Colours::black, colorLight1);
        logo->drawWithin (g,
                          ScreenLayout::logo.scaled (u),
                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid,
                          1.0f);
        logo->replaceColour (colorLight1, juce::Colours::black);
    }

    auto singleLine = [&g] (const juce::String& text, float x, float baseline)
    { g.drawSingleLineText (text, (int) x, (int) baseline); };

    g.setColour (colorLight2.withAlpha (0.5f));
    g.setFont (fontOfHeight (3.0f * u));
    singleLine (ScreenTexts::installerCaption(), 75.0f * u, 4.0f * u);
    g.setFont (fontOfHeight (2.0f * u));
    singleLine (ScreenTexts::installerVersion(), 75.0f * u, 6.0f * u);

    g.setColour (colorLight2);
    g.setFont (fontOfHeight (4.0f * u));
    singleLine ("FORMATS", 4.0f * u, 26.0f * u);
    g.fillRect (ScreenLayout::formatsRule.scaled (u));
    singleLine ("EXTRAS", 4.0f * u, 70.0f * u);
    g.fillRect (ScreenLayout::extrasRule.scaled (u));
}

void MainComponent::paintRunResult (juce::Graphics& g)
{
    const auto u = layoutUnit;
    const auto succeeded = session.runSucceeded();

    // The headline names the run's kind; after a success a check mark stands before it.
    const auto headline = ScreenTexts::runHeadline (succeeded, session.runWasUninstall);
    const auto headlineFont = fontOfHeight (8.0f * u);
    auto headlineArea = headlineRow (u);

    if (succeeded && successIcon != nullptr)
    {
        const auto iconSide = 8.0f * u, gap = 2.0f * u;
        const auto width = iconSide + gap + headlineFont.getStringWidthFloat (headline);
        auto row = headlineArea.withSizeKeepingCentre (width, headlineArea.getHeight());
        successIcon->drawWithin (g,
                                 row.removeFromLeft (iconSide).withSizeKeepingCentre (iconSide, iconSide),
                                 juce::RectanglePlacement::centred,
                                 1.0f);
        row.removeFromLeft (gap);
        headlineArea = row.withWidth (row.getWidth() + u); // room for rounding: the words never shorten
    }

    g.setColour (succeeded ? colorLight1 : colorHighlight4);
    g.setFont (headlineFont);
    g.drawText (headline,
                headlineArea,
                succeeded ? juce::Justification::centredLeft : juce::Justification::centred,
                true);

    // One line per format the run was asked to do: what it did, or why it failed.
    g.setFont (fontOfHeight (3.5f * u));
    auto line = firstLineRow (u);

    for (size_t i = 0; i < session.runResults.size(); ++i)
    {
        const auto& result = session.runResults[i];

        if (! result.attempted)
            continue;

        g.setColour (result.succeeded() ? colorLight2 : colorHighlight4);
        drawCentredLine (g,
                         ScreenTexts::runResultLine ((int) i, result, session.runWasUninstall, session.product.version),
                         line);
        line.translate (0.0f, 5.0f * u);
    }

    // Then what clean-up put right or had to leave, with its path: up to two lines each, in smaller type.
    g.setFont (fontOfHeight (2.8f * u));
    g.setColour (colorHighlight4);

    for (const auto& note : session.cleanupLines (session.resultNotesFrom))
    {
        const auto box = line.withHeight (8.0f * u).toNearestInt();
        g.drawFittedText (note, box, juce::Justification::centredTop, 2, 0.8f);
        line.translate (0.0f, 8.0f * u);
    }
}

void MainComponent::paintRunProgress (juce::Graphics& g)
{
    const auto u = layoutUnit;

    g.setColour (colorLight1);
    g.setFont (fontOfHeight (8.0f * u));
    drawCentredLine (g, ScreenTexts::runningHeadline (shownProgress), headlineRow (u));

    // One line per format of the run, in the same places as the result's lines that follow it.
    g.setFont (fontOfHeight (3.5f * u));
    auto line = firstLineRow (u);

    for (size_t i = 0; i < shownProgress.steps.size(); ++i)
    {
        const auto step = shownProgress.steps[i];

        if (step == RunTracker::Step::notInRun)
            continue;

        g.setColour (step == RunTracker::Step::done ? colorLight2 : colorLight2.withAlpha (0.7f));
        drawCentredLine (g, ScreenTexts::runStepLine ((int) i, step, shownProgress.secondsWaited), line);
        line.translate (0.0f, 5.0f * u);
    }
}

void MainComponent::paintNoHomeFolder (juce::Graphics& g)
{
    const auto u = layoutUnit;

    g.setColour (colorHighlight4);
    g.setFont (fontOfHeight (8.0f * u));
    drawCentredLine (g, "NO HOME FOLDER", headlineRow (u));

    g.setColour (colorLight2);
    g.setFont (fontOfHeight (3.5f * u));
    drawCentredLine (g, session.homeProblem, firstLineRow (u));
}
