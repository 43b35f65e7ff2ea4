// Writes the application icon as a PNG for the release: render_icon OUT.png SIDE
#include "AppIcon.h"

#include <iostream>

// The exit code tells the caller what went wrong: 2 for bad arguments, 1 for an icon that could
// not be written.
int main (int argc, char* argv[])
{
    // A wrong argument count gives 0, and so does text without a leading number, so one check
    // covers both.
    const auto side = argc == 3 ? juce::String (argv[2]).getIntValue() : 0;

    if (side <= 0)
    {
        std::cerr << "usage: vl_render_icon OUT.png SIDE" << std::endl;
        return 2;
    }

    const auto icon = renderApplicationIcon (side);
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // FileOutputStream starts at the end of an existing file, so an old PNG left here would keep
    // its bytes in front of the new ones.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! icon.isValid() || ! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (icon, stream))
    {
        std::cerr << "vl_render_icon: cannot write " << argv[1] << std::endl;
        return 1;
    }

    return 0;
}
