// Unpacking a checked archive into a staging area, relative to the area's open folder: nothing below it is
// ever reached through a path, so a link put there can only fail the step.
#pragma once

#include "EntryWriter.h"
#include "FileOps.h"
#include "InstallError.h"
#include "ZipReader.h"

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class Unpacker final
{
public:
    // The bundle becomes rootName inside area. When durable, each file starts on its way to the disk as
    // soon as it is written.
    Unpacker (int area, std::string rootName, bool durable);

    FormatResult unpack (const std::vector<ZipReader::Entry>& entries);

    // Waits until every file and folder, and every folder entry that names one, is on the disk: files in the
    // order they were written, then the folders, innermost first.
    int syncToDisk() const;

    // The mode a file of the archive is created with, before the umask: the archive's own where it records
    // one (else 0644), never writable by group or others, always readable and writable by its owner.
    static mode_t fileModeFor (const ZipReader::Entry& entry);

private:
    // The folder at a path below the bundle ("" is the bundle), made and opened on first use.
    int folder (const std::string& relativePath, int& fd);

    // The open folder holding a path below the bundle, and the path's last name.
    int locate (const std::string& relativePath, int& parent, std::string& name);

    FormatResult unpackFile (const ZipReader::Entry& entry);

    int area;
    std::string root;
    bool durable;
    EntryWriter writer;
    std::map<std::string, FileOps::Fd> folders;
    std::vector<std::pair<int, std::string>> files; // each written file: its folder and its name
};
