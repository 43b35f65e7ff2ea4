// Fuzz target: the swap record's reader on any bytes, as a start reads a dead staging area's record. A record
// it accepts must be exactly what writing that record gives, and name nothing but plain names.
#include "SwapRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text ((const char*) data, size);
    SwapRecord::Record record;

    if (! SwapRecord::parse (text, record))
        return 0;

    const auto plain = [] (const std::string& name)
    { return ! name.empty() && name != ".." && name.find ('/') == std::string::npos; };

    if (SwapRecord::format (record) != text || ! plain (record.bundle) || record.bundle == "."
        || (record.folder != "." && ! plain (record.folder)))
        __builtin_trap();

    return 0;
}
