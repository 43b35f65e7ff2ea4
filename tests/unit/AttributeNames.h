// The attribute names of an XML file's root, in the order the file holds them.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

inline std::vector<std::string> attributeNames (const juce::File& file)
{
    std::vector<std::string> names;

    if (auto root = juce::parseXML (file))
        for (int i = 0; i < root->getNumAttributes(); ++i)
            names.push_back (root->getAttributeName (i).toStdString());

    return names;
}
