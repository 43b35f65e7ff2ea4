// Fuzz target: the zip reader on any bytes, as the install engine calls it; every entry it accepts is read
// through to its last byte, so that an entry reaching past the archive shows as an over-read.
#include "ZipReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<ZipReader::Entry> entries;

    if (ZipReader::readArchive (data, size, "Quillon.vst3", entries) != InstallError::none)
        return 0;

    uint8_t sum = 0;

    for (const auto& entry : entries)
        for (uint64_t i = 0; i < entry.compressedSize; ++i)
            sum ^= entry.data[i];

    // Keeps the reads from being optimised away.
    volatile auto sink = sum;
    (void) sink;
    return 0;
}
