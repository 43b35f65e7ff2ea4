// The main screen: construction, layout, commands, modifier keys and hover help.
#include "MainComponent.h"

#include "BinaryData.h"
#include "CornerGrip.h"
#include "Painting.h"
#include "ProductConfig.h"
#include "ProjectInfo.h"
#include "ScreenLayout.h"
#include "ScreenTexts.h"
#include "X11Desktop.h"

#include <algorithm>
#include <cstdio>

namespace
{
std::unique_ptr<juce::Drawable> loadIcon (const void* data, size_t size, bool recolour)
{
    auto drawable = juce::Drawable::createFromImageData (data, size);

    if (drawable != nullptr && recolour)
        drawable->replaceColour (juce::Colours::black, colorDark2);

    return drawable;
}
} // namespace

//==============================================================================
MainComponent::MainComponent()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    layoutUnit = 9.0f;

    for (const auto& format : formatTable)
    {
        const auto icon = embeddedFile (format.iconFile);
        formatIcons.push_back (loadIcon (icon.data, icon.size, true));
    }

    installIcon = loadIcon (BinaryData::icon_install_svg, BinaryData::icon_install_svgSize, true);
    successIcon = loadIcon (BinaryData::icon_success_svg, BinaryData::icon_success_svgSize, false);

    if (successIcon != nullptr)
    {
        successIcon->replaceColour (juce::Colour (0xff3dae5b), colorHighlight1);
        successIcon->replaceColour (juce::Colours::white, colorDark1);
    }

    logo = loadIcon (BinaryData::logo_veltrona_svg, BinaryData::logo_veltrona_svgSize, false);

    platformSuffix = ProductConfig::platformSuffix;
    liveShift = [] { return X11Desktop::isShiftHeld(); };

    // Without a home folder the session reads and writes nothing.
    session.readOrCreateSettings();
    session.removeStaleStaging();
    tellCleanupFrom (0);
    session.selectInstalledFormats();

    for (const auto& extra : extraButtonTable())
    {
        extraButtons.push_back (createTransparentButton (*this, *this, extra.name));
        heldPanels.emplace_back();
    }

    for (const auto& format : formatTable)
        formatButtons.push_back (createTransparentButton (*this, *this, format.name));

    installButton = createTransparentButton (*this, *this, "INSTALL");
    selectAllButton = createTransparentButton (*this, *this, "SELECT_ALL");

    // Nothing can be installed without a home folder: the screen says so instead of offering the formats.
    if (session.homeProblem.isNotEmpty())
    {
        for (auto& button : formatButtons)
            button->setVisible (false);

        installButton->setVisible (false);
        selectAllButton->setVisible (false);
    }

    helpLabel = std::make_unique<juce::Label>();
    addAndMakeVisible (*helpLabel);
    helpLabel->setJustificationType (juce::Justification::centred);
    helpLabel->setColour (juce::Label::textColourId, colorLight2.withAlpha (0.5f));
    helpLabel->setText (ProjectInfo::versionString, juce::dontSendNotification);

    addKeyListener (&keyGate);

    for (auto* child : getChildren())
        child->addKeyListener (&keyGate);

    cornerGrip = std::make_unique<CornerGrip>();
    cornerGrip->setName ("GRIP");
    addAndMakeVisible (*cornerGrip);

    // Clicks on the screen's own spots take the focus, so that Tab starts from somewhere on it; a mouse
    // press anywhere, the panels' included, hides the focus ring.
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);

    // The event loop tells when the watcher has news; nothing polls the folders.
    if (folderWatcher.descriptor() >= 0)
        juce::LinuxEventLoop::registerFdCallback (folderWatcher.descriptor(),
                                                  [screen = juce::Component::SafePointer<MainComponent> (this)] (int)
                                                  {
                                                      if (screen != nullptr)
                                                          screen->folderChanged();
                                                  });

    refreshStatus();

    setSize (600, 600);
}

MainComponent::~MainComponent()
{
    // A run still under way (the window went without asking) completes its formats under way first.
    activeRun.reset();

    if (folderWatcher.descriptor() >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (folderWatcher.descriptor());

    // The panels leave while everything they report to is still here.
    heldPanels.clear();
}

//==============================================================================
void MainComponent::resized()
{
    layoutUnit = 0.01f * (float) getWidth();
    const auto u = layoutUnit;

    auto place = [u] (juce::Component& c, const UnitRect& r) { c.setBounds (toWholePixels (r.scaled (u))); };

    for (size_t i = 0; i < extraButtons.size(); ++i)
        place (*extraButtons[i], ScreenLayout::extraButton (i));

    place (*installButton, ScreenLayout::install);
    place (*selectAllButton, ScreenLayout::selectAll);

    for (size_t i = 0; i < formatButtons.size(); ++i)
        place (*formatButtons[i], ScreenLayout::formatRow (i));

    place (*helpLabel, ScreenLayout::help);
    place (*cornerGrip, ScreenLayout::grip);

    helpLabel->setFont (juce::Font (3.0f * u));

    for (auto& panel : heldPanels)
    {
        if (panel != nullptr)
        {
            panel->layoutUnit = layoutUnit;
            layOutPanel (*panel);
        }
    }
}

//==============================================================================
void MainComponent::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();
    const auto& extras = extraButtonTable();

    if (runInProgress())
        return;

    if (juce::Time::getMillisecondCounter() - screenChangedAt < (juce::uint32) clickGuardMilliseconds)
        return;

    // Any other button cancels an uninstall that waits for its confirmation.
    if (button != installButton.get())
        cancelUninstall();

    for (size_t i = 0; i < extras.size(); ++i)
    {
        if (button == extraButtons[i].get())
        {
            openExtra (i);
            return;
        }
    }

    if (const auto format = formatWithName (name); format >= 0)
    {
        session.formatSelected[(size_t) format] = ! session.formatSelected[(size_t) format];
        repaint();
    }
    else if (name == "INSTALL")
    {
        // After a run the pill (DONE) leads back to the selection; failed formats are selected to try again.
        if (session.installFinished)
        {
            returnToSelection();
        }
        else if (! installActive())
        {
            uninstallWhenReleased = false;
        }
        else if (uninstallArmed)
        {
            // The confirming second activation: whatever Shift does now, this is the uninstall asked for.
            uninstallArmed = false;
            uninstallWhenReleased = true;
            runInstall();
        }
        else if (uninstallWhenReleased)
        {
            uninstallWhenReleased = false;
            armUninstall();
        }
        else
        {
            runInstall();
        }
    }
    else if (name == "SELECT_ALL")
    {
        std::fill (session.formatSelected.begin(), session.formatSelected.end(), true);
        repaint();
    }
}

void MainComponent::armUninstall()
{
    uninstallArmed = true;
    const auto arming = ++armings;
    helpLabel->setText (helpTextFor ("INSTALL"), juce::dontSendNotification);

    juce::Timer::callAfterDelay (confirmMilliseconds,
                                 [screen = juce::Component::SafePointer<MainComponent> (this), arming]
                                 {
                                     if (screen != nullptr && screen->armings == arming)
                                         screen->cancelUninstall();
                                 });
    repaint();
}

void MainComponent::cancelUninstall()
{
    if (! uninstallArmed)
        return;

    uninstallArmed = false;
    ++armings;
    helpLabel->setText ({}, juce::dontSendNotification);
    repaint();
}

void MainComponent::returnToSelection()
{
    session.retryFailedFormats();

    for (auto& button : formatButtons)
        button->setVisible (true);

    selectAllButton->setVisible (true);
    installButton->setVisible (true);
    screenChangedAt = juce::Time::getMillisecondCounter();
    helpLabel->setText ({}, juce::dontSendNotification);
    repaint();
}

void MainComponent::settingsCallback (const juce::String& key, const juce::String& value)
{
    session.applySetting (key, value);
    refreshStatus();
}

void MainComponent::refreshStatus()
{
    // The end of the run reads everything again.
    if (runInProgress())
        return;

    for (size_t i = 0; i < shownStatus.size(); ++i)
        shownStatus[i] = session.checkedStatus ((int) i);

    watchInstallFolders();
    repaint();
}

void MainComponent::watchInstallFolders()
{
    std::vector<juce::File> folders;

    for (size_t i = 0; i < shownStatus.size(); ++i)
        if (session.isConfigured ((int) i))
            folders.push_back (session.installFolders[i]);

    folderWatcher.watch (folders);
}

void MainComponent::folderChanged()
{
    // Watching again also takes in a folder that has just been made.
    if (folderWatcher.takeChanges())
        refreshStatus();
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

bool MainComponent::installActive() const
{
    if (runInProgress())
        return false;

    return session.installFinished
           || std::any_of (session.formatSelected.begin(), session.formatSelected.end(), [] (bool on) { return on; });
}

bool MainComponent::shiftHeldNow() const
{
    return juce::ModifierKeys::currentModifiers.isShiftDown() && liveShift != nullptr && liveShift().value_or (false);
}

void MainComponent::refreshShiftFromKeyboard()
{
    const auto held = liveShift != nullptr ? liveShift() : std::nullopt;

    if (! held.has_value() || *held == modifierBits[0])
        return;

    // The framework's own record missed the change too; later key events start from the truth.
    auto& tracked = juce::ModifierKeys::currentModifiers;
    tracked = *held ? tracked.withFlags (juce::ModifierKeys::shiftModifier)
                    : tracked.withoutFlags (juce::ModifierKeys::shiftModifier);

    modifierKeysChanged (tracked);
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
    if (const auto text = ScreenTexts::extraHelp (name); text.isNotEmpty())
        return text;

    if (const auto format = formatWithName (name); format >= 0)
        return ScreenTexts::formatHelp (name, shownStatus[(size_t) format], session.product.version);

    if (name == "INSTALL" && runInProgress())
        return ScreenTexts::runningHelp (shownProgress.stopAsked);

    if (name == "INSTALL" && uninstallArmed)
    {
        juce::StringArray selected;

        for (size_t i = 0; i < std::size (formatTable); ++i)
            if (session.formatSelected[i])
                selected.add (formatTable[i].name);

        return ScreenTexts::confirmUninstallHelp (selected);
    }

    if (name == "INSTALL" && ! installActive())
        return ScreenTexts::nothingSelectedHelp();

    if (name == "INSTALL")
        return ScreenTexts::installHelp (session.installFinished, ! session.runSucceeded());

    return {};
}

void MainComponent::buttonStateChanged (juce::Button* button)
{
    if (runInProgress())
        return;

    // The run does what the pill read when it was pressed (by mouse or key), whatever Shift does later.
    if (button == installButton.get() && button->isDown())
    {
        const auto captionSeen =
            juce::Time::getMillisecondCounter() - uninstallCaptionSince >= (juce::uint32) captionSeenMilliseconds;
        uninstallWhenReleased = session.uninstallMode && installPillReadsUninstall && captionSeen && shiftHeldNow();
    }

    if (! button->isOver())
    {
        helpLabel->setText ({}, juce::dontSendNotification);
        return;
    }

    // Buttons without help (SELECT ALL) leave the line as it is.
    if (const auto text = helpTextFor (button->getName()); text.isNotEmpty())
        helpLabel->setText (text, juce::dontSendNotification);
}
