// The settings file's XML reader: expat's events built into juce::XmlElement nodes.
#include "SettingsXml.h"

#include <expat.h>

#include <climits>
#include <string>
#include <vector>

namespace SettingsXml
{
namespace
{
    struct Builder
    {
        XML_Parser parser = nullptr;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<juce::XmlElement*> open; // the innermost last
        std::string text;                    // character data not yet added to the innermost element
        int nodes = 0;

        void stop() { XML_StopParser (parser, XML_FALSE); }

        bool count (int more)
        {
            nodes += more;
            return nodes <= mostNodes;
        }

        // Adds the pending text to the innermost element, unless it is all white space.
        bool flushText()
        {
            const auto onlySpace = text.find_first_not_of (" \t\r\n") == std::string::npos;

            if (! onlySpace && ! open.empty())
            {
                if (! count (1))
                    return false;

                open.back()->addChildElement (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), (int) text.size())));
            }

            text.clear();
            return true;
        }
    };

    void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& b = *static_cast<Builder*> (userData);

        if (! b.flushText() || (int) b.open.size() >= deepestNesting || ! b.count (1))
            return b.stop();

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        // Expat has refused repeated names already, so each attribute is new.
        for (auto* a = attributes; *a != nullptr; a += 2)
        {
            if (! b.count (1))
                return b.stop();

            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));
        }

        auto* added = element.get();

        if (b.open.empty())
            b.root = std::move (element);
        else
            b.open.back()->addChildElement (element.release());

        b.open.push_back (added);
    }

    void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& b = *static_cast<Builder*> (userData);

        if (! b.flushText())
            return b.stop();

        b.open.pop_back();
    }

    void XMLCALL characters (void* userData, const XML_Char* s, int length)
    {
        auto& b = *static_cast<Builder*> (userData);

        if (! b.open.empty())
            b.text.append (s, (size_t) length);
    }

    // The file never has a document type; refusing it refuses every entity declaration, internal or external.
    void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Builder*> (userData)->stop();
    }
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size)
{
    if (size > (size_t) INT_MAX)
        return {};

    Builder builder;
    builder.parser = XML_ParserCreate (nullptr);

    if (builder.parser == nullptr)
        return {};

    XML_SetUserData (builder.parser, &builder);
    XML_SetElementHandler (builder.parser, startElement, endElement);
    XML_SetCharacterDataHandler (builder.parser, characters);
    XML_SetStartDoctypeDeclHandler (builder.parser, startDoctype);
    XML_SetParamEntityParsing (builder.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse (builder.parser, static_cast<const char*> (data), (int) size, XML_TRUE);
    XML_ParserFree (builder.parser);

    if (status != XML_STATUS_OK)
        return {};

    return std::move (builder.root);
}
} // namespace SettingsXml
