// Writes one archive entry into a file: stored bytes as they are, deflated bytes inflated by libdeflate in one
// call straight into the file's mapping. The archive is in memory and each entry's size is known, so no
// buffer of an entry's size is ever allocated.
#pragma once

#include "InstallError.h"
#include "ZipReader.h"

struct libdeflate_decompressor;

class EntryWriter final
{
public:
    EntryWriter() = default;
    ~EntryWriter();
    EntryWriter (const EntryWriter&) = delete;
    EntryWriter& operator= (const EntryWriter&) = delete;

    // fd: a new, empty file open for reading and writing. Fails with damagedArchive when the bytes do not
    // give the entry's size and checksum, or with the errno of a failed write.
    FormatResult write (int fd, const ZipReader::Entry& entry);

    // Starts writing a file's bytes to the disk without waiting for them, so that a later fsync waits for little.
    static void startWriteBack (int fd);

private:
    FormatResult inflateIntoMapping (int fd, const ZipReader::Entry& entry);

    libdeflate_decompressor* decompressor = nullptr;
};
