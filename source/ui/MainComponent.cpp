// The main screen: construction, layout, painting, commands, modifier keys, panel hosting and hover help
// (its keyboard is in MainComponentKeyboard.cpp).
#include "MainComponent.h"

#include "BinaryData.h"
#include "FirstPaintProbe.h"
#include "Painting.h"
#include "DesktopOpen.h"
#include "ProductConfig.h"
#include "ProjectInfo.h"
#include "WindowSizing.h"
#include "panel_changelog.h"
#include "panel_eula.h"
#include "panel_settings.h"
#include "panel_support.h"

namespace
{
std::unique_ptr<juce::Drawable> loadIcon (const void* data, size_t size, bool recolour)
{
    auto drawable = juce::Drawable::createFromImageData (data, size);

    if (drawable != nullptr && recolour)
        drawable->replaceColour (juce::Colours::black, colorDark2);

    return drawable;
}

void drawIcon (juce::Drawable* icon, juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement)
{
    if (icon != nullptr)
        icon->drawWithin (g, area, placement, 1.0f);
}
} // namespace

//==============================================================================
MainComponent::MainComponent()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    layoutUnit = 9.0f;

    for (size_t i = 0; i < formatIcons.size(); ++i)
    {
        const auto icon = embeddedFile (formatTable[i].iconFile);
        formatIcons[i] = loadIcon (icon.data, icon.size, true);
    }

    installIcon = loadIcon (BinaryData::icon_install_svg, BinaryData::icon_install_svgSize, true);
    logo = loadIcon (BinaryData::logo_veltrona_svg, BinaryData::logo_veltrona_svgSize, false);

    platformSuffix = ProductConfig::platformSuffix;

    websiteUrl = juce::URL (ProductConfig::websiteUrl);
    manualUrl = juce::URL (ProductConfig::manualUrl);

    // Without a home folder the session reads and writes nothing.
    session.readOrCreateSettings();
    session.removeStaleStaging();
    session.selectInstalledFormats();

    for (int i = 0; i < (int) extraButtons.size(); ++i)
        extraButtons[(size_t) i] = createTransparentButton (*this, *this, extra_names[i]);

    for (size_t i = 0; i < formatButtons.size(); ++i)
        formatButtons[i] = createTransparentButton (*this, *this, formatTable[i].name);

    installButton = createTransparentButton (*this, *this, "INSTALL");
    selectAllButton = createTransparentButton (*this, *this, "SELECT_ALL");

    // Nothing can be installed without a home folder: the screen says so instead of offering the formats.
    if (session.homeProblem.isNotEmpty())
        for (auto* button : { formatButtons[VST3].get(),
                              formatButtons[CLAP].get(),
                              formatButtons[LV2].get(),
                              installButton.get(),
                              selectAllButton.get() })
            button->setVisible (false);

    helpLabel = std::make_unique<juce::Label>();
    addAndMakeVisible (*helpLabel);
    helpLabel->setJustificationType (juce::Justification::centred);
    helpLabel->setColour (juce::Label::textColourId, colorLight2.withAlpha (0.5f));
    helpLabel->setText (ProjectInfo::versionString, juce::dontSendNotification);

    cornerGrip = std::make_unique<CornerGrip>();
    cornerGrip->setName ("GRIP");
    addAndMakeVisible (*cornerGrip);

    // Clicks on the screen's own spots take the focus, so that Tab starts from somewhere on it; a mouse
    // press anywhere, the panels' included, hides the focus ring.
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);

    setSize (600, 600);
}

MainComponent::~MainComponent()
{
    // The panels leave while everything they report to is still here.
    eulaPanel = nullptr;
    supportPanel = nullptr;
    settingsPanel = nullptr;
    changelogPanel = nullptr;
}

//==============================================================================
void MainComponent::resized()
{
    layoutUnit = 0.01f * (float) getWidth();
    const auto u = layoutUnit;

    auto place = [u] (juce::Component& c, float x, float y, float w, float h) {
        c.setBounds (toWholePixels ({ x * u, y * u, w * u, h * u }));
    };

    for (int i = 0; i < (int) extraButtons.size(); ++i)
        place (*extraButtons[(size_t) i], 4.0f + (float) (i / 2) * 17.0f, 74.0f + (float) (i % 2) * 5.0f, 16.0f, 4.0f);

    place (*installButton, 86.0f, 73.5f, 10.0f, 10.0f);
    place (*selectAllButton, 77.0f, 22.0f, 19.0f, 5.0f);
    place (*formatButtons[VST3], 4.0f, 30.0f, 45.0f, 10.0f);
    place (*formatButtons[CLAP], 51.0f, 30.0f, 45.0f, 10.0f);
    place (*formatButtons[LV2], 4.0f, 42.0f, 45.0f, 10.0f);
    place (*helpLabel, 4.0f, 90.0f, 92.0f, 3.0f);
    place (*cornerGrip, 95.0f, 95.0f, 5.0f, 5.0f);

    helpLabel->setFont (juce::Font (3.0f * u));

    auto refresh = [this] (auto& panel)
    {
        if (panel != nullptr)
        {
            panel->layoutUnit = layoutUnit;
            layOutPanel (*panel);
        }
    };

    refresh (eulaPanel);
    refresh (supportPanel);
    refresh (settingsPanel);
    refresh (changelogPanel);
}

//==============================================================================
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

        if (session.installFinished)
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
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 100.0f * u, u));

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
                          { 4.0f * u, 2.5f * u, 26.7f * u, 3.7f * u },
                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid,
                          1.0f);
        logo->replaceColour (colorLight1, juce::Colours::black);
    }

    auto singleLine = [&g] (const juce::String& text, float x, float baseline)
    { g.drawSingleLineText (text, (int) x, (int) baseline); };

    g.setColour (colorLight2.withAlpha (0.5f));
    g.setFont (fontOfHeight (3.0f * u));
    singleLine ("PLUGIN MANAGER", 75.0f * u, 4.0f * u);
    g.setFont (fontOfHeight (2.0f * u));
    singleLine ("v" + juce::String (ProjectInfo::versionString), 75.0f * u, 6.0f * u);

    g.setColour (colorLight2);
    g.setFont (fontOfHeight (4.0f * u));
    singleLine ("FORMATS", 4.0f * u, 26.0f * u);
    g.fillRect (juce::Rectangle<float> (4.0f * u, 27.5f * u, 92.0f * u, 0.25f * u));
    singleLine ("EXTRAS", 4.0f * u, 70.0f * u);
    g.fillRect (juce::Rectangle<float> (4.0f * u, 71.5f * u, 92.0f * u, 0.25f * u));
}

void MainComponent::paintExtras (juce::Graphics& g)
{
    const auto u = layoutUnit;
    g.setFont (fontOfHeight (2.25f * u));

    for (int i = 0; i < (int) extraButtons.size(); ++i)
    {
        auto& button = *extraButtons[(size_t) i];
        const auto r = button.getBounds().toFloat();
        fillPill (g, r, 0.5f * u, pillColour (button));
        g.setColour (colorDark1);
        g.drawText (extra_names[i], r, juce::Justification::centred, true);
    }
}

void MainComponent::paintInstallPill (juce::Graphics& g)
{
    const auto u = layoutUnit;
    const auto r = installButton->getBounds().toFloat();

    fillPill (g, r, u, pillColour (*installButton));
    drawIcon (installIcon.get(), g, r.reduced (1.5f * u), juce::RectanglePlacement::centred);

    installPillReadsUninstall = session.uninstallMode;

    g.setColour (colorLight2);
    g.setFont (fontOfHeight (2.25f * u));
    g.drawText (session.uninstallMode ? "UNINSTALL" : "INSTALL",
                r.translated (0.0f, 3.5f * u),
                juce::Justification::centredBottom,
                true);
}

void MainComponent::paintRunResult (juce::Graphics& g)
{
    const auto u = layoutUnit;
    const juce::Rectangle<float> area (4.0f * u, 28.0f * u, 92.0f * u, 38.0f * u);

    if (session.runSucceeded())
    {
        if (installIcon != nullptr)
        {
            installIcon->replaceColour (colorDark2, colorHighlight1);
            installIcon->drawWithin (g, area.reduced (12.0f * u), juce::RectanglePlacement::centred, 1.0f);
            installIcon->replaceColour (colorHighlight1, colorDark2);
        }

        g.setColour (colorLight1);
        g.setFont (fontOfHeight (8.0f * u));
        g.drawText ("SUCCESS!", area, juce::Justification::centredBottom, true);
        return;
    }

    // A run that failed for some format says which, and why; the formats that worked are on disk.
    g.setColour (colorHighlight4);
    g.setFont (fontOfHeight (8.0f * u));
    g.drawText (session.runWasUninstall ? "UNINSTALL FAILED" : "INSTALL FAILED",
                area.withHeight (12.0f * u),
                juce::Justification::centred,
                true);

    g.setFont (fontOfHeight (3.5f * u));
    auto line = area.withTrimmedTop (14.0f * u).withHeight (5.0f * u);

    for (int i = 0; i < numFormats; ++i)
    {
        const auto& result = session.runResults[(size_t) i];

        if (! result.attempted)
            continue;

        g.setColour (result.succeeded() ? colorLight2 : colorHighlight4);
        g.drawText (runResultLine (i, result, session.runWasUninstall), line, juce::Justification::centred, true);
        line.translate (0.0f, 5.0f * u);
    }
}

juce::String MainComponent::runResultLine (int format, const FormatResult& result, bool wasUninstall)
{
    return juce::String (formatTable[(size_t) format].name) + ": "
           + (result.succeeded() ? juce::String (wasUninstall ? "uninstalled" : "installed") : reasonText (result));
}

juce::StringArray MainComponent::runResultLines (const std::array<FormatResult, numFormats>& results, bool wasUninstall)
{
    juce::StringArray lines;

    for (int i = 0; i < numFormats; ++i)
        if (results[(size_t) i].attempted)
            lines.add (runResultLine (i, results[(size_t) i], wasUninstall));

    return lines;
}

void MainComponent::paintNoHomeFolder (juce::Graphics& g)
{
    const auto u = layoutUnit;
    const juce::Rectangle<float> area (4.0f * u, 28.0f * u, 92.0f * u, 38.0f * u);

    g.setColour (colorHighlight4);
    g.setFont (fontOfHeight (8.0f * u));
    g.drawText ("NO HOME FOLDER", area.withHeight (12.0f * u), juce::Justification::centred, true);

    g.setColour (colorLight2);
    g.setFont (fontOfHeight (3.5f * u));
    g.drawText (session.homeProblem,
                area.withTrimmedTop (14.0f * u).withHeight (5.0f * u),
                juce::Justification::centred,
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

    for (int i = 0; i < numFormats; ++i)
    {
        auto& button = *formatButtons[(size_t) i];
        const auto r = button.getBounds().toFloat();
        const auto status = session.status (i);
        const auto hovered = button.isOver();

        const auto fill = status.state == FormatStatus::notInstalled || status.state == FormatStatus::notConfigured
                              ? colorLight2.withAlpha (hovered ? 0.5f : 0.35f)
                              : (status.state == FormatStatus::needsUpdate ? colorHighlight4 : colorHighlight2)
                                    .withAlpha (hovered ? 1.0f : 0.9f);
        fillPill (g, r, u, fill);

        if (session.formatSelected[(size_t) i])
        {
            g.setColour (colorHighlight3);
            g.drawRoundedRectangle (r, u, 0.5f * u);
        }

        const auto textArea = r.reduced (1.5f * u).translated (10.0f * u, 0.0f);
        g.setColour (colorDark1);
        g.setFont (fontOfHeight (2.975f * u));
        g.drawText (formatTable[(size_t) i].name, textArea, juce::Justification::topLeft, true);
        g.setFont (fontOfHeight (2.55f * u));
        g.drawText (statusText (status), textArea, juce::Justification::bottomLeft, true);

        drawIcon (formatIcons[(size_t) i].get(),
                  g,
                  r.withWidth (10.0f * u).reduced (u),
                  juce::RectanglePlacement::centred);
    }
}

//==============================================================================
template <typename Panel, typename... Args>
Panel& MainComponent::openPanel (std::unique_ptr<Panel>& slot, Args&&... constructorArgs)
{
    // The panel of the same kind held before goes now: every opening starts fresh.
    auto* opener = juce::Component::getCurrentlyFocusedComponent();
    slot = std::make_unique<Panel> (std::forward<Args> (constructorArgs)...);
    addAndMakeVisible (*slot);
    slot->layoutUnit = layoutUnit;

    // Closing a panel (removing it from the screen) is heard here, whether or not the screen is showing.
    slot->addComponentListener (this);

    if (opener != nullptr && opener->getParentComponent() == this)
        panelOpener = opener;

    return *slot;
}

template <typename Panel>
void MainComponent::layOutPanel (Panel& panel)
{
    panel.setBounds (getLocalBounds());
    panel.setAlwaysOnTop (true);

    // Laid out, the panel can take the focus; nothing beneath it can.
    if (&panel == topmostPanel() && ! panel.isParentOf (juce::Component::getCurrentlyFocusedComponent()))
        focusFirstControlOf (panel);
}

void MainComponent::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    if (name == "EULA")
    {
        layOutPanel (openPanel (eulaPanel, vl_eula));
    }
    else if (name == "WEBSITE")
    {
        DesktopOpen::open (websiteUrl.toString (true));
    }
    else if (name == "MANUAL")
    {
        DesktopOpen::open (manualUrl.toString (true));
    }
    else if (name == "SUPPORT")
    {
        auto& panel = openPanel (supportPanel);
        panel.productName = session.product.name;
        panel.productVersion = session.product.version;
        layOutPanel (panel);
    }
    else if (name == "SETTINGS")
    {
        layOutPanel (openPanel (settingsPanel,
                                session.settingsFile(),
                                [this] (const juce::String& key, const juce::String& value)
                                { settingsCallback (key, value); }));
    }
    else if (name == "CHANGES")
    {
        const auto changelog =
            juce::String::createStringFromData (BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize);
        layOutPanel (openPanel (changelogPanel, changelog, session.product.name));
    }
    else if (const auto format = formatWithName (name); format >= 0)
    {
        session.formatSelected[(size_t) format] = ! session.formatSelected[(size_t) format];
        repaint();
    }
    else if (name == "INSTALL")
    {
        // After a failed run the pill leads back to the selection, to try again.
        if (session.installFinished)
            returnToSelection();
        else
            runInstall();
    }
    else if (name == "SELECT_ALL")
    {
        session.formatSelected.fill (true);
        repaint();
    }
}

void MainComponent::runInstall()
{
    session.run (uninstallWhenReleased);
    uninstallWhenReleased = false;

    for (auto& button : formatButtons)
        button->setVisible (false);

    selectAllButton->setVisible (false);
    installButton->setVisible (! session.runSucceeded());

    if (! installButton->isVisible() && installButton->hasKeyboardFocus (false))
        grabKeyboardFocus();

    repaint();
}

void MainComponent::returnToSelection()
{
    session.retryFailedFormats();

    for (auto& button : formatButtons)
        button->setVisible (true);

    selectAllButton->setVisible (true);
    installButton->setVisible (true);
    repaint();
}

void MainComponent::settingsCallback (const juce::String& key, const juce::String& value)
{
    session.applySetting (key, value);
    repaint();
}

//==============================================================================
void MainComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // The keyboard flags are the four lowest bits; mouse buttons lie above them.
    const std::bitset<4> now ((unsigned long) (modifiers.getRawFlags() & 0xf));

    for (int i = 0; i < 4; ++i)
        if (now[(size_t) i] != modifierBits[(size_t) i])
            modifierChanged (i, now[(size_t) i]);

    modifierBits = now;
}

void MainComponent::modifierChanged (int modifier, bool isDown)
{
    if (modifier == 0)
        session.uninstallMode = isDown;

    repaint();
}

//==============================================================================
juce::String MainComponent::helpTextFor (const juce::String& name) const
{
    static const std::array<std::pair<const char*, const char*>, 6> extraHelp{ {
        { "EULA", "Click to read End-User License Agreement" },
        { "MANUAL", "Click to open product manual in your web browser" },
        { "WEBSITE", "Click to open product page on the Veltrona website" },
        { "SUPPORT", "Email and Discord support" },
        { "SETTINGS", "Click to set the install folder for each format" },
        { "CHANGES", "Click to view release notes" },
    } };

    for (const auto& [buttonName, text] : extraHelp)
        if (name == buttonName)
            return text;

    if (const auto format = formatWithName (name); format >= 0)
        return formatHelpText (name, session.status (format), session.product.version);

    if (name == "INSTALL")
        return session.installFinished
                   ? juce::String ("Click to return to the formats and try again")
                   : juce::String ("Click to install selected. ") + "Shift-click to uninstall selected";

    return {};
}

juce::String
    MainComponent::formatHelpText (const juce::String& format, const FormatStatus& status, const juce::String& version)
{
    if (status.state == FormatStatus::notInstalled)
        return "Select to install " + format;

    const auto& installed = status.installedVersion;

    // Without a version to compare, say what happens to the bundle there.
    if (installed.isEmpty())
        return "Select to replace the installed " + format + " with " + version;

    const auto order = installed.compareNatural (version);

    if (order < 0)
        return "Select to update " + format + " from v" + installed + " to " + version;

    if (order == 0)
        return "Select to reinstall " + format + " " + version;

    return "Select to downgrade " + format + ": replaces the newer v" + installed + " with " + version;
}

void MainComponent::buttonStateChanged (juce::Button* button)
{
    // The run does what the pill read when it was pressed (by mouse or key), whatever Shift does later.
    if (button == installButton.get() && button->isDown())
        uninstallWhenReleased = session.uninstallMode && installPillReadsUninstall;

    if (! button->isOver())
    {
        helpLabel->setText ({}, juce::dontSendNotification);
        return;
    }

    // Buttons without help (SELECT ALL) leave the line as it is.
    if (const auto text = helpTextFor (button->getName()); text.isNotEmpty())
        helpLabel->setText (text, juce::dontSendNotification);
}
