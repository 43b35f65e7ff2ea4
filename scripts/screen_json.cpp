// Writes screen.json: the main screen's and the panels' places in layout units, the palette, the format
// table and the product's fixed texts, as this build carries them, for the end-to-end harness and the
// payload checks: screen_json OUT.json
#include "Formats.h"
#include "InstallerSession.h"
#include "ProductConfig.h"
#include "ProjectInfo.h"
#include "ScreenLayout.h"
#include "Shared.h"
#include "MainComponent.h"

#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
// Turns text into a JSON string with its quotes and escapes. Keys and plain text values both go
// through here, since JsonObject::add puts a value in as it comes.
std::string quoted (const juce::String& text) { return juce::JSON::toString (juce::var (text)).toStdString(); }

// An object member per line, in the order added.
class JsonObject
{
public:
    // valueJson must already be JSON: a string from quoted, an array, or another object's text.
    // Nothing is merged, so adding a key twice would write it twice. Returning the object lets
    // calls be chained.
    JsonObject& add (const juce::String& key, const std::string& valueJson)
    {
        members.push_back (quoted (key) + ": " + valueJson);
        return *this;
    }

    // Writes a rectangle as the array [x, y, w, h], in layout units and not in pixels.
    JsonObject& add (const juce::String& key, const UnitRect& r)
    {
        std::ostringstream out;
        // Six significant digits print the float 0.1 as 0.1, without the tail of its binary value.
        out << std::setprecision (6) << "[" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "]";
        return add (key, out.str());
    }

    // indent is the depth of the closing brace, and members sit two spaces deeper; the opening
    // brace gets none because it follows its key. Nested text is stored finished and is not
    // indented again, so it must be made for its final depth: text ("  ") puts members at four
    // spaces and the brace at two.
    std::string text (const std::string& indent = "") const
    {
        std::string out = "{";

        for (size_t i = 0; i < members.size(); ++i)
            out += (i == 0 ? "\n" : ",\n") + indent + "  " + members[i];

        return out + "\n" + indent + "}";
    }

private:
    std::vector<std::string> members;
};
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: vl_screen_json OUT.json" << std::endl;
        return 2;
    }

    JsonObject palette;
    // The mask drops the alpha byte and the padding restores leading zeros: 0xFF00A0B1 becomes
    // 0xA0B1, then "a0b1", then "#00a0b1".
    for (const auto& colour : paletteTable)
        palette.add (colour.name,
                     quoted ("#" + juce::String::toHexString ((int) (colour.argb & 0xFFFFFF)).paddedLeft ('0', 6)));

    JsonObject main;
    const auto& extras = extraButtonTable();
    // Name and place are joined by index alone, so the table's order must be the one
    // ScreenLayout::extraButton counts in.
    for (size_t i = 0; i < extras.size(); ++i)
        main.add (extras[i].name, ScreenLayout::extraButton (i));

    main.add ("INSTALL", ScreenLayout::install).add ("SELECT_ALL", ScreenLayout::selectAll);
    for (size_t i = 0; i < std::size (formatTable); ++i)
        main.add (formatTable[i].name, ScreenLayout::formatRow (i));

    main.add ("HELP", ScreenLayout::help)
        .add ("RESULT", ScreenLayout::result)
        .add ("GRIP", ScreenLayout::grip)
        .add ("TOP_BAR", ScreenLayout::topBar)
        .add ("LOGO", ScreenLayout::logo);

    using namespace PanelLayout;
    // The mark is the close button shrunk on all four sides, so its width and height lose the
    // inset twice: a button 4 wide with an inset of 1 would leave a mark 2 wide.
    const auto inset = closeMarkInset;
    JsonObject panel;
    panel.add ("X", closeButton)
        .add ("CLOSE_MARK",
              UnitRect{ closeButton.x + inset,
                        closeButton.y + inset,
                        closeButton.w - 2 * inset,
                        closeButton.h - 2 * inset })
        .add ("CONTENT", content)
        .add ("DISCORD", discord)
        .add ("MAIL", mail);

    // Each format has one settings row, whose field and browse button share a top. Row 2 lies two
    // steps below the first, and its keys are FIELD2 and BROWSE2.
    for (size_t i = 0; i < std::size (formatTable); ++i)
    {
        const auto top = settingsFirstTop + (float) i * settingsRowStep;
        panel.add ("FIELD" + juce::String (i), UnitRect{ settingsFieldX, top, settingsFieldWidth, settingsRowHeight });
        panel.add ("BROWSE" + juce::String (i),
                   UnitRect{ settingsBrowseX, top, settingsBrowseWidth, settingsRowHeight });
    }

    // JsonObject makes no arrays, so this one is joined by hand, with its indentation fixed for a
    // member of the outermost object: rows at four spaces, the closing bracket at two.
    std::string formats = "[";
    for (size_t i = 0; i < std::size (formatTable); ++i)
    {
        const auto& f = formatTable[i];
        JsonObject row;
        row.add ("name", quoted (f.name))
            .add ("bundle_extension", quoted (f.bundleExtension))
            .add ("settings_key", quoted (f.settingsKey))
            .add ("default_folder", quoted (f.defaultFolder))
            .add ("archive_file", quoted (f.archiveFile))
            .add ("icon_file", quoted (f.iconFile));
        formats += (i == 0 ? "\n    " : ",\n    ") + row.text ("    ");
    }
    formats += "\n  ]";

    JsonObject product;
    product.add ("productName", quoted (ProductConfig::productName))
        .add ("productVersion", quoted (ProductConfig::productVersion))
        .add ("platformSuffix", quoted (ProductConfig::platformSuffix))
        .add ("websiteUrl", quoted (ProductConfig::websiteUrl))
        .add ("manualUrl", quoted (ProductConfig::manualUrl))
        .add ("chatInviteUrl", quoted (ProductConfig::chatInviteUrl))
        .add ("supportMailAddress", quoted (ProductConfig::supportMailAddress))
        .add ("copyrightNotice", quoted (ProductConfig::copyrightNotice))
        .add ("bundleName", quoted (ProductDescriptor::carried().name))
        .add ("windowTitle", quoted (ProjectInfo::displayName));

    // The parts become text here, so anything added to them after this point would not reach the
    // file.
    JsonObject facts;
    facts.add ("palette", palette.text ("  "))
        .add ("main", main.text ("  "))
        .add ("panel", panel.text ("  "))
        .add ("formats", formats)
        .add ("product", product.text ("  "));

    // A relative path is taken from the working directory; getChildFile keeps an absolute one as
    // it is.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! file.replaceWithText (facts.text() + "\n"))
    {
        std::cerr << "vl_screen_json: cannot write " << argv[1] << std::endl;
        return 1;
    }

    return 0;
}
