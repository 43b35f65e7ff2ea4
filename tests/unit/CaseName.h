// Names for the cases of a parameterised test, made from each case's `what`: "a read-only bundle" gives
// "a_readonly_bundle".
#pragma once

#include <juce_core/juce_core.h>

#include <string>

struct CaseName
{
    template <typename Info>
    std::string operator() (const Info& info) const
    {
        return juce::String (info.param.what)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyz ")
            .replace (" ", "_")
            .toStdString();
    }
};
