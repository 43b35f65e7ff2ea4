// Parsing the settings file's bytes into an element tree, with expat: any input gives an answer in time
// proportional to its size, and nothing outside the bytes is ever read.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace SettingsXml
{
// Elements nested deeper than this make a document unreadable (the tree is freed and written recursively).
constexpr int deepestNesting = 1000;

// Elements, attributes and texts beyond this make a document unreadable: adding one walks its siblings.
constexpr int mostNodes = 2000;

// The document's root element, or none when the bytes are not well-formed XML, hold a document type
// declaration (and with it any entity), or pass the limits above. Whitespace-only texts, comments and
// processing instructions are dropped.
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size);
} // namespace SettingsXml
