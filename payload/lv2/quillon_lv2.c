/* Quillon LV2: a stereo gain in decibels, the working plug-in shipped in the LV2 payload.
   Gain changes are ramped linearly over one block so that automation does not click. */

#include "../common/quillon_gain.h"

#include <lv2/core/lv2.h>

#include <stdint.h>
#include <stdlib.h>

#define QUILLON_URI "https://www.veltrona.example/plugins/quillon"

enum
{
    PORT_GAIN = 0,
    PORT_IN_LEFT = 1,
    PORT_IN_RIGHT = 2,
    PORT_OUT_LEFT = 3,
    PORT_OUT_RIGHT = 4
};

typedef struct
{
    const float* gainDb;
    const float* in[2];
    float* out[2];
    float current; /* linear gain reached at the end of the last block */
    int started;   /* zero until the first block, which starts at its target without a ramp */
} Quillon;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor,
                               double rate,
                               const char* bundlePath,
                               const LV2_Feature* const* features)
{
    (void) descriptor;
    (void) rate;
    (void) bundlePath;
    (void) features;

    return (LV2_Handle) calloc (1, sizeof (Quillon));
}

static void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    Quillon* self = (Quillon*) instance;

    switch (port)
    {
        case PORT_GAIN:
            self->gainDb = (const float*) data;
            break;
        case PORT_IN_LEFT:
            self->in[0] = (const float*) data;
            break;
        case PORT_IN_RIGHT:
            self->in[1] = (const float*) data;
            break;
        case PORT_OUT_LEFT:
            self->out[0] = (float*) data;
            break;
        case PORT_OUT_RIGHT:
            self->out[1] = (float*) data;
            break;
        default:
            break;
    }
}

static void activate (LV2_Handle instance) { ((Quillon*) instance)->started = 0; }

static void run (LV2_Handle instance, uint32_t numSamples)
{
    Quillon* self = (Quillon*) instance;
    const float target = quillonGainFromDecibels (self->gainDb != NULL ? *self->gainDb : QUILLON_GAIN_DEFAULT_DB);

    if (! self->started)
    {
        self->current = target;
        self->started = 1;
    }

    const float start = self->current;
    const float step = numSamples > 0 ? (target - start) / (float) numSamples : 0.0f;

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* in = self->in[channel];
        float* out = self->out[channel];

        if (in == NULL || out == NULL)
            continue;

        /* Reads before writes, so in-place buffers are fine. */
        for (uint32_t i = 0; i < numSamples; ++i)
            out[i] = in[i] * (start + step * (float) (i + 1));
    }

    self->current = target;
}

static void cleanup (LV2_Handle instance) { free (instance); }

static const void* extensionData (const char* uri)
{
    (void) uri;
    return NULL;
}

static const LV2_Descriptor descriptor = { QUILLON_URI, instantiate, connectPort, activate,
                                           run,         NULL,        cleanup,     extensionData };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index) { return index == 0 ? &descriptor : NULL; }
