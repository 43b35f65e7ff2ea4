// The command line's terminal escaping: what a terminal would act on is shown, everything else kept as it is.
#include "TerminalText.h"

#include <gtest/gtest.h>

TEST (TerminalText, ControlCharactersAreShownAndTheRestKept)
{
    const struct
    {
        // A backslash in the input is doubled, so a typed \n (shown as \\n) cannot be mistaken for
        // an escaped newline (shown as \n).
        const char* utf8;
        const char* shown;
    } cases[] = {
        { "/home/ada/.vst3", "/home/ada/.vst3" },
        { "/fake\nCLAP installed 9.9.9 /fake", "/fake\\nCLAP installed 9.9.9 /fake" },
        { "a\r\tb", "a\\r\\tb" },
        { "\x1b[2J\x1b]0;title\x07", "\\e[2J\\e]0;title\\x07" },
        { "\x01\x1f\x7f", "\\x01\\x1f\\x7f" },
        { "C1 \xc2\x80 \xc2\x9b \xc2\x9f, NBSP \xc2\xa0 kept", "C1 \\u0080 \\u009b \\u009f, NBSP \xc2\xa0 kept" },
        { "line \xe2\x80\xa8 paragraph \xe2\x80\xa9", "line \\u2028 paragraph \\u2029" },
        { "bidi \xe2\x80\xae txt.exe \xe2\x81\xa6", "bidi \\u202e txt.exe \\u2066" },
        { "f\xc3\xbcr \xe6\x97\xa5\xe6\x9c\xac ~ & < >", "f\xc3\xbcr \xe6\x97\xa5\xe6\x9c\xac ~ & < >" },
        { "a\\nb", "a\\\\nb" },
        { "surrogate \xed\xa0\x80", "surrogate \\ud800" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TerminalText::escaped (juce::String::fromUTF8 (c.utf8)).toStdString(), c.shown) << c.shown;
}
