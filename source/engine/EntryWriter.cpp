// Stored entries are written as they are; deflated ones are inflated in one call into the output's mapping.
#include "EntryWriter.h"

#include "FileOps.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace
{
constexpr size_t hugePageSize = 2 << 20;
} // namespace

EntryWriter::~EntryWriter()
{
    if (decompressor != nullptr)
        libdeflate_free_decompressor (decompressor);
}

FormatResult EntryWriter::write (int fd, const ZipReader::Entry& entry)
{
    if (entry.method == 8)
        return inflateIntoMapping (fd, entry);

    if (entry.method != 0 || entry.compressedSize != entry.size
        || libdeflate_crc32 (0, entry.data, (size_t) entry.size) != entry.crc)
        return failedWith (InstallError::damagedArchive);

    const auto error = FileOps::writeAll (fd, entry.data, (size_t) entry.size);
    return error == 0 ? succeeded() : failedWithErrno (error);
}

FormatResult EntryWriter::inflateIntoMapping (int fd, const ZipReader::Entry& entry)
{
    if (decompressor == nullptr && (decompressor = libdeflate_alloc_decompressor()) == nullptr)
        return failedWith (InstallError::outOfMemory, ENOMEM);

    const auto size = (size_t) entry.size;
    uint8_t none = 0;
    void* output = &none;
    void* reservation = nullptr;
    size_t reserved = 0;

    if (size > 0)
    {
        // The blocks are reserved first: a store into a mapping that finds the disk full would kill the process.
        int error;

        do
            error = posix_fallocate (fd, 0, (off_t) size);
        while (error == EINTR);

        if (error != 0)
            return failedWithErrno (error);

        // The mapping starts on a huge-page boundary, so that where the file system offers large pages a few
        // faults map the whole output instead of one per 4 KB page.
        reserved = size + hugePageSize;
        reservation = mmap (nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);

        if (reservation == MAP_FAILED)
            return failedWithErrno (errno);

        auto* aligned = (void*) (((uintptr_t) reservation + hugePageSize - 1) & ~(uintptr_t) (hugePageSize - 1));
        output = mmap (aligned, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);

        if (output == MAP_FAILED)
        {
            const auto mapError = errno;
            munmap (reservation, reserved);
            return failedWithErrno (mapError);
        }

        madvise (output, size, MADV_HUGEPAGE);

        // Every page writable in one call, instead of one fault per page during the inflate.
        madvise (output, size, MADV_POPULATE_WRITE);
    }

    size_t produced = 0;
    const auto status = libdeflate_deflate_decompress (decompressor,
                                                       entry.data,
                                                       (size_t) entry.compressedSize,
                                                       output,
                                                       size,
                                                       &produced);
    const auto intact =
        status == LIBDEFLATE_SUCCESS && produced == size && libdeflate_crc32 (0, output, size) == entry.crc;

    if (reservation != nullptr)
        munmap (reservation, reserved);

    return intact ? succeeded() : failedWith (InstallError::damagedArchive);
}

void EntryWriter::startWriteBack (int fd) { sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE); }
