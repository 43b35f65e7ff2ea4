// The overlay panels: the shared frame (geometry, rounding, closing, painting), the licence, support and
// settings panels, and the support mail link.
#include "Painting.h"
#include "InstallerSession.h"
#include "LicenceText.h"
#include "ProjectInfo.h"
#include "ScreenTexts.h"
#include "TestHome.h"
#include "ProductConfig.h"
#include "panel_changelog.h"
#include "panel_eula.h"
#include "panel_settings.h"
#include "panel_support.h"

#include <gtest/gtest.h>

namespace
{
// HOME points at a fresh temporary folder during every test.
class PanelTest : public TemporaryHome
{
protected:
    // A session (for this home) whose settings file is settingsFile.
    InstallerSession sessionFor (const juce::File& settingsFile)
    {
        // The session derives its settings path from settingsFolder, so just the folder can be
        // redirected. The check fails if the caller's file name is not the one the session uses.
        InstallerSession session (home);
        session.settingsFolder = settingsFile.getParentDirectory();
        EXPECT_EQ (session.settingsFile(), settingsFile);
        return session;
    }
};

// Panels are laid out as squares of 100 units, 600 pixels at u = 6 and 617 at u = 6.17. The unit
// is set before the bounds because setBounds triggers the layout that reads it.
template <typename Panel>
void layOut (Panel& panel, float u)
{
    panel.layoutUnit = u;
    panel.setBounds (0, 0, juce::roundToInt (100.0f * u), juce::roundToInt (100.0f * u));
}

// Searches direct children and returns the first match, or null. Callers pass the result through
// dynamic_cast, which keeps null as null, so one ASSERT_NE covers both a missing child and one of
// the wrong type.
juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

// Keeps the order of the children. The settings tests rely on this: the position of a text field
// in the result is taken as its row number.
template <typename ChildType>
std::vector<ChildType*> childrenOfType (juce::Component& parent)
{
    std::vector<ChildType*> found;
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<ChildType*> (child))
            found.push_back (c);
    return found;
}

// One factory per panel kind, so frame behaviour is checked on all four.
struct PanelKind
{
    const char* name;
    // Builds a fresh panel on each call, already laid out for the given unit, so one case cannot
    // leave state behind for the next.
    std::function<std::unique_ptr<juce::Component> (float u)> make;
    // True if a click from a button other than the panel's own also closes it.
    bool closesOnAnyButton;
};

// The unit comes first so that the remaining arguments can be forwarded as a pack to the panel's
// constructor. The result is returned as a plain component, and tests cast back to the interface
// they need.
template <typename Panel, typename... Args>
std::unique_ptr<juce::Component> makeLaidOut (float u, Args&&... args)
{
    auto panel = std::make_unique<Panel> (std::forward<Args> (args)...);
    layOut (*panel, u);
    return panel;
}

// The settings factory holds the session by reference, so the session has to outlive both this
// list and the panels made from it. Its nullptr argument means that no callback is installed.
std::vector<PanelKind> panelKinds (InstallerSession& session)
{
    return {
        { "licence", [] (float u) { return makeLaidOut<panel_eula> (u, "Licence text"); }, true },
        { "changelog", [] (float u) { return makeLaidOut<panel_changelog> (u, "# T\n\n- a\n", "Quillon"); }, true },
        { "support", [] (float u) { return makeLaidOut<panel_support> (u); }, false },
        { "settings", [&session] (float u) { return makeLaidOut<panel_settings> (u, session, nullptr); }, false },
    };
}

// Draws the panel together with its children into a transparent image of its own size, with no
// window needed. The true argument ignores the panel's own alpha; the alpha of its children still
// applies.
juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// The opaque colour that results from painting a translucent one over a background. White at alpha
// 0.5 over black, for example, gives a mid grey.
juce::Colour over (juce::Colour top, juce::Colour background)
{
    return background.interpolatedWith (top.withAlpha (1.0f), top.getFloatAlpha());
}

::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // The 8-bit values are promoted to int before the subtraction, so the difference can be
    // negative and abs works. With tolerance 2, channel values 100 and 102 match, and 100 and 103
    // do not. Alpha takes no part.
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (a - b) <= tolerance; };

    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (false) << " instead of "
                                         << expected.toDisplayString (false);
}

// The brightest pixel of an area, by its green channel (all palette greys are near-neutral).
juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Thin strokes and letters have antialiased edges that are darker than their colour, so on a
    // dark background the brightest pixel stands for the colour they were drawn in. Right and
    // bottom edges are excluded.
    juce::Colour brightest = juce::Colours::black;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getGreen() > brightest.getGreen())
                brightest = image.getPixelAt (x, y);
    return brightest;
}

// Parses the file anew on each call, so it shows what is on disk at that moment. A missing
// attribute gives an empty string, and the marker text keeps an unreadable file apart from that.
juce::String readAttribute (const juce::File& file, const juce::String& key)
{
    const auto document = juce::XmlDocument::parse (file);
    return document != nullptr ? document->getStringAttribute (key) : juce::String ("<not parsed>");
}
} // namespace

//==============================================================================
TEST_F (PanelTest, FrameGeometryRoundsHalvesToEven)
{
    struct Case
    {
        float u;
        // The button is 8 units square and starts 88 units from the left; the content area starts
        // at 4 and 12 units and measures 92 by 80. At u = 7 that is 616, 56, 28, 84, 644 and 560.
        juce::Rectangle<int> closeButton, content;
    };

    // 1.5 u: 9 at u = 6, 10.5 -> 10 at u = 7, 13.5 -> 14 at u = 9.
    const std::vector<Case> cases{
        { 6.0f, { 528, 9, 48, 48 }, { 24, 72, 552, 480 } },
        { 7.0f, { 616, 10, 56, 56 }, { 28, 84, 644, 560 } },
        { 9.0f, { 792, 14, 72, 72 }, { 36, 108, 828, 720 } },
    };

    const auto settingsFile = home.getChildFile ("PluginManagerSettings.txt");

    auto session = sessionFor (settingsFile);

    // The frame must come out the same for all four panel kinds, so each is checked at each unit.
    for (const auto& kind : panelKinds (session))
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (kind.name) + " at u = " + std::to_string (c.u));
            auto panel = kind.make (c.u);

            auto* close = dynamic_cast<juce::TextButton*> (childNamed (*panel, "X"));
            ASSERT_NE (close, nullptr);
            EXPECT_EQ (close->getBounds(), c.closeButton);
            // With alpha 0 the button shows nothing itself but, being visible, still takes clicks.
            // The mark the user sees is therefore not the button's own drawing.
            EXPECT_EQ (close->getAlpha(), 0.0f);
            EXPECT_TRUE (close->isVisible());
            EXPECT_TRUE (close->getButtonText().isEmpty());

            // The licence editor and the changelog viewport fill the content area.
            auto editors = childrenOfType<juce::TextEditor> (*panel);
            auto viewports = childrenOfType<juce::Viewport> (*panel);
            // Comparing with a std::string compares the characters; two const char pointers would
            // be compared by address.
            if (kind.name == std::string ("licence"))
            {
                // at() throws if no editor was found, so a missing child fails the test instead of
                // reading past the end.
                EXPECT_EQ (editors.at (0)->getBounds(), c.content);
            }
            if (kind.name == std::string ("changelog"))
            {
                EXPECT_EQ (viewports.at (0)->getBounds(), c.content);
            }
        }
    }
}

TEST_F (PanelTest, CloseButtonRemovesThePanelFromItsParentWithoutDestroyingIt)
{
    const auto settingsFile = home.getChildFile ("PluginManagerSettings.txt");
    // Belongs to none of the panels, so it stands for a click that is not on the close button.
    juce::TextButton otherButton;
    otherButton.setName ("OTHER");

    auto session = sessionFor (settingsFile);

    for (const auto& kind : panelKinds (session))
    {
        SCOPED_TRACE (kind.name);
        // Declared before the panel, so the panel is destroyed first, while its parent still
        // exists.
        juce::Component host;
        host.setBounds (0, 0, 600, 600);

        auto panel = kind.make (6.0f);
        host.addAndMakeVisible (*panel);
        // The handler is called directly, so the test needs no mouse events and no message loop.
        auto& listener = dynamic_cast<juce::Button::Listener&> (*panel);

        // The licence and changelog panels close on any click; the others only on their close button.
        listener.buttonClicked (&otherButton);
        // The index is -1 once the panel is no longer a child of the host.
        EXPECT_EQ (host.getIndexOfChildComponent (panel.get()) < 0, kind.closesOnAnyButton);

        // Panels that closed on the first click are put back, so the close button is tried on an
        // attached panel in all cases.
        if (panel->getParentComponent() == nullptr)
            host.addAndMakeVisible (*panel);

        listener.buttonClicked (dynamic_cast<juce::Button*> (childNamed (*panel, "X")));
        EXPECT_EQ (host.getNumChildComponents(), 0);
        // Removal must not delete the panel: the unique_ptr here still owns it, and a deletion
        // would leave that pointer dangling.
        EXPECT_EQ (panel->getParentComponent(), nullptr);

        // Still whole: the host owns it until it opens a fresh one.
        EXPECT_EQ (panel->getWidth(), 600);
        EXPECT_NE (childNamed (*panel, "X"), nullptr);
    }
}

TEST_F (PanelTest, FramePaintsBackgroundAndACloseMarkThatBrightensOnHover)
{
    panel_eula panel ("Licence");
    layOut (panel, 6.0f);
    auto* close = dynamic_cast<juce::Button*> (childNamed (panel, "X"));
    ASSERT_NE (close, nullptr);

    // The 24-pixel square at the centre of the close button (528, 9, 48, 48): 528 + 12 = 540 and 9
    // + 12 = 21.
    const juce::Rectangle<int> markArea (540, 21, 24, 24);

    const auto idle = paintToImage (panel);
    // Both points lie outside the title, the close button and the content area: one near the top
    // edge, one below the content, which ends at 552.
    EXPECT_TRUE (sameColour (idle.getPixelAt (300, 5), colorDark1));
    EXPECT_TRUE (sameColour (idle.getPixelAt (5, 595), colorDark1));
    EXPECT_TRUE (sameColour (brightestIn (idle, markArea), over (colorLight2.withAlpha (0.5f), colorDark1), 3));

    // Sets the hover state without a mouse. The image taken before it stays unchanged and is used
    // again for the title check.
    close->setState (juce::Button::buttonOver);
    const auto hovered = paintToImage (panel);
    EXPECT_TRUE (sameColour (brightestIn (hovered, markArea), colorLight2, 3));

    // The title line is drawn in the primary light colour, left of the close mark and above the content.
    EXPECT_TRUE (sameColour (brightestIn (idle, { 24, 12, 400, 30 }), colorLight1, 3));
}

//==============================================================================
TEST_F (PanelTest, LicenceShowsTheTextWrappedReadOnlyAndSelectableWithoutOutline)
{
    const juce::String text = "First paragraph, one long line.\n\nSecond paragraph.";
    panel_eula panel (text);

    auto editors = childrenOfType<juce::TextEditor> (panel);
    ASSERT_EQ (editors.size(), 1u);
    auto& editor = *editors[0];

    EXPECT_EQ (editor.getText(), text);
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_TRUE (editor.isReadOnly());
    // The outline has the background's colour and so cannot be seen; the focused outline is
    // checked the same way further down.
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), colorDark1);

    // Typing, Delete and BackSpace change nothing; the text can still be selected (and so copied).
    editor.moveCaretToTop (false);
    for (const auto& key : { juce::KeyPress ('x'),
                             juce::KeyPress (juce::KeyPress::deleteKey),
                             juce::KeyPress (juce::KeyPress::backspaceKey),
                             juce::KeyPress (juce::KeyPress::returnKey) })
        editor.keyPressed (key);
    EXPECT_EQ (editor.getText(), text);
    EXPECT_TRUE (editor.getWantsKeyboardFocus());
    // The end of the range is excluded: characters 0 to 4 are "First".
    editor.setHighlightedRegion ({ 0, 5 });
    EXPECT_EQ (editor.getHighlightedText(), "First");
    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId), colorDark1);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), colorLight2);
}

// The agreement names the maker, its address and the product as the build carries them, with nothing of its
// template left over.
TEST_F (PanelTest, LicenceTextNamesTheMakerAndTheProductOfTheBuild)
{
    const auto text = licenceText();
    // The names are taken from the build's constants and not written out, so the test holds for
    // whichever product is configured.
    const juce::String product (ProductConfig::productName);

    // The title carries the product name in capitals. On failure the first 60 characters are
    // printed, enough to see the title without the whole agreement.
    EXPECT_TRUE (text.startsWith (product.toUpperCase() + " END-USER LICENCE AGREEMENT\n")) << text.substring (0, 60);
    EXPECT_TRUE (
        text.contains ("Copyright (c) 2026 " + juce::String (ProjectInfo::companyName) + " All rights reserved."));
    EXPECT_TRUE (text.contains ("can be sent to " + juce::String (ProjectInfo::companyName) + " at "
                                + ProductConfig::supportMailAddress + "."));
    EXPECT_TRUE (text.contains (ScreenTexts::makerName() + " may provide updates"));
    // Looks for either brace by itself, so half a placeholder would be found as well.
    EXPECT_FALSE (text.containsAnyOf ("{}"));
}

//==============================================================================
TEST_F (PanelTest, SupportButtonsArePlacedInUnitsAndRoundedToNearestPixel)
{
    // Both pills are 10 units square and start 10 units from the left, at 15 and 35 units from the
    // top. At u = 6.17 the tops are 92.55 and 215.95, which round to 93 and 216.
    const std::vector<std::tuple<float, juce::Rectangle<int>, juce::Rectangle<int>>> cases{
        { 6.0f, { 60, 90, 60, 60 }, { 60, 210, 60, 60 } },
        // 10 u = 61.7 pixels: the pills start at 62.
        { 6.17f, { 62, 93, 62, 62 }, { 62, 216, 62, 62 } },
    };

    for (const auto& [u, discord, mail] : cases)
    {
        panel_support panel;
        layOut (panel, u);

        // Both names deduce to const char*, so the two pairs have one type, as a braced list in a
        // range-for requires.
        for (const auto& [name, bounds] : { std::pair{ "DISCORD", discord }, std::pair{ "MAIL", mail } })
        {
            auto* button = dynamic_cast<juce::TextButton*> (childNamed (panel, name));
            ASSERT_NE (button, nullptr) << name;
            EXPECT_EQ (button->getBounds(), bounds) << name << " at u = " << u;
            EXPECT_EQ (button->getAlpha(), 0.0f);
        }
    }
}

TEST_F (PanelTest, SupportPillsFollowTheButtonState)
{
    panel_support panel;
    layOut (panel, 6.0f);
    auto* discord = dynamic_cast<juce::Button*> (childNamed (panel, "DISCORD"));
    ASSERT_NE (discord, nullptr);

    // Inside the pill (60, 90, 60, 60), clear of its rounded corners and of the icon.
    const juce::Point<int> inPill (64, 120);

    // Idle and hovered pills are translucent, so the expected colour is the blend with the panel's
    // background. The pressed colour is opaque and is compared as it is.
    const std::vector<std::pair<juce::Button::ButtonState, juce::Colour>> cases{
        { juce::Button::buttonNormal, over (colorLight2.withAlpha (0.5f), colorDark1) },
        { juce::Button::buttonOver, over (colorLight2.withAlpha (0.75f), colorDark1) },
        { juce::Button::buttonDown, colorHighlight1 },
    };

    for (const auto& [state, colour] : cases)
    {
        discord->setState (state);
        // Painted after the state change and anew for each state, since an image does not follow
        // later changes.
        const auto image = paintToImage (panel);
        EXPECT_TRUE (sameColour (image.getPixelAt (inPill.x, inPill.y), colour)) << "state " << state;
        // The mail pill stays idle.
        EXPECT_TRUE (sameColour (image.getPixelAt (64, 240), over (colorLight2.withAlpha (0.5f), colorDark1)));
    }
}

TEST_F (PanelTest, SupportMailLinkCarriesProductAndSystemEscaped)
{
    const auto link = panel_support::composeSupportMailLink ("Quillon", "2.3.0", "Linux", "PC", "AMD EPYC");

    // The ?, & and = that give the link its structure stay as they are, while those characters
    // inside values are escaped. Line breaks become %0A and spaces %20; a plus sign would reach
    // the mail as a plus, since mailto links do not read it as a space.
    EXPECT_EQ (link,
               juce::String ("mailto:") + ProductConfig::supportMailAddress
                   + "?subject=Quillon%20help"
                     "&body=Product%3A%20Quillon%202.3.0%0A"
                     "Operating%20System%3A%20Linux%0A"
                     "Device%3A%20PC%0A"
                     "CPU%3A%20AMD%20EPYC%0A%0A"
                     "Your%20problem%2C%20and%20the%20steps%20to%20recreate%20it%2C%20if%20possible%3A%0A");
}

TEST_F (PanelTest, SupportMailLinkWithThisSystemsValues)
{
    // The system values differ from machine to machine, so just the fixed text around them can be
    // compared exactly.
    const auto link = panel_support::composeSupportMailLink ("Quillon",
                                                             "2.3.0",
                                                             juce::SystemStats::getOperatingSystemName(),
                                                             juce::SystemStats::getDeviceDescription(),
                                                             juce::SystemStats::getCpuModel());

    EXPECT_TRUE (link.startsWith (juce::String ("mailto:") + ProductConfig::supportMailAddress + "?subject="));
    // Cuts out the part between "?subject=" and the next &, with both delimiters left off.
    EXPECT_EQ (link.fromFirstOccurrenceOf ("?subject=", false, false).upToFirstOccurrenceOf ("&", false, false),
               "Quillon%20help");

    const auto body = link.fromFirstOccurrenceOf ("&body=", false, false);
    EXPECT_TRUE (body.startsWith ("Product%3A%20Quillon%202.3.0%0AOperating%20System%3A%20")) << body;
    EXPECT_TRUE (body.endsWith ("possible%3A%0A")) << body;
    // A raw & or line break from a system string would end the parameter early or split the link,
    // so none of these characters may be left unescaped.
    EXPECT_FALSE (body.containsAnyOf (" \n&?=:"));
}

TEST_F (PanelTest, SupportMailLinkEscaping)
{
    struct Case
    {
        const char* name;
        juce::String productName, cpuModel;
        juce::String expectedSubject, expectedCpuLine;
    };

    // An empty processor model keeps its label and the space after it, so the body's layout does
    // not shift. The letter ö is escaped as its two UTF-8 bytes, C3 and B6, giving Quill%C3%B6n.
    const std::vector<Case> cases{
        { "empty processor model", "Quillon", "", "Quillon%20help", "CPU%3A%20%0A%0AYour" },
        { "ampersand and question mark", "Q&A?", "x", "Q%26A%3F%20help", "CPU%3A%20x%0A" },
        { "equals sign and hash", "a=b#c", "x", "a%3Db%23c%20help", "CPU%3A%20x%0A" },
        { "round brackets and unreserved characters are kept",
          "Quillon",
          "Intel(R) Core_i7-9.9~x",
          "Quillon%20help",
          "CPU%3A%20Intel(R)%20Core_i7-9.9~x%0A" },
        { "non-ASCII as UTF-8 bytes",
          juce::String::fromUTF8 ("Quill\xc3\xb6n"),
          "x",
          "Quill%C3%B6n%20help",
          "CPU%3A%20x%0A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto link = panel_support::composeSupportMailLink (c.productName, "2.3.0", "Linux", "PC", c.cpuModel);

        // Starts after the first question mark, so one found in the query below would be a second
        // one.
        const auto query = link.fromFirstOccurrenceOf ("?", false, false);
        EXPECT_EQ (query.upToFirstOccurrenceOf ("&", false, false), "subject=" + c.expectedSubject);
        EXPECT_TRUE (link.contains (c.expectedCpuLine)) << link;

        // Whatever the name holds, the link keeps exactly its two parameters, which decode back.
        EXPECT_FALSE (query.containsChar ('?'));
        // The first and the last & are the same one, so the product name and processor model have
        // added no further separator.
        EXPECT_EQ (query.indexOfChar ('&'), query.lastIndexOfChar ('&'));

        // Reads the link back through JUCE's own parser, which undoes the escaping. This checks
        // that the original texts survive, and not just that the escaped form looks right.
        const juce::URL url (link);
        EXPECT_EQ (url.getParameterNames(), juce::StringArray ({ "subject", "body" }));
        EXPECT_EQ (url.getParameterValues()[0], c.productName + " help");
        EXPECT_TRUE (url.getParameterValues()[1].startsWith ("Product: " + c.productName + " 2.3.0\n"));
        EXPECT_TRUE (url.getParameterValues()[1].contains ("\nCPU: " + c.cpuModel + "\n\n"));
    }
}

TEST_F (PanelTest, SupportPanelStartsWithoutProductDetails)
{
    panel_support panel;
    EXPECT_TRUE (panel.productName.isEmpty());
    EXPECT_TRUE (panel.productVersion.isEmpty());
    // The unit before a layout sets another; at 9 a panel of 100 units would be 900 pixels wide.
    EXPECT_EQ (panel.layoutUnit, 9.0f);
}

//==============================================================================
namespace
{
// The attributes stand in another order (CLAP, VST3, LV2) than the rows (VST3, CLAP, LV2), so
// reading them by position instead of by key would fail.
const juce::String sampleSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Any_Root CLAP_Path=\"/opt/clap\" VST3_Path=\"/opt/vst3\" LV2_Path=\"/opt/lv2\"/>\n";

std::vector<juce::TextEditor*> fieldsOf (panel_settings& panel) { return childrenOfType<juce::TextEditor> (panel); }

// Returns what the fields display, in row order. Once a panel is laid out this can be a shortened
// path, not the stored one.
juce::StringArray fieldTexts (panel_settings& panel)
{
    juce::StringArray texts;
    for (auto* field : fieldsOf (panel))
        texts.add (field->getText());
    return texts;
}
} // namespace

TEST_F (PanelTest, SettingsRowsAtUnitSix)
{
    const auto file = writeFile ("PluginManagerSettings.txt", sampleSettings);
    auto session = sessionFor (file);
    panel_settings panel (session, nullptr);
    layOut (panel, 6.0f);

    const auto fields = fieldsOf (panel);
    ASSERT_EQ (fields.size(), 3u);

    // The rows start at 16 units and lie 6.5 units apart: 96, then 39 more each time. The fields
    // start at 22 units and are 56 wide; the buttons start at 80 units and are 16 wide.
    const int tops[] = { 96, 135, 174 };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE ("row " + std::to_string (i));
        EXPECT_EQ (fields[(size_t) i]->getBounds(), juce::Rectangle<int> (132, tops[i], 336, 30));

        auto* browse = dynamic_cast<juce::TextButton*> (childNamed (panel, "BROWSE" + juce::String (i)));
        ASSERT_NE (browse, nullptr);
        EXPECT_EQ (browse->getBounds(), juce::Rectangle<int> (480, tops[i], 96, 30));
        EXPECT_EQ (browse->getAlpha(), 0.0f);
    }
}

TEST_F (PanelTest, SettingsFieldsShowTheFileAndCannotBeTypedInto)
{
    struct Case
    {
        const char* name;
        // nullopt means that no file exists, which differs from a file that exists but cannot be
        // parsed.
        std::optional<juce::String> contents;
        juce::StringArray expected;
    };

    const std::vector<Case> cases{
        { "all three keys, any root tag", sampleSettings, { "/opt/vst3", "/opt/clap", "/opt/lv2" } },
        { "a missing key shows an empty field",
          juce::String ("<Plugin_Manager_Settings VST3_Path=\"/v\" LV2_Path=\"/l\"/>"),
          { "/v", "", "/l" } },
        { "no file", std::nullopt, { "", "", "" } },
        { "not XML", juce::String ("VST3_Path=/v"), { "", "", "" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = home.getChildFile ("PluginManagerSettings.txt");
        // The home folder lasts for the whole test, so the previous case's file has to go or "no
        // file" would find it.
        file.deleteFile();
        if (c.contents.has_value())
            file = writeFile ("PluginManagerSettings.txt", *c.contents);

        // Created after the file is in place. The panel fills its fields during construction, with
        // no separate loading call.
        auto session = sessionFor (file);
        // Not laid out here, so the fields have no width yet and show their paths whole.
        panel_settings panel (session, nullptr);
        EXPECT_EQ (fieldTexts (panel), c.expected);

        for (auto* field : fieldsOf (panel))
        {
            EXPECT_TRUE (field->isReadOnly());
            EXPECT_FALSE (field->isCaretVisible());
            EXPECT_FALSE (field->isMultiLine());
        }
    }
}

TEST_F (PanelTest, SettingsFieldsShowAnyPathShortenedToFit)
{
    const juce::Font font (15.0f);
    const auto ellipsis = juce::String::charToString (0x2026);
    // A slash and 2,999,999 letters make 3 million characters. They are all the same letter, which
    // the exact-fit check below depends on.
    const auto hugePath = "/" + juce::String::repeatedString ("p", 3'000'000 - 1);
    const juce::String longPath ("/home/user/Audio Plug-ins/Third party/Very long folder name for the wrap/VST3");

    struct Case
    {
        const char* name;
        juce::String path;
        float width;
        // True if the path must come back unchanged.
        bool whole;
    };

    // Width 0 stands for a field that has not been laid out: an ordinary path stays whole, but the
    // huge one is cut even then. At width 1 not even the ellipsis fits, and the result still has
    // to contain it.
    const std::vector<Case> cases{
        { "a path that fits", "/home/user/.vst3", 336.0f, true },
        { "no width yet", longPath, 0.0f, true },
        { "a long path", longPath, 200.0f, false },
        { "3 million characters", hugePath, 336.0f, false },
        { "3 million characters before the first layout", hugePath, 0.0f, false },
        { "a field too narrow for anything", longPath, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto shown = panel_settings::shortenedToFit (c.path, font, c.width);

        if (c.whole)
        {
            EXPECT_EQ (shown, c.path);
            continue;
        }

        // The start and the end of the path around one ellipsis, short enough to lay out at once.
        EXPECT_LE (shown.length(), 401);
        EXPECT_TRUE (shown.contains (ellipsis));
        // What precedes the ellipsis must be a beginning of the path and what follows it an
        // ending, so no character is altered or invented.
        EXPECT_TRUE (c.path.startsWith (shown.upToFirstOccurrenceOf (ellipsis, false, false)));
        EXPECT_TRUE (c.path.endsWith (shown.fromFirstOccurrenceOf (ellipsis, false, false)));

        // The width can be demanded only where the ellipsis alone fits, which leaves out the
        // one-pixel field and the cases without a width.
        if (c.width > 0.0f && font.getStringWidthFloat (ellipsis) <= c.width)
        {
            EXPECT_LE (font.getStringWidthFloat (shown), c.width);

            // Not shortened more than needed: one more of its characters would not fit.
            if (c.path == hugePath)
            {
                // The path ends in a run of the same letter, so appending "p" measures exactly the
                // next longer result.
                EXPECT_GT (font.getStringWidthFloat (shown + "p"), c.width);
            }
        }
    }

    // In the panel: a field shows a path of almost 1 MB shortened to its width, and BROWSE starts from the
    // whole path (which names no folder).
    const auto file = writeFile ("PluginManagerSettings.txt",
                                 "<Plugin_Manager_Settings VST3_Path=\"" + hugePath.substring (0, 1'000'000) + "\"/>");
    auto session = sessionFor (file);
    panel_settings panel (session, nullptr);
    // The fields were filled before they had a width, so this layout is what must shorten them to
    // their real one.
    layOut (panel, 6.0f);
    auto* field = fieldsOf (panel)[0];
    EXPECT_LE (field->getText().length(), 401);
    EXPECT_LE (field->getFont().getStringWidthFloat (field->getText()), (float) field->getWidth());
    EXPECT_TRUE (field->getText().startsWith ("/ppp"));
}

TEST_F (PanelTest, SettingsBrowseResultUpdatesFieldThenFileThenHost)
{
    const auto file = writeFile ("PluginManagerSettings.txt", sampleSettings);
    const auto chosen = home.getChildFile ("My LV2");
    ASSERT_TRUE (chosen.createDirectory());

    struct Call
    {
        // The last two are snapshots taken inside the callback. Read after applyChosenFolder
        // returns, they could not show whether the field and the file changed before the host was
        // told.
        juce::String key, path, fieldAtCall, fileAtCall;
    };
    std::vector<Call> calls;
    // The callback needs the panel, but it is passed to the panel's own constructor. The pointer
    // is filled in right after construction, so the callback must not run before then.
    panel_settings* panelPtr = nullptr;

    auto session = sessionFor (file);
    panel_settings panel (session,
                          [&] (const juce::String& key, const juce::String& path) {
                              // Index 2 is the LV2 row, the one changed below.
                              calls.push_back ({ key, path, fieldTexts (*panelPtr)[2], readAttribute (file, key) });
                          });
    panelPtr = &panel;

    panel.applyChosenFolder (2, chosen);

    // Exactly one call, and it must be there before calls[0] is read.
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].key, "LV2_Path");
    EXPECT_EQ (calls[0].path, chosen.getFullPathName());
    // By the time the host hears of it, the row shows it and the file holds it.
    EXPECT_EQ (calls[0].fieldAtCall, chosen.getFullPathName());
    EXPECT_EQ (calls[0].fileAtCall, chosen.getFullPathName());

    EXPECT_EQ (fieldTexts (panel), juce::StringArray ("/opt/vst3", "/opt/clap", chosen.getFullPathName()));
    // Storing one folder must leave the other two keys as they were.
    EXPECT_EQ (readAttribute (file, "VST3_Path"), "/opt/vst3");
    EXPECT_EQ (readAttribute (file, "CLAP_Path"), "/opt/clap");
}

TEST_F (PanelTest, SettingsCancelledChoiceChangesNothing)
{
    const auto file = writeFile ("PluginManagerSettings.txt", sampleSettings);
    int calls = 0;
    auto session = sessionFor (file);
    panel_settings panel (session, [&] (const juce::String&, const juce::String&) { ++calls; });
    // Read after the panel is built, so the comparison covers just what the cancelled choices do.
    const auto before = file.loadFileAsString();

    // An empty File is what JUCE's chooser gives when it is cancelled. It must not be taken as a
    // choice of an empty folder, which would wipe the stored path.
    for (int row = 0; row < 3; ++row)
        panel.applyChosenFolder (row, juce::File());

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (fieldTexts (panel), juce::StringArray ({ "/opt/vst3", "/opt/clap", "/opt/lv2" }));
}

TEST_F (PanelTest, SettingsResultStillAppliesWhenClosedUnsavedOrUnheard)
{
    const auto chosen = home.getChildFile ("Clap Folder");
    ASSERT_TRUE (chosen.createDirectory());

    // Closed panel: the result still reaches the row, the file and the host.
    {
        const auto file = writeFile ("PluginManagerSettings.txt", sampleSettings);
        juce::StringArray heard;
        // Declared before the panel, so that the panel is destroyed first.
        juce::Component host;
        auto session = sessionFor (file);
        panel_settings panel (session, [&] (const juce::String& key, const juce::String&) { heard.add (key); });
        host.addAndMakeVisible (panel);
        panel.buttonClicked (dynamic_cast<juce::Button*> (childNamed (panel, "X")));
        ASSERT_EQ (panel.getParentComponent(), nullptr);

        // The chooser can outlast the panel's time on screen, so a result that arrives after
        // closing still has to be applied. Row 1 is CLAP.
        panel.applyChosenFolder (1, chosen);
        EXPECT_EQ (heard, juce::StringArray ({ "CLAP_Path" }));
        EXPECT_EQ (readAttribute (file, "CLAP_Path"), chosen.getFullPathName());
    }

    // No file to write to: the row and the host still take the folder.
    {
        const auto missing = home.getChildFile ("no-such-folder/PluginManagerSettings.txt");
        juce::StringArray heard;
        auto session = sessionFor (missing);
        panel_settings panel (session, [&] (const juce::String&, const juce::String& path) { heard.add (path); });
        panel.applyChosenFolder (1, chosen);
        EXPECT_EQ (heard, juce::StringArray ({ chosen.getFullPathName() }));
        EXPECT_EQ (fieldTexts (panel)[1], chosen.getFullPathName());
        // The failed save must not leave a new file behind.
        EXPECT_FALSE (missing.exists());
    }

    // No callback: the row and the file still change.
    {
        const auto file = writeFile ("PluginManagerSettings.txt", sampleSettings);
        auto session = sessionFor (file);
        // Without a callback the panel has to skip the notification; calling an empty
        // std::function would throw.
        panel_settings panel (session, nullptr);
        panel.applyChosenFolder (0, chosen);
        EXPECT_EQ (fieldTexts (panel)[0], chosen.getFullPathName());
        EXPECT_EQ (readAttribute (file, "VST3_Path"), chosen.getFullPathName());
    }
}

TEST_F (PanelTest, SettingsChooserStartsAtTheFieldsFolderOnlyIfItExists)
{
    const auto existing = home.getChildFile ("existing");
    ASSERT_TRUE (existing.createDirectory());
    const auto plainFile = home.getChildFile ("a-file");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));

    // A missing folder, a path that names a plain file and an empty field give an empty File, so
    // the chooser gets no start folder from them.
    const std::vector<std::pair<juce::String, juce::File>> cases{
        { existing.getFullPathName(), existing },
        { home.getChildFile ("gone").getFullPathName(), juce::File() },
        { plainFile.getFullPathName(), juce::File() },
        { "", juce::File() },
    };

    // What the session's settings hold does not matter here, since the field text is passed in
    // directly.
    InstallerSession session (home);
    panel_settings panel (session, nullptr);

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (panel.chooserStartFolder (text), expected) << "field '" << text << "'";
}

TEST_F (PanelTest, SettingsPillsFollowTheButtonState)
{
    const auto file = writeFile ("PluginManagerSettings.txt", sampleSettings);
    auto session = sessionFor (file);
    panel_settings panel (session, nullptr);
    layOut (panel, 6.0f);
    auto* browse = dynamic_cast<juce::Button*> (childNamed (panel, "BROWSE1"));
    ASSERT_NE (browse, nullptr);

    // Inside the pill (480, 135, 96, 30), left of its centred label.
    const juce::Point<int> inPill (484, 150);

    const std::vector<std::pair<juce::Button::ButtonState, juce::Colour>> cases{
        { juce::Button::buttonNormal, over (colorLight2.withAlpha (0.5f), colorDark1) },
        { juce::Button::buttonOver, over (colorLight2.withAlpha (0.75f), colorDark1) },
        { juce::Button::buttonDown, colorHighlight1 },
    };

    for (const auto& [state, colour] : cases)
    {
        browse->setState (state);
        const auto image = paintToImage (panel);
        EXPECT_TRUE (sameColour (image.getPixelAt (inPill.x, inPill.y), colour)) << "state " << state;
        // A point in the pill of row 0, which starts at 96, so 96 + 15 = 111. It must stay idle
        // while row 1 changes.
        EXPECT_TRUE (sameColour (image.getPixelAt (484, 111), over (colorLight2.withAlpha (0.5f), colorDark1)));
    }
}

// The session stores a new install folder exactly as the settings panel's BROWSE does.
TEST_F (PanelTest, SettingsBrowseWritesTheSameBytesAsTheSession)
{
    // The &, < and > have to be escaped in XML. A difference in escaping between the two ways of
    // saving would show in the byte comparison.
    const auto chosen = home.getChildFile ("Plug-ins & more/LV2 <new>");
    InstallerSession session (home);
    // The copy below needs a settings file on disk, so its folder is made before the call that can
    // create the file.
    ASSERT_TRUE (session.settingsFolder.createDirectory());
    session.readOrCreateSettings();

    // The panel's BROWSE on a copy of the same file.
    const auto browsed = home.getChildFile ("browsed/PluginManagerSettings.txt");
    ASSERT_TRUE (browsed.getParentDirectory().createDirectory());
    // Copied before either side saves, so both start from the same bytes and a later difference
    // can come just from the way they write.
    ASSERT_TRUE (session.settingsFile().copyFileTo (browsed));
    auto browsedSession = sessionFor (browsed);
    panel_settings panel (browsedSession, nullptr);
    // The same constant serves as the panel's row number here and as the index into the session's
    // install folders below.
    panel.applyChosenFolder (LV2, chosen);

    // Writes to the session's own file; the panel wrote to the copy, so neither save covers up the
    // other.
    EXPECT_TRUE (session.setInstallFolder (LV2, chosen));
    EXPECT_EQ (session.settingsFile().loadFileAsString(), browsed.loadFileAsString());
    // The escaped form must be in the file, which rules out that both sides wrote the same
    // unescaped text.
    EXPECT_NE (browsed.loadFileAsString().indexOf ("LV2 &lt;new&gt;"), -1);
    EXPECT_EQ (session.installFolders[LV2], chosen);

    // Without a file to rewrite the folder holds for this session only, and nothing is created.
    InstallerSession elsewhere (home.getChildFile ("bare-home"));
    // False reports that nothing was saved, although the folder is taken over in memory, as the
    // next check shows.
    EXPECT_FALSE (elsewhere.setInstallFolder (VST3, chosen));
    EXPECT_EQ (elsewhere.installFolders[VST3], chosen);
    EXPECT_FALSE (home.getChildFile ("bare-home").exists());
}

// JUCE's Linux chooser makes its start folder the working folder; BROWSE must leave the process's own. A
// stand-in zenity (first on PATH) answers as a cancelled chooser.
TEST_F (PanelTest, SettingsBrowseLeavesTheWorkingFolderUnchanged)
{
    const auto bin = home.getChildFile ("bin");
    const auto zenity = writeFile ("bin/zenity", "#!/bin/sh\nexit 1\n");
    // Without the execute permission the shell's path search would pass over the script and could
    // find an installed zenity instead.
    ASSERT_TRUE (zenity.setExecutePermission (true));
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv. The old value is put back at the end, since PATH is shared by the whole test
    // process.
    const juce::String previousPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);

    const auto working = juce::File::getCurrentWorkingDirectory();
    // Has to exist: for a missing folder the panel passes on no start folder, and the chooser
    // would have nowhere to change to.
    const auto start = home.getChildFile ("shared-plugins");
    ASSERT_TRUE (start.createDirectory());
    const auto file = writeFile ("PluginManagerSettings.txt",
                                 "<Plugin_Manager_Settings VST3_Path=\"" + start.getFullPathName() + "\"/>");
    {
        auto session = sessionFor (file);
        panel_settings panel (session, nullptr);
        layOut (panel, 6.0f);
        // Opens the chooser for row 0, whose stored folder was written to the file above.
        panel.buttonClicked (dynamic_cast<juce::Button*> (childNamed (panel, "BROWSE0")));
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), working);
    }

    // Checked again after the panel and its session are destroyed, in case their clean-up changes
    // the working folder.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), working);

    ::setenv ("PATH", previousPath.toRawUTF8(), 1);
}
