/* Quillon's name, vendor and version, and its one parameter, shared by its three formats: a gain in decibels
   from -60 to +12, default 0. */

#ifndef QUILLON_GAIN_H
#define QUILLON_GAIN_H

#include "quillon_version.h" /* QUILLON_VERSION, written by the build from payload/VERSION */

#include <math.h>

#define QUILLON_NAME "Quillon"
#define QUILLON_VENDOR "Veltrona, Inc."
#define QUILLON_URL "https://www.veltrona.example"

#define QUILLON_GAIN_MIN_DB (-60.0)
#define QUILLON_GAIN_MAX_DB 12.0
#define QUILLON_GAIN_DEFAULT_DB 0.0

/* A host may send anything, NaN included: clamp before converting. */
static inline double quillonClampDecibels (double db)
{
    if (! (db >= QUILLON_GAIN_MIN_DB))
        return QUILLON_GAIN_MIN_DB;

    return db > QUILLON_GAIN_MAX_DB ? QUILLON_GAIN_MAX_DB : db;
}

static inline float quillonGainFromDecibels (double db) { return (float) pow (10.0, quillonClampDecibels (db) / 20.0); }

#endif
