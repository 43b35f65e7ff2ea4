// The end-user licence agreement shown by the licence panel.
#pragma once

#include <JuceHeader.h>

// The agreement's text, naming the maker and the product this installer carries.
juce::String licenceText();
