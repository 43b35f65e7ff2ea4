// The menu entry's text: how the executable's path is written into Exec and TryExec so that a desktop
// starts exactly that file, whatever its folder is called.
#include "MenuEntry.h"

#include <gtest/gtest.h>

namespace
{
struct ExecCase
{
    const char* what;
    const char* path;
    const char* exec; // as written in the file; empty: refused
};

// Quoting comes first, then the desktop entry's own escapes: each backslash of the quoted form doubles.
const ExecCase execCases[] = {
    { "a plain path stands as it is", "/opt/vl/vl_installer", "/opt/vl/vl_installer" },
    { "a space is quoted", "/home/a b/vl_installer", "\"/home/a b/vl_installer\"" },
    { "a percent sign is refused: GLib would look for the program before undoing %%", "/x/100%f/vl", "" },
    { "quote, dollar, backquote and backslash are escaped inside the quotes",
      "/x/$HOME \"q\" `c` \\b/vl",
      "\"/x/\\\\$HOME \\\\\"q\\\\\" \\\\`c\\\\` \\\\\\\\b/vl\"" },
    { "a reserved character without a space is quoted too", "/x/a&b/vl", "\"/x/a&b/vl\"" },
    { "non-ASCII letters need nothing", "/home/zoë/Müsik/vl", "/home/zoë/Müsik/vl" },
    { "a relative path is refused", "bin/vl_installer", "" },
    { "a newline is refused", "/x/a\nb/vl", "" },
    { "a tab is refused", "/x/a\tb/vl", "" },
};

TEST (MenuEntry, execNamesTheExecutableWhateverItsPath)
{
    for (const auto& c : execCases)
        EXPECT_EQ (MenuEntry::execValue (juce::String::fromUTF8 (c.path)), juce::String::fromUTF8 (c.exec)) << c.what;
}

TEST (MenuEntry, entryStartsTheExecutableAndNamesItsIcon)
{
    const auto lines = juce::StringArray::fromLines (MenuEntry::desktopEntryText ("/home/a b/vl\\x"));

    EXPECT_EQ (lines[0], "[Desktop Entry]");
    EXPECT_TRUE (lines.contains ("Name=Veltrona Plugin Manager"));
    EXPECT_TRUE (lines.contains ("Exec=\"/home/a b/vl\\\\\\\\x\""));
    EXPECT_TRUE (lines.contains ("TryExec=/home/a b/vl\\\\x"));
    EXPECT_TRUE (lines.contains ("Icon=example.veltrona.PluginManager"));
    // The window's class, so that the desktop ties the running window to this entry.
    EXPECT_TRUE (lines.contains ("StartupWMClass=vl_installer"));
}
} // namespace
