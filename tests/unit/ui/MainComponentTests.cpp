// The main screen without a window: construction, layout, commands, modifier keys, help line and painting.
#include "MainComponent.h"
#include "FileOps.h"
#include "Painting.h"
#include "TestHome.h"
#include "KeyboardFocus.h"
#include "panel_changelog.h"
#include "panel_eula.h"
#include "panel_settings.h"
#include "panel_support.h"
#include "ScreenTexts.h"
#include "StagingArea.h"

#include <optional>

using MainScreen = TemporaryHome;

namespace
{
// Looks through the direct children alone, in their stacking order, and gives the first with that
// name, or null. The layout test uses the result without a null check, so a name in its table must
// belong to a child of the main screen.
juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

// Gives the opaque colour a translucent fill leaves on an opaque background. The paint tests need
// it because a snapshot holds blended pixels: a fill of alpha 0.35 over colorDark1 never shows up
// as the fill's own colour.
juce::Colour over (juce::Colour background, juce::Colour colour) { return background.overlaidWith (colour); }

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Each channel is judged by itself. With the default tolerance of 3, 100 against 103 still
    // passes and 100 against 104 fails, however close the other two channels are.
    auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    // Alpha is left out of the comparison, so a pixel passes on red, green and blue alone.
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toDisplayString (false) << " is not "
                                         << expected.toDisplayString (false);
}

// Paints the component and its children at once, without a window. Scale 1.0 makes one image pixel
// one layout pixel, so coordinates from the layout test can be used on the image as they are.
// Painting also counts as showing: the Shift tests call this so that the pill has been painted
// with its current caption.
juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// Whether any pixel of the area has (nearly) the given colour.
bool areaContains (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    // Right and bottom are exclusive, as in juce::Rectangle, so an area of 4 rows from y = 178
    // covers 178 to 181. The scan stops at the first match, and an empty area gives false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                return true;

    return false;
}

// Makes the smallest folder that passes for an installed VST3 bundle of a chosen version: a
// directory with its module description and no binary. It must run before the MainComponent is
// built, unless the test refreshes the status itself.
void writeModuleInfo (const juce::File& bundle, const juce::String& version)
{
    auto info = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    // Also creates the bundle folder itself, since that is one of the parents of the file.
    info.getParentDirectory().createDirectory();
    // The text is awkward on purpose: its trailing commas are not strict JSON, and a second
    // Version, 9.9.9, sits inside Classes. A reader that stumbles over the commas or picks the
    // inner version makes the tests that expect 2.2.9 or 2.10.0 fail.
    info.replaceWithText ("{\n  \"Name\": \"Quillon\",\n  \"Version\": \"" + version
                          + "\",\n  \"Classes\": [ { \"Version\": \"9.9.9\", }, ],\n}\n");
}
} // namespace

// Checks the state right after construction, before any resize, click or paint. The other tests
// build on these values: 600 pixels at a unit of 6, install folders inside the temporary home, and
// thirteen children.
TEST_F (MainScreen, ConstructsAt600WithUnit6AndTheInstallersVersion)
{
    MainComponent main;

    EXPECT_EQ (main.getWidth(), 600);
    EXPECT_EQ (main.getHeight(), 600);
    EXPECT_FLOAT_EQ (main.layoutUnit, 6.0f);
    // Two versions are in play. The help line starts with the installer's own, 1.3.0, while the
    // product it carries is 2.3.0; the status and help texts elsewhere compare against the
    // product's.
    EXPECT_EQ (main.helpLabel->getText(), "1.3.0");
    EXPECT_EQ (main.session.product.name, "Quillon");
    EXPECT_EQ (main.session.product.version, "2.3.0");
    EXPECT_EQ (main.platformSuffix, " for Linux");
    EXPECT_FALSE (main.session.uninstallMode);
    EXPECT_FALSE (main.session.installFinished);
    EXPECT_EQ (main.session.settingsFolder, home.getChildFile ("Music/Veltrona"));
    EXPECT_EQ (main.session.installFolders[VST3], home.getChildFile (".vst3"));
    EXPECT_EQ (main.session.installFolders[CLAP], home.getChildFile (".clap"));
    EXPECT_EQ (main.session.installFolders[LV2], home.getChildFile (".lv2"));
    // Compares addresses: the window's own look-and-feel object has to be the application default,
    // not merely one of the same type.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &main.lookAndFeel);

    juce::StringArray order;
    for (auto* child : main.getChildren())
        order.add (child->getName());

    // Child order is stacking order, with the last child in front. There are thirteen entries, the
    // twelfth having an empty name, which is why two commas stand together. Adding or reordering a
    // child changes this string and the count in the dispatch test.
    EXPECT_EQ (order.joinIntoString (","),
               "EULA,MANUAL,WEBSITE,SUPPORT,SETTINGS,CHANGES,VST3,CLAP,LV2,INSTALL,SELECT_ALL,,GRIP");

    for (auto* child : main.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr)
        {
            // A button with alpha 0 is unseen but can still be clicked. What the paint tests find
            // on the screen is therefore drawn by the main component, and a hidden row has to be
            // told by isVisible, not by its alpha.
            EXPECT_EQ (child->getAlpha(), 0.0f) << child->getName();
        }
    }

    for (auto* icon : { main.formatIcons[0].get(),
                        main.formatIcons[1].get(),
                        main.formatIcons[2].get(),
                        main.installIcon.get(),
                        main.logo.get() })
        EXPECT_NE (icon, nullptr);
}

// The selection is worked out during construction, so each step changes the disk first and then
// builds a new screen in its own scope. The arrays run VST3, CLAP, LV2.
TEST_F (MainScreen, PresetsTheSelectionFromBundlesPresent)
{
    {
        MainComponent main;
        EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ false, false, false }));
    }

    // The content is not a real plug-in. Presence at the expected path is enough to select a
    // format, and the empty VST3 and LV2 folders below count in the same way.
    writeFile (".clap/Quillon.clap", "clap");
    {
        MainComponent main;
        EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ false, true, false }));
    }

    home.getChildFile (".vst3/Quillon.vst3").createDirectory();
    home.getChildFile (".lv2/Quillon.lv2").createDirectory();
    {
        MainComponent main;
        EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ true, true, true }));
    }
}

// The function is static and works on the string alone, so this test needs no temporary home. A
// leading space counts as the first space, and later ones stay: "Big Room Verb" keeps the space
// before "Verb".
TEST (MainScreenNames, OnlyTheFirstSpaceOfAProductNameBecomesAnUnderscore)
{
    EXPECT_EQ (InstallerSession::productNameForBundles ("Quillon"), "Quillon");
    EXPECT_EQ (InstallerSession::productNameForBundles ("Big Room Verb"), "Big_Room Verb");
    EXPECT_EQ (InstallerSession::productNameForBundles (" Lead"), "_Lead");
}

TEST_F (MainScreen, LaysOutEveryChildAt600And900)
{
    MainComponent main;

    // Positions are multiples of the layout unit, which is a hundredth of the window's side. At
    // 600 the unit is 6, so INSTALL sits at 86 x 6 = 516 and 73.5 x 6 = 441, and is 10 x 6 = 60
    // wide.
    const std::vector<std::pair<const char*, juce::Rectangle<int>>> at600{
        { "EULA", { 24, 444, 96, 24 } },      { "MANUAL", { 24, 474, 96, 24 } },
        { "WEBSITE", { 126, 444, 96, 24 } },  { "SUPPORT", { 126, 474, 96, 24 } },
        { "SETTINGS", { 228, 444, 96, 24 } }, { "CHANGES", { 228, 474, 96, 24 } },
        { "INSTALL", { 516, 441, 60, 60 } },  { "SELECT_ALL", { 462, 132, 114, 30 } },
        { "VST3", { 24, 180, 270, 60 } },     { "CLAP", { 306, 180, 270, 60 } },
        { "LV2", { 24, 252, 270, 60 } },
    };

    for (const auto& [name, bounds] : at600)
        EXPECT_EQ (childNamed (main, name)->getBounds(), bounds) << name;

    // In units this is 4, 90, 92 and 3. The font height equals the label height, so the text grows
    // with the window.
    EXPECT_EQ (main.helpLabel->getBounds(), juce::Rectangle<int> (24, 540, 552, 18));
    EXPECT_FLOAT_EQ (main.helpLabel->getFont().getHeight(), 18.0f);

    main.setSize (900, 900);
    EXPECT_FLOAT_EQ (main.layoutUnit, 9.0f);

    // The same table serves at 900 because the unit grows from 6 to 9, a factor of 1.5. Most
    // values stay whole, such as 24 to 36, but INSTALL's top goes from 441 to 661.5, so the
    // expectation has to pass through the same rounding as the layout.
    for (const auto& [name, bounds] : at600)
        EXPECT_EQ (childNamed (main, name)->getBounds(), toWholePixels (bounds.toFloat() * 1.5f)) << name;

    EXPECT_EQ (main.helpLabel->getBounds(), juce::Rectangle<int> (36, 810, 828, 27));

    // 73.5u at u = 7 is 514.5, which rounds to the even 514.
    main.setSize (700, 700);
    EXPECT_EQ (childNamed (main, "INSTALL")->getY(), 514);
}

// Calls the click handler directly, without mouse events. The handler goes by the name of the
// button it is given, which is what the strangers further down rely on.
TEST_F (MainScreen, DispatchesCommandsByButtonName)
{
    MainComponent main;

    main.buttonClicked (main.formatButtons[CLAP].get());
    EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ false, true, false }));
    main.buttonClicked (main.formatButtons[CLAP].get());
    EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ false, false, false }));

    // LV2 is selected first so that SELECT ALL starts from a partial selection. The second click
    // shows that it sets all three formats and does not toggle them off again.
    main.buttonClicked (main.formatButtons[LV2].get());
    main.buttonClicked (main.selectAllButton.get());
    main.buttonClicked (main.selectAllButton.get());
    EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ true, true, true }));

    // Names outside the table, including near misses, do nothing.
    for (const auto* name : { "vst3", "INSTALL ", "AAX", "", "X" })
    {
        // The button is never added to the screen; only its name reaches the handler. The names
        // differ by case, by a trailing space, by being unknown or empty, or, for "X", by
        // belonging to a panel's close button.
        juce::TextButton stranger;
        stranger.setName (name);
        main.buttonClicked (&stranger);
    }

    EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ true, true, true }));
    EXPECT_FALSE (main.session.installFinished);
    EXPECT_EQ (main.heldPanel<panel_eula>(), nullptr);
    // The count is that of the construction test, so no panel was added under any of those names.
    EXPECT_EQ (main.getNumChildComponents(), 13);
}

TEST_F (MainScreen, InstallIsInactiveAndDimmedWhileNothingIsSelected)
{
    MainComponent main;
    // The INSTALL button covers 516, 441 with a side of 60; this square is 4 pixels inside it on
    // every side, which keeps the caption below out of the comparison.
    const juce::Rectangle<int> pill (520, 445, 52, 52);
    const auto inactive = render (main).getClippedImage (pill);

    // A click, a Return (the same call) and a Shift press all do nothing; the help line says why.
    main.buttonClicked (main.installButton.get());
    // No run was started, so this has to return at once. Waiting here keeps the checks below valid
    // even if a run had been started by mistake.
    main.awaitRunEnd();
    // Sets by hand what a Shift press on the pill leaves behind, so that the next click asks for
    // an uninstall. With nothing selected it must not arm one either.
    main.uninstallWhenReleased = true;
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();
    EXPECT_FALSE (main.session.installFinished);
    EXPECT_FALSE (main.uninstallArmed);
    EXPECT_TRUE (main.installButton->isVisible());
    EXPECT_EQ (main.helpTextFor ("INSTALL"), ScreenTexts::nothingSelectedHelp());

    // With a format selected the pill is drawn brighter, and a run finishes and hides the rows.
    main.buttonClicked (main.formatButtons[LV2].get());
    const auto active = render (main).getClippedImage (pill);
    // Pixel 2, 30 of the clipped square is 522, 475 on the screen, near the pill's left edge.
    // Brightness runs from 0 to 1, so the active pill must be lighter by more than a tenth.
    EXPECT_GT (active.getPixelAt (2, 30).getBrightness(), inactive.getPixelAt (2, 30).getBrightness() + 0.1f);
    EXPECT_EQ (main.helpTextFor ("INSTALL"), ScreenTexts::installHelp (false));

    main.buttonClicked (main.installButton.get());

    // The run works apart from the screen, and its outcome reaches the session when it ends.
    // Reading the session or the disk before this call would race with it.
    main.awaitRunEnd();
    EXPECT_TRUE (main.session.installFinished);
    EXPECT_TRUE (main.session.runSucceeded());
    EXPECT_FALSE (main.selectAllButton->isVisible());
    for (auto& button : main.formatButtons)
        EXPECT_FALSE (button->isVisible());

    // The six extra buttons stay usable on the result screen; SELECT ALL and the format rows are
    // what disappears.
    for (auto& button : main.extraButtons)
        EXPECT_TRUE (button->isVisible());

    EXPECT_TRUE (home.getChildFile (".lv2/Quillon.lv2").isDirectory());
    EXPECT_FALSE (home.getChildFile (".vst3/Quillon.vst3").exists());
}

TEST_F (MainScreen, HostsPanelsFreshOverTheWholeScreenAndFollowsResizes)
{
    MainComponent main;

    main.buttonClicked (main.extraButtons[0].get()); // EULA
    ASSERT_NE (main.heldPanel<panel_eula>(), nullptr);
    // A SafePointer turns null when its component is deleted. A plain pointer could not tell a new
    // panel from the old one if both happened to get the same address.
    juce::Component::SafePointer<juce::Component> first (main.heldPanel<panel_eula>());

    EXPECT_EQ (main.heldPanel<panel_eula>()->getParentComponent(), &main);
    EXPECT_EQ (main.heldPanel<panel_eula>()->getBounds(), main.getLocalBounds());
    EXPECT_FLOAT_EQ (main.heldPanel<panel_eula>()->layoutUnit, 6.0f);
    EXPECT_TRUE (main.heldPanel<panel_eula>()->isAlwaysOnTop());
    // The last child is the front one, so the panel covers everything else on the main screen.
    EXPECT_EQ (main.getChildren().getLast(), main.heldPanel<panel_eula>());

    // Closed (removed from the screen) but still held: resizes reach it all the same.
    main.removeChildComponent (main.heldPanel<panel_eula>());
    main.setSize (900, 900);
    EXPECT_FLOAT_EQ (main.heldPanel<panel_eula>()->layoutUnit, 9.0f);
    EXPECT_EQ (main.heldPanel<panel_eula>()->getBounds(), juce::Rectangle<int> (0, 0, 900, 900));

    main.buttonClicked (main.extraButtons[0].get());
    EXPECT_EQ (first.getComponent(), nullptr) << "the earlier licence panel must be destroyed";
    // The new panel was made after the resize and got no resize of its own, so it must take the
    // current unit and size when it opens.
    EXPECT_FLOAT_EQ (main.heldPanel<panel_eula>()->layoutUnit, 9.0f);
    EXPECT_EQ (main.heldPanel<panel_eula>()->getBounds(), juce::Rectangle<int> (0, 0, 900, 900));

    main.buttonClicked (main.extraButtons[3].get()); // SUPPORT
    ASSERT_NE (main.heldPanel<panel_support>(), nullptr);
    EXPECT_EQ (main.heldPanel<panel_support>()->productName, "Quillon");
    EXPECT_EQ (main.heldPanel<panel_support>()->productVersion, "2.3.0");
    EXPECT_EQ (main.getChildren().getLast(), main.heldPanel<panel_support>());

    // Opening one kind of panel leaves the others held. Only opening the same kind again replaces
    // the earlier object, as EULA showed above.
    main.buttonClicked (main.extraButtons[4].get()); // SETTINGS
    main.buttonClicked (main.extraButtons[5].get()); // CHANGES
    EXPECT_NE (main.heldPanel<panel_settings>(), nullptr);
    EXPECT_NE (main.heldPanel<panel_changelog>(), nullptr);
}

TEST_F (MainScreen, SettingsCallbackMovesTheInstallFolderOnly)
{
    MainComponent main;
    const auto elsewhere = home.getChildFile ("plugins/lv2");

    // The key is the format's name followed by "_Path". The callback changes the folder in the
    // session and leaves the selection alone.
    main.settingsCallback ("LV2_Path", elsewhere.getFullPathName());
    EXPECT_EQ (main.session.installFolders[LV2], elsewhere);
    EXPECT_FALSE (elsewhere.exists()) << "the callback does not create the folder";
    EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ false, false, false }));

    // Keys are matched exactly: an unknown format and a lower-case spelling are both ignored,
    // without touching any other format's folder.
    main.settingsCallback ("AAX_Path", "/tmp");
    main.settingsCallback ("lv2_path", "/tmp");
    EXPECT_EQ (main.session.installFolders[LV2], elsewhere);
    EXPECT_EQ (main.session.installFolders[VST3], home.getChildFile (".vst3"));
}

TEST_F (MainScreen, ShiftAloneSwitchesUninstallMode)
{
    MainComponent main;
    using MK = juce::ModifierKeys;

    struct Step
    {
        int flags;
        bool uninstall;
        // Bit 0 is Shift, bit 1 is Ctrl and bit 2 is Alt. Shift and Ctrl together therefore read
        // 0b0011.
        unsigned long bits;
    };

    // The steps run in order on one screen, and each passes the complete set of keys now down. A
    // key missing from the flags has to clear its bit: going from Shift with Ctrl to Ctrl alone
    // turns 0b0011 into 0b0010 and ends uninstall mode.
    const Step steps[] = {
        { MK::shiftModifier, true, 0b0001 },
        { MK::shiftModifier | MK::ctrlModifier, true, 0b0011 }, // Ctrl changes while Shift stays down
        { MK::ctrlModifier, false, 0b0010 },
        { MK::ctrlModifier | MK::leftButtonModifier, false, 0b0010 }, // mouse buttons are not keys
        { MK::altModifier, false, 0b0100 },
        { 0, false, 0b0000 },
    };

    for (const auto& step : steps)
    {
        main.modifierKeysChanged (MK (step.flags));
        EXPECT_EQ (main.session.uninstallMode, step.uninstall) << step.flags;
        EXPECT_EQ (main.modifierBits.to_ulong(), step.bits) << step.flags;
    }

    // Calls the handler for a single key. Index 1, Ctrl, leaves the mode alone; index 0, Shift,
    // switches it.
    main.modifierChanged (1, true);
    EXPECT_FALSE (main.session.uninstallMode);
    main.modifierChanged (0, true);
    EXPECT_TRUE (main.session.uninstallMode);
}

TEST_F (MainScreen, HelpLineExplainsTheButtonUnderTheMouse)
{
    MainComponent main;
    // Written after construction, so the screen still holds the status "not installed" until the
    // refresh. The text differs from the carried bundle, which is what makes CLAP read as modified
    // in the table below.
    writeFile (".clap/Quillon.clap", "clap");
    main.refreshStatus();                    // no event loop runs here to hear the change
    main.session.formatSelected[LV2] = true; // the pill's help while it has something to do

    const std::vector<std::pair<juce::Button*, juce::String>> cases{
        { main.extraButtons[0].get(), "Click to read End-User License Agreement" },
        { main.extraButtons[1].get(), "Click to open product manual in your web browser" },
        { main.extraButtons[2].get(), "Click to open product page on the Veltrona website" },
        { main.extraButtons[3].get(), "Email and Discord support" },
        { main.extraButtons[4].get(), "Click to set the install folder for each format" },
        { main.extraButtons[5].get(), "Click to view release notes" },
        { main.formatButtons[VST3].get(), "Select to install VST3" },
        { main.formatButtons[CLAP].get(), "CLAP was modified since it was installed: select and install to repair it" },
        { main.formatButtons[LV2].get(), "Select to install LV2" },
        { main.installButton.get(), "Click to install selected. Shift-click to uninstall selected" },
    };

    for (const auto& [button, text] : cases)
    {
        // Setting the state notifies the listeners at once, so the help line can be read on the
        // next line. Hover and press give the same text, and going back to normal empties the
        // line.
        button->setState (juce::Button::buttonOver);
        EXPECT_EQ (main.helpLabel->getText(), text) << button->getName();
        button->setState (juce::Button::buttonDown);
        EXPECT_EQ (main.helpLabel->getText(), text) << button->getName();
        button->setState (juce::Button::buttonNormal);
        EXPECT_EQ (main.helpLabel->getText(), "") << button->getName();
    }

    // SELECT ALL has no help of its own and leaves the line as it was.
    main.extraButtons[3]->setState (juce::Button::buttonOver);
    main.selectAllButton->setState (juce::Button::buttonOver);
    EXPECT_EQ (main.helpLabel->getText(), "Email and Discord support");

    // Shift does not change the install help.
    main.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    main.installButton->setState (juce::Button::buttonOver);
    EXPECT_EQ (main.helpLabel->getText(), "Click to install selected. Shift-click to uninstall selected");
}

TEST_F (MainScreen, PaintsTheNormalState)
{
    // 2.2.9 is older than the carried 2.3.0, which makes VST3 the row that needs an update. It
    // comes before the constructor because that is where the status is read.
    writeModuleInfo (home.getChildFile (".vst3/Quillon.vst3"), "2.2.9");
    MainComponent main;
    // Replaces the preset selection, so that two rows have an outline and CLAP has none.
    main.session.formatSelected = { true, false, true };

    const auto image = render (main);

    // The two samples lie on either side of the bar's lower edge, at y = 2 and y = 8, in the
    // middle of the width.
    EXPECT_TRUE (colourNear (image.getPixelAt (300, 2), colorHighlight2)) << "top bar";
    EXPECT_TRUE (colourNear (image.getPixelAt (300, 8), colorDark1)) << "below the top bar";

    // A point inside each row, clear of its text and icon: near the right end.
    const auto grey = over (colorDark1, colorLight2.withAlpha (0.35f));
    // Each sample is 9 pixels in from its row's right edge: 294 - 285 for LV2 and VST3, 576 - 567
    // for CLAP. Text or icons that reach this far right would break the colour checks.
    EXPECT_TRUE (colourNear (image.getPixelAt (285, 300), grey)) << "LV2: not installed";
    EXPECT_TRUE (colourNear (image.getPixelAt (567, 228), grey)) << "CLAP: not installed";
    EXPECT_TRUE (colourNear (image.getPixelAt (285, 228), over (colorDark1, colorHighlight4.withAlpha (0.9f))))
        << "VST3: needs update";

    // Selected rows carry a yellow outline on their edge; the CLAP row does not.
    EXPECT_TRUE (colourNear (image.getPixelAt (150, 252), colorHighlight3, 20)) << "LV2 outline";
    EXPECT_TRUE (colourNear (image.getPixelAt (150, 180), colorHighlight3, 20)) << "VST3 outline";
    // Covers y = 178 to 181, around the CLAP row's top edge at 180, and stays clear of both ends
    // of the row. A search is needed here, since one sample without yellow would not prove that
    // there is no outline.
    EXPECT_FALSE (areaContains (image, { 320, 178, 240, 4 }, colorHighlight3)) << "CLAP outline";

    // Extras pills are idle grey; the install caption is drawn below the pill.
    EXPECT_TRUE (colourNear (image.getPixelAt (30, 456), over (colorDark1, colorLight2.withAlpha (0.5f))));
    // The strip starts at y = 503, just below the INSTALL button, which ends at 501. Letters are
    // thin and their edges blend with the background, hence the tolerance of 40.
    EXPECT_TRUE (areaContains (image, { 516, 503, 60, 18 }, colorLight2, 40)) << "install caption";
}

TEST_F (MainScreen, PaintsInstalledRowsInBlueAndModifiedOnesLikeAnUpdate)
{
    {
        // A first window performs a real install and is destroyed at the end of the scope. The
        // second one then finds the bundles on disk as a later start of the program would.
        MainComponent installer;
        installer.session.formatSelected = { true, true, false };
        installer.buttonClicked (installer.installButton.get());
        installer.awaitRunEnd();
        ASSERT_TRUE (installer.session.runSucceeded());
    }

    MainComponent main;
    const auto blue = over (colorDark1, colorHighlight2.withAlpha (0.9f));
    const auto orange = over (colorDark1, colorHighlight4.withAlpha (0.9f));
    auto image = render (main);
    EXPECT_TRUE (colourNear (image.getPixelAt (285, 228), blue)) << "VST3";
    EXPECT_TRUE (colourNear (image.getPixelAt (567, 228), blue)) << "CLAP";
    main.formatButtons[VST3]->setState (juce::Button::buttonOver);
    EXPECT_EQ (main.helpLabel->getText(), "Select to reinstall VST3 2.3.0");
    main.formatButtons[VST3]->setState (juce::Button::buttonNormal);

    // One byte changed in the installed CLAP: the same pill as an update, once the status is read again.
    const auto clap = home.getChildFile (".clap/Quillon.clap");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (clap.loadFileAsData (bytes));
    // Flips the lowest bit of the middle byte. The file keeps its size, so the change can be told
    // by content and not by length.
    bytes[bytes.getSize() / 2] = (char) (bytes[bytes.getSize() / 2] ^ 1);
    ASSERT_TRUE (clap.replaceWithData (bytes.getData(), bytes.getSize()));

    // The changed file is on disk but the status has not been read again, so the row must still be
    // blue. A paint that looked at the disk would turn it orange here.
    image = render (main);
    EXPECT_TRUE (colourNear (image.getPixelAt (567, 228), blue)) << "painting reads no status from the disk";

    // Has to be called by hand, because no event loop runs in the test to notice the change. The
    // row's colour and its help text both follow from the status stored here.
    main.refreshStatus();
    EXPECT_EQ (main.shownStatus[CLAP].state, FormatStatus::modified);
    image = render (main);
    EXPECT_TRUE (colourNear (image.getPixelAt (567, 228), orange)) << "CLAP modified";
    EXPECT_TRUE (colourNear (image.getPixelAt (285, 228), blue)) << "VST3 untouched";

    main.formatButtons[CLAP]->setState (juce::Button::buttonOver);
    EXPECT_EQ (main.helpLabel->getText(), "CLAP was modified since it was installed: select and install to repair it");
}

TEST_F (MainScreen, StatusIsReadAgainAfterARunAndAFolderChoice)
{
    MainComponent main;
    EXPECT_EQ (main.shownStatus[LV2].state, FormatStatus::notInstalled);

    // Another program installs LV2 into a folder chosen later: the choice reads the status again.
    const auto elsewhere = home.getChildFile ("plugins/lv2");
    {
        // A session without a window, working on the same home, stands for the other program. Its
        // folder is set after the settings are read, so that the choice made here is the one used.
        InstallerSession other (home);
        other.readOrCreateSettings();
        other.installFolders[LV2] = elsewhere;
        other.formatSelected = { false, false, true };
        // False asks for an install. The call returns when the run is over, so the result can be
        // checked straight away, unlike a run started from the window.
        other.run (false);
        ASSERT_TRUE (other.runSucceeded());
    }
    // Nothing refreshes the status in between, so the callback itself must have read it from the
    // new folder.
    main.settingsCallback ("LV2_Path", elsewhere.getFullPathName());
    EXPECT_EQ (main.shownStatus[LV2].state, FormatStatus::installed);

    main.session.formatSelected = { true, false, false };
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();
    EXPECT_EQ (main.shownStatus[VST3].state, FormatStatus::installed) << "after the window's own run";
}

TEST_F (MainScreen, ShiftChangesTheInstallCaptionOnly)
{
    MainComponent main;
    // Wider than the 60-pixel button above it, from 500 to 592, so that the longer word also
    // starts inside the area.
    const juce::Rectangle<int> caption (500, 503, 92, 20);
    const juce::Rectangle<int> pill (520, 445, 52, 52);
    main.session.formatSelected[VST3] = true; // an active pill

    const auto installImage = render (main);
    main.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    const auto uninstallImage = render (main);

    // Scans column by column from the left and gives the x of the first column with a pixel
    // brighter than 0.3, which separates lettering from the dark background. Without any lettering
    // it gives the right edge, 592, so a missing UNINSTALL caption fails the comparison instead of
    // passing it.
    auto leftmostInk = [&caption] (const juce::Image& image)
    {
        for (int x = caption.getX(); x < caption.getRight(); ++x)
            for (int y = caption.getY(); y < caption.getBottom(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                    return x;

        return caption.getRight();
    };

    EXPECT_LT (leftmostInk (uninstallImage), leftmostInk (installImage)) << "UNINSTALL is the wider word";
    // The same pixel must match exactly, without a tolerance: Shift changes the word below the
    // pill and not the pill.
    EXPECT_EQ (installImage.getClippedImage (pill).getPixelAt (2, 30),
               uninstallImage.getClippedImage (pill).getPixelAt (2, 30));
}

TEST_F (MainScreen, PaintsSuccessAndFailureResults)
{
    MainComponent main;
    main.session.formatSelected[CLAP] = true;
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();
    ASSERT_TRUE (home.getChildFile (".clap/Quillon.clap").exists());
    const auto success = render (main);

    const juce::Rectangle<int> resultArea (24, 168, 552, 228);
    // The check mark and headline share the top strip. The first line below belongs to CLAP,
    // because it is the only format in the run.
    const juce::Rectangle<int> headline (24, 168, 552, 72), firstLine (24, 252, 552, 30);
    EXPECT_TRUE (areaContains (success, headline, colorHighlight1)) << "green check mark";
    EXPECT_TRUE (areaContains (success, headline, colorLight1)) << "INSTALLED";
    EXPECT_TRUE (areaContains (success, firstLine, colorLight2)) << "CLAP: installed 2.3.0";
    EXPECT_FALSE (areaContains (success, resultArea, colorHighlight4));
    // These points lie where the LV2 row and SELECT ALL are drawn on the normal screen. Plain
    // background there shows that the result replaced them.
    EXPECT_TRUE (colourNear (success.getPixelAt (285, 300), colorDark1)) << "no format rows";
    EXPECT_TRUE (colourNear (success.getPixelAt (500, 140), colorDark1)) << "no SELECT ALL";

    // The failure is put into the finished session by hand instead of being caused on disk. The
    // next paint must show it, since the result is drawn from runResults each time.
    main.session.runResults[CLAP] = failedWith (InstallError::notWritable, EACCES);
    const auto failure = render (main);
    EXPECT_FALSE (main.session.runSucceeded());
    EXPECT_TRUE (areaContains (failure, resultArea, colorHighlight4)) << "failure headline";
    EXPECT_FALSE (areaContains (failure, resultArea, colorHighlight1)) << "no green icon";
    EXPECT_TRUE (areaContains (failure, { 24, 252, 552, 30 }, colorHighlight4)) << "the failed format's line";

    // A confirmed uninstall of the installed CLAP: the same check mark, headline and line.
    MainComponent again;
    // CLAP was installed above, so a new screen selects it by itself.
    ASSERT_TRUE (again.session.formatSelected[CLAP]);
    // Takes the place of the first Shift-click, so that the one click below counts as the
    // confirmation and starts the uninstall.
    again.uninstallArmed = true;
    again.buttonClicked (again.installButton.get());
    again.awaitRunEnd();
    ASSERT_TRUE (again.session.runWasUninstall);
    EXPECT_FALSE (home.getChildFile (".clap/Quillon.clap").exists());
    const auto removed = render (again);
    EXPECT_TRUE (areaContains (removed, headline, colorHighlight1)) << "green check mark";
    EXPECT_TRUE (areaContains (removed, headline, colorLight1)) << "UNINSTALLED";
    EXPECT_TRUE (areaContains (removed, firstLine, colorLight2)) << "CLAP: removed";
}

TEST_F (MainScreen, TheResultSaysWhatCleanUpLeftBehindBelowTheFormatsLines)
{
    MainComponent main;
    // Moves the last screen change into the past by the guard time, so the next click is not
    // dropped as part of a double-click. This saves a real wait. The value is unsigned, so going
    // below zero wraps round instead of failing.
    const auto settle = [&main] { main.screenChangedAt -= (juce::uint32) main.clickGuardMilliseconds; };
    const auto runClap = [&main, &settle]
    {
        // The screen may have just changed, as it has when this runs for the second time, and the
        // click would otherwise be ignored. An ASSERT that fails in here leaves only the lambda,
        // not the test.
        settle();
        main.session.formatSelected[CLAP] = true;
        main.buttonClicked (main.installButton.get());
        main.awaitRunEnd();
        ASSERT_TRUE (main.session.installFinished);
        ASSERT_TRUE (main.session.runSucceeded());
    };
    runClap();

    // Below the one format's line, where nothing is drawn until clean-up has something to say.
    const juce::Rectangle<int> belowTheLine (24, 282, 552, 48);
    EXPECT_FALSE (areaContains (render (main), belowTheLine, colorHighlight4));

    // Back at the formats (once the screen has settled), a run whose old bundle cannot be deleted: its
    // staging area stays, and the result says so with its path.
    settle();
    // On the result screen the same button leads back to the formats and starts no run, which is
    // why installFinished is false straight after.
    main.buttonClicked (main.installButton.get());
    ASSERT_FALSE (main.session.installFinished);
    // The callback is asked at each file step and returns an errno value to make that step fail,
    // or 0 to let it proceed. Failing just the removal of "new" leaves the install itself
    // untouched, so the run still counts as a success.
    FileOps::setFault ([] (const char* step, const std::string& name)
                       { return std::string (step) == "remove" && name == "new" ? EACCES : 0; });
    runClap();
    // The fault is not tied to this screen, so it is cleared before any check that could end the
    // test early and leave it in force for later ones.
    FileOps::setFault (nullptr);

    // resultNotesFrom marks where the current result's notes begin. Passing it on leaves out notes
    // that an earlier result already showed.
    const auto lines = main.session.cleanupLines (main.session.resultNotesFrom);
    ASSERT_EQ (lines.size(), 1);
    // Compares the beginning only, because the folder's name goes on after the last hyphen with a
    // part that the test does not fix.
    EXPECT_TRUE (
        lines[0].startsWith ("could not remove the staging area " + home.getFullPathName() + "/.vl-installer-staging-"))
        << lines[0];
    EXPECT_TRUE (areaContains (render (main), belowTheLine, colorHighlight4));

    // The next result tells only what is new.
    settle();
    main.buttonClicked (main.installButton.get());
    EXPECT_TRUE (main.session.cleanupLines (main.session.resultNotesFrom).isEmpty());
}

TEST_F (MainScreen, FormatHelpFollowsTheBundlesOnDisk)
{
    // From the bundles on disk, as the hover shows it: a bundle that differs from the one carried is
    // modified unless it claims another version.
    for (const auto& [installed, words] : std::vector<std::pair<juce::String, juce::String>>{
             { "2.2.9", "Select to update VST3 from v2.2.9 to 2.3.0" },
             { "2.3.0", "VST3 was modified since it was installed: select and install to repair it" },
             { "2.10.0", "Select to downgrade VST3: replaces the newer v2.10.0 with 2.3.0" },
         })
    {
        // Rewrites the same bundle in each round, before the new screen reads it.
        writeModuleInfo (home.getChildFile (".vst3/Quillon.vst3"), installed);
        MainComponent main;
        main.formatButtons[VST3]->setState (juce::Button::buttonOver);
        EXPECT_EQ (main.helpLabel->getText(), words) << installed;
    }
}

TEST_F (MainScreen, KeyboardWalksTheMainScreenInReadingOrderAndOnlyTheTopPanel)
{
    MainComponent main;

    auto names = [] (const std::vector<juce::Component*>& controls)
    {
        juce::StringArray out;
        for (auto* c : controls)
            out.add (c->getName());
        return out.joinIntoString (" ");
    };

    // The order follows the positions on the screen, not the order of the children. INSTALL comes
    // after SETTINGS because its top, 441, belongs with the upper row of extras at 444; MANUAL,
    // SUPPORT and CHANGES form the row below.
    EXPECT_EQ (names (main.keyboardControls()),
               "SELECT_ALL VST3 CLAP LV2 EULA WEBSITE SETTINGS INSTALL MANUAL SUPPORT CHANGES");

    // A panel takes the keyboard: only its own controls, nothing beneath it can take the focus.
    main.buttonClicked (main.extraButtons[4].get()); // SETTINGS
    ASSERT_EQ (main.topmostPanel(), main.heldPanel<panel_settings>());
    // The doubled spaces come from the unnamed path fields: "X", "", "BROWSE0", "" and so on,
    // joined with one space each. Every field thus comes just before its button.
    EXPECT_EQ (names (main.keyboardControls()), "X  BROWSE0  BROWSE1  BROWSE2") << "close, then field and button rows";
    EXPECT_FALSE (main.installButton->getWantsKeyboardFocus());
    EXPECT_FALSE (main.formatButtons[VST3]->getWantsKeyboardFocus());

    // Escape closes the top panel and gives the main screen its controls back.
    EXPECT_TRUE (main.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (main.topmostPanel(), nullptr);
    // Escape only detaches the panel; it stays held until another of its kind is opened.
    EXPECT_EQ (main.heldPanel<panel_settings>()->getParentComponent(), nullptr);
    EXPECT_TRUE (main.installButton->getWantsKeyboardFocus());
    // False tells the framework that the key was not used, so it may be offered elsewhere.
    EXPECT_FALSE (main.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "nothing to close";

    // After a run the hidden rows drop out of the order.
    main.session.formatSelected[LV2] = true;
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();
    EXPECT_EQ (names (main.keyboardControls()), "EULA WEBSITE SETTINGS INSTALL MANUAL SUPPORT CHANGES")
        << "DONE leads back by keyboard too";
}

TEST_F (MainScreen, TabStepsRoundTheChainInBothDirections)
{
    juce::Component a, b, c, stranger;
    const std::vector<juce::Component*> chain{ &a, &b, &c };

    // Both ends wrap round, so Tab after the last control reaches the first. A control outside the
    // chain, or none at all, enters at the first going forward and at the last going backward. An
    // empty chain gives null, which callers must expect.
    EXPECT_EQ (KeyboardFocus::step (chain, &a, true), &b);
    EXPECT_EQ (KeyboardFocus::step (chain, &c, true), &a);
    EXPECT_EQ (KeyboardFocus::step (chain, &a, false), &c);
    EXPECT_EQ (KeyboardFocus::step (chain, &b, false), &a);
    EXPECT_EQ (KeyboardFocus::step (chain, &stranger, true), &a);
    EXPECT_EQ (KeyboardFocus::step (chain, nullptr, false), &c);
    EXPECT_EQ (KeyboardFocus::step ({}, &a, true), nullptr);
}

TEST_F (MainScreen, ShiftUninstallsOnlyWhenThePillReadUninstallAtThePressAndShiftIsHeldNow)
{
    // The text differs from the carried bundle, so the end of the test can tell three outcomes
    // apart: still this text, replaced by an install, or gone.
    const auto bundle = writeFile (".clap/Quillon.clap", "an older CLAP build");

    // The framework's record of the modifiers, as the pressing event left it; restored after the test.
    struct TrackedShift
    {
        // The modifiers are a static of the framework, shared by every test in the process. The
        // destructor puts them back even when an ASSERT leaves the test early.
        juce::ModifierKeys before = juce::ModifierKeys::currentModifiers;
        TrackedShift()
        {
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        }
        ~TrackedShift() { juce::ModifierKeys::currentModifiers = before; }
    } trackedShift;

    // Changing the state plays the press and the release, letting the screen note at the press
    // what the pill read; it does not send a click. The handler is therefore called afterwards, in
    // the order a real click would follow.
    auto pressInstall = [] (MainComponent& main)
    {
        main.installButton->setState (juce::Button::buttonDown);
        main.installButton->setState (juce::Button::buttonNormal);
        main.buttonClicked (main.installButton.get());
        main.awaitRunEnd();
    };

    struct Case
    {
        const char* what;
        bool paintedAfterShift; // the pill read UNINSTALL when pressed
        // Has three answers: held, not held, or no answer because the keyboard cannot be asked.
        // The last one must lead to an install, never to an uninstall.
        std::optional<bool> keyboardShift;
        bool uninstalls;
        bool captionSeen = true; // and had done so for a while
    };

    // An uninstall needs every condition at once. Only the second case has them all; each of the
    // others takes away one and must end in an ordinary install.
    const std::vector<Case> cases{
        { "Shift arrived, but the pill still read INSTALL at the press", false, true, false },
        { "the pill read UNINSTALL and Shift is held", true, true, true },
        { "the pill read UNINSTALL, but Shift was released in another window", true, false, false },
        { "the keyboard cannot be asked", true, std::nullopt, false },
        { "the pill read UNINSTALL only from the frame before the press", true, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (bundle.replaceWithText ("an older CLAP build"));
        MainComponent main;
        // Replaces the question to the real keyboard. The lambda refers to the current case, which
        // outlives the screen because both belong to one round of the loop.
        main.liveShift = [&c] { return c.keyboardShift; };

        // Painting before Shift arrives leaves INSTALL as the last caption shown. The mode changes
        // on the next line, but without another paint the user has not seen it.
        if (! c.paintedAfterShift)
            render (main);

        main.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));

        if (c.paintedAfterShift)
            render (main);

        // Makes the caption look as if it had been up long enough to be read. The last case skips
        // this, so its caption is too fresh to count.
        if (c.captionSeen)
            main.uninstallCaptionSince -= (juce::uint32) main.captionSeenMilliseconds;

        pressInstall (main);
        EXPECT_EQ (main.uninstallArmed, c.uninstalls) << "an uninstall waits for its confirmation";

        if (c.uninstalls)
        {
            // The first activation may only arm the uninstall: nothing was attempted and the
            // bundle is still there. Its second call to pressInstall is what starts the run.
            EXPECT_FALSE (main.session.runResults[CLAP].attempted);
            EXPECT_TRUE (bundle.exists());
            EXPECT_EQ (main.helpLabel->getText(), "Click again to remove CLAP. Anything else cancels");
            pressInstall (main); // the confirming second activation
        }

        // True in every case, since a press that does not uninstall still runs an install. The
        // outcomes differ in runWasUninstall and in what is left on disk.
        EXPECT_TRUE (main.session.runResults[CLAP].attempted);
        EXPECT_EQ (main.session.runWasUninstall, c.uninstalls);
        EXPECT_EQ (bundle.exists(), ! c.uninstalls);

        if (! c.uninstalls)
        {
            EXPECT_NE (bundle.loadFileAsString(), "an older CLAP build") << "installed anew";
        }
    }
}

// Anything but the confirming second activation cancels a waiting uninstall; the pill then installs.
TEST_F (MainScreen, AnythingButTheConfirmationCancelsAWaitingUninstall)
{
    const auto bundle = writeFile (".clap/Quillon.clap", "an older CLAP build");
    const auto before = juce::ModifierKeys::currentModifiers;

    // Each entry is a way out of the waiting state. The second also selects VST3, so the install
    // that follows takes in both formats; the checks below look at CLAP alone.
    const std::vector<std::pair<const char*, std::function<void (MainComponent&)>>> cancels{
        { "Escape", [] (MainComponent& main) { main.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "another button", [] (MainComponent& main) { main.buttonClicked (main.formatButtons[VST3].get()); } },
        { "focus moving elsewhere",
          [] (MainComponent& main) { main.focusOfChildComponentChanged (juce::Component::focusChangedByTabKey); } },
    };

    for (const auto& [what, cancel] : cancels)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (bundle.replaceWithText ("an older CLAP build"));
        MainComponent main;
        main.liveShift = [] { return std::optional<bool> (true); };
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        // Arming takes the framework's record, the screen's own flag, a painted caption and enough
        // time on the screen. Leaving out any of these steps would make the press below install at
        // once, and the ASSERT would stop the test.
        main.modifierKeysChanged (juce::ModifierKeys::currentModifiers);
        render (main);
        main.uninstallCaptionSince -= (juce::uint32) main.captionSeenMilliseconds;
        main.installButton->setState (juce::Button::buttonDown);
        main.installButton->setState (juce::Button::buttonNormal);
        main.buttonClicked (main.installButton.get());
        main.awaitRunEnd();
        ASSERT_TRUE (main.uninstallArmed);

        cancel (main);
        EXPECT_FALSE (main.uninstallArmed);
        EXPECT_EQ (main.helpLabel->getText(), "");

        // Shift released: the pill installs, as if the first press had never happened.
        juce::ModifierKeys::currentModifiers = {};
        main.modifierKeysChanged ({});
        // Repaints so that the pill reads INSTALL at the next press. liveShift still answers that
        // Shift is held, and the press must install all the same, because the caption decides too.
        render (main);
        main.installButton->setState (juce::Button::buttonDown);
        main.installButton->setState (juce::Button::buttonNormal);
        main.buttonClicked (main.installButton.get());
        main.awaitRunEnd();
        EXPECT_FALSE (main.session.runWasUninstall);
        EXPECT_TRUE (main.session.runResults[CLAP].attempted);
        EXPECT_NE (bundle.loadFileAsString(), "an older CLAP build");
    }

    juce::ModifierKeys::currentModifiers = before;
}

TEST_F (MainScreen, AFocusChangeBringsTheShiftFlagInLineWithTheKeyboard)
{
    const auto before = juce::ModifierKeys::currentModifiers;
    MainComponent main;
    bool keyboardShift = true;
    // Captured by reference, so the test can change the answer while the screen lives.
    main.liveShift = [&keyboardShift] { return std::optional<bool> (keyboardShift); };

    main.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    ASSERT_TRUE (main.session.uninstallMode);

    // Shift released while another window had the keyboard: the window comes back to the truth.
    keyboardShift = false;
    // Gaining the focus makes the screen ask the keyboard. The answer has to reach three places
    // that would otherwise disagree: the session's mode, bit 0 of the modifiers and the
    // framework's own record.
    main.focusGained (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (main.session.uninstallMode);
    EXPECT_FALSE (main.modifierBits[0]);
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isShiftDown());

    // And the other way round: held now, though the press happened elsewhere.
    keyboardShift = true;
    // Losing the focus asks as well, so the mode can also be switched on without any key event
    // arriving.
    main.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (main.session.uninstallMode);

    juce::ModifierKeys::currentModifiers = before;
}

TEST_F (MainScreen, AFailedRunNamesEveryOutcomeAndInstallLeadsBackToTheFailedFormats)
{
    // A plain file stands where the VST3 folder should be, so that format fails with folderIsFile.
    // CLAP goes to another folder and succeeds, which gives a mixed result.
    home.getChildFile (".vst3").replaceWithText ("not a folder");
    MainComponent main;
    main.session.formatSelected = { true, true, false };
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();

    // One failed format is enough to make the whole run count as failed, even though CLAP was
    // installed.
    ASSERT_FALSE (main.session.runSucceeded());
    EXPECT_EQ (main.session.runResults[VST3].error, InstallError::folderIsFile);
    EXPECT_TRUE (main.installButton->isVisible()) << "INSTALL stays active after a failure";
    main.installButton->setState (juce::Button::buttonOver);
    EXPECT_EQ (main.helpLabel->getText(), "Click to return to the formats and try again");

    // The second click of a double-click, right after the screen changed, is ignored: the failure stays.
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();
    ASSERT_TRUE (main.session.installFinished);
    const auto settle = [&main] { main.screenChangedAt -= (juce::uint32) main.clickGuardMilliseconds; };
    settle();

    main.buttonClicked (main.installButton.get());

    main.awaitRunEnd();
    EXPECT_FALSE (main.session.installFinished);
    // CLAP succeeded and is dropped from the selection, so trying again repeats just what failed.
    EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ true, false, false })) << "the failed format again";
    EXPECT_TRUE (main.formatButtons[CLAP]->isVisible());
    EXPECT_TRUE (main.selectAllButton->isVisible());

    // The second try succeeds; then the pill (DONE) leads back to the formats, with nothing selected.
    home.getChildFile (".vst3").deleteFile();
    settle();
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();
    EXPECT_TRUE (main.session.runSucceeded());
    EXPECT_TRUE (home.getChildFile (".vst3/Quillon.vst3").isDirectory());
    EXPECT_TRUE (main.installButton->isVisible());
    EXPECT_EQ (main.helpTextFor ("INSTALL"), "Click to return to the formats");

    settle();
    main.buttonClicked (main.installButton.get());
    main.awaitRunEnd();
    EXPECT_FALSE (main.session.installFinished);
    EXPECT_TRUE (main.formatButtons[VST3]->isVisible());
    EXPECT_EQ (main.session.formatSelected, (std::array<bool, 3>{ false, false, false }));
}

TEST_F (MainScreen, AnEmptyOrRelativeHomeIsNoHomeFolderAndNothingIsWritten)
{
    // Where such a HOME would have put things: the root, or below the working folder (the home folder here).
    ASSERT_TRUE (home.getChildFile ("relative/Music/Veltrona").createDirectory());
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (home.setAsCurrentWorkingDirectory());
    // Lists the whole tree before anything runs. Comparing it with a second listing finds added or
    // removed entries wherever they are, without naming them.
    const auto before = home.findChildFiles (juce::File::findFilesAndDirectories, true);

    for (const auto* variable : { "", "relative" })
    {
        SCOPED_TRACE (std::string ("HOME='") + variable + "'");
        ::setenv ("HOME", variable, 1);
        // Built after the variable is set, because the folders are derived from HOME during
        // construction.
        MainComponent main;

        EXPECT_TRUE (main.session.homeProblem.isNotEmpty());
        // A default juce::File holds no path, so it stands for "no folder" here and for the
        // install folders below.
        EXPECT_EQ (main.session.settingsFolder, juce::File());

        for (int i = 0; i < numFormats; ++i)
        {
            EXPECT_EQ (main.session.installFolders[(size_t) i], juce::File());
            EXPECT_FALSE (main.formatButtons[(size_t) i]->isVisible());
        }

        EXPECT_FALSE (main.installButton->isVisible());
        EXPECT_FALSE (main.selectAllButton->isVisible());

        // The screen says so where the formats would be.
        const auto image = render (main);
        EXPECT_TRUE (areaContains (image, { 24, 168, 552, 72 }, colorHighlight4));

        // A folder chosen in the settings panel has no settings file to go to.
        main.buttonClicked (main.extraButtons[4].get());
        ASSERT_NE (main.heldPanel<panel_settings>(), nullptr);
        main.heldPanel<panel_settings>()->applyChosenFolder (0, home.getChildFile ("chosen"));
    }

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    previous.setAsCurrentWorkingDirectory();
    // The working folder and HOME are restored first, and the comparison comes after both rounds,
    // so it covers the empty and the relative value together.
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, true), before);
    EXPECT_FALSE (juce::File ("/PluginManagerSettings.txt").exists());
}

// A run that waits for another run's folders: the screen stays with it, drops what is clicked meanwhile,
// and a stop (the window closing) ends the wait with nothing changed.
TEST_F (MainScreen, ARunWorksApartFromTheScreenWhichDropsClicksUntilItEnds)
{
    // Declared before the screen and therefore released after it: the lock is held for the whole
    // test, and the window's run can do nothing but wait for it.
    Staging::HeldLock otherRun;
    // Zero means that the lock was taken. Its path is the run lock directly in the home folder,
    // the one the window's run needs as well.
    ASSERT_EQ (otherRun.acquire ((home.getFullPathName() + "/" + Staging::runLockName).toStdString(), true, false), 0);

    MainComponent main;
    main.session.formatSelected = { false, true, false };
    main.buttonClicked (main.installButton.get());
    // Holds reliably, with no race against a quick finish, because the run cannot get past the
    // lock.
    ASSERT_TRUE (main.runInProgress());
    EXPECT_FALSE (main.installActive()) << "the pill is inactive while the run works";
    EXPECT_EQ (main.helpLabel->getText(), ScreenTexts::runningHelp (false));
    EXPECT_EQ (main.helpTextFor ("INSTALL"), ScreenTexts::runningHelp (false)) << "also for a keyboard user";
    EXPECT_FALSE (main.formatButtons[CLAP]->isVisible());
    render (main);

    // Rules out the double-click guard, so that the clicks below can be dropped for one reason
    // only, the run in progress.
    main.screenChangedAt -= (juce::uint32) main.clickGuardMilliseconds;
    main.buttonClicked (main.extraButtons[0].get()); // EULA
    main.buttonClicked (main.installButton.get());
    EXPECT_EQ (main.topmostPanel(), nullptr) << "no panel opens during the run";
    EXPECT_FALSE (main.session.installFinished) << "the session waits for the run";

    bool ended = false;
    // Asks the run to stop and keeps the function for later; it is called once the run has ended.
    // The help line changes at once, before that happens.
    main.stopRunThen ([&ended] { ended = true; });
    EXPECT_EQ (main.helpLabel->getText(), ScreenTexts::runningHelp (true));
    main.awaitRunEnd();

    EXPECT_TRUE (ended);
    EXPECT_FALSE (main.runInProgress());
    EXPECT_TRUE (main.session.installFinished);
    // A cancelled wait still ends as a finished run, with ECANCELED as the outcome of the selected
    // format, so the result screen has something to tell.
    EXPECT_EQ (main.session.runResults[CLAP].errnoValue, ECANCELED);
    EXPECT_FALSE (main.session.bundleOf (CLAP).exists()) << "a format not started is not run";
    bool takesClicks = false, childrenTakeClicks = false;
    // Both values are filled in by reference. The first, for the button itself, is the one that
    // counts: left false, the pill would stay dead after the run.
    main.installButton->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_TRUE (takesClicks) << "the pill takes clicks again";
}
