// The note a run leaves in its staging area before a step that a kill could leave half done: which bundle in
// which install folder, and what the run was doing to it. A later run that finds the area dead reads it to
// put a whole bundle back in place.
#pragma once

#include "InstallError.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace SwapRecord
{
// The record's name inside a staging area, beside "new" and "old".
extern const char* const fileName;

enum class Stage
{
    replace,        // the old bundle leaves for "old", then "new" (complete and synced) comes in
    restore,        // the same, but "new" was never synced: after a kill the old one is put back
    replaceInPlace, // the old bundle is deleted where it is, then "new" (complete and synced) comes in
    removeInPlace   // an uninstall deletes the bundle where it is
};

struct Record
{
    std::string folder; // the install folder: "." for the place itself, else one name inside the place
    std::string bundle;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    Stage stage = Stage::replace;
};

// The record's bytes, and back; parse refuses anything but exactly what format writes.
std::string format (const Record& record);
bool parse (const std::string& text, Record& record);

// Writes the record into the open area, syncs it and then the area. Returns 0 or an errno value.
int write (int area, const Record& record);

// Removes the record of an open area once what it describes is done: an area that outlives its run (one
// that cannot be removed) must never lead a later start to act on it.
void clear (int area);

// Reads the record of an open area: 0, ENOENT when there is none, or EINVAL when it is not one of ours.
int read (int area, Record& record);

// Finishes, from the record in a dead staging area of place (if it holds one), what its run was doing, so
// that a whole bundle is in place: the old one put back, or the new one moved in. What it did goes to notes.
// Returns 0 when the area may now be removed (its record is then gone), or the errno that keeps it (its
// bundles may be needed).
int recover (int place, const std::string& placePath, int area, std::vector<CleanupNote>& notes);
} // namespace SwapRecord
