// Text from outside (folder paths, versions, arguments) made safe to print on a terminal.
#pragma once

#include <juce_core/juce_core.h>

namespace TerminalText
{
// The text with every character a terminal would act on shown as an escape: \n, \r, \t, \e (ESC, so no
// escape sequence ever reaches the terminal), \xHH for the other C0 controls and DEL, \uHHHH for the C1
// controls, the line and paragraph separators, the bidirectional controls and what is no character at all
// (surrogates, values past U+10FFFF, as broken UTF-8 decodes); a backslash doubled, so that
// what is shown reads back one way only. Everything else is kept.
juce::String escaped (const juce::String& text);
} // namespace TerminalText
