// Fuzz target: the settings file's XML reader on any bytes up to the size a read accepts, then the tree it
// gives written out again, as a rewrite of one key does.
#include "SettingsXml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;

    if (auto root = SettingsXml::parse (data, size))
    {
        root->setAttribute ("VST3_Path", "/fuzz");
        volatile auto length = root->toString().length();
        (void) length;
    }

    return 0;
}
