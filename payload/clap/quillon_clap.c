/* Quillon CLAP: a stereo gain with one parameter, "Gain" in dB. Gain changes take effect at the sample
   their event names, so one block with a change at offset 0 is processed entirely at the new gain. */

#include "../common/quillon_gain.h"
#include "clap_abi.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Multiplies audio by a gain and gives the host the C function tables through which it drives the
   plug-in. The host goes from clap_entry to the factory, createPlugin allocates the object, and
   getExtension hands out the port, parameter and state tables. Those tables and process meet in
   one value, gainDb: events and loaded states write it clamped, and process converts it to a
   linear factor for each stretch of samples between events. createPlugin must come first, because
   it fills in the plugin_data pointer that the later calls use to find the object, and destroy
   comes last. */
#define QUILLON_CLAP_ID "example.veltrona.quillon"
#define GAIN_PARAM_ID 0

/* The host's vl_clap_plugin lives inside this object, so both share one allocation and one
   lifetime. */
typedef struct
{
    vl_clap_plugin plugin;
    /* Writers store values from -60 to 12, and the atomic type keeps a reader from seeing half of
       a new double. */
    _Atomic double gainDb; /* set by process, by params flush and by loading a state, which may overlap */
} Quillon;

static Quillon* self (const vl_clap_plugin* plugin) { return (Quillon*) plugin->plugin_data; }

/* The NULL ends the list; the descriptor carries no count. */
static const char* const features[] = { "audio-effect", "utility", "stereo", NULL };

static const vl_clap_plugin_descriptor descriptor = {
    .clap_version = { 1, 0, 0 },
    .id = QUILLON_CLAP_ID,
    .name = QUILLON_NAME,
    .vendor = QUILLON_VENDOR,
    .url = QUILLON_URL,
    .manual_url = "",
    .support_url = "",
    .version = QUILLON_VERSION,
    .description = "Stereo gain",
    .features = features,
};

/* Applies one parameter event; events for other parameters or of other kinds are ignored. */
static void applyEvent (Quillon* quillon, const vl_clap_event_header* header)
{
    /* The type number has meaning only within its event space, so the space is tested too. The
       size test must come before the cast below, or a shorter event would be read past its end. */
    if (header->space_id != VL_CLAP_CORE_EVENT_SPACE_ID || header->type != VL_CLAP_EVENT_PARAM_VALUE
        || header->size < sizeof (vl_clap_event_param_value))
        return;

    const vl_clap_event_param_value* event = (const vl_clap_event_param_value*) header;

    /* Clamping happens before the store: 20 becomes 12, and NaN becomes -60. */
    if (event->param_id == GAIN_PARAM_ID)
        quillon->gainDb = quillonClampDecibels (event->value);
}

/* Covers start up to but not including end, so neighbouring calls neither skip nor repeat a
   sample. The caller must have checked that both ports have 32-bit buffers. */
static void scale (const vl_clap_process* process, uint32_t start, uint32_t end, float gain)
{
    const vl_clap_audio_buffer* in = process->audio_inputs;
    vl_clap_audio_buffer* out = process->audio_outputs;

    /* The output decides the channel count: with one input channel and two output channels, the
       second output is filled with zeros. */
    for (uint32_t channel = 0; channel < out->channel_count; ++channel)
    {
        float* target = out->data32[channel];
        const float* source = channel < in->channel_count ? in->data32[channel] : NULL;

        /* Reads before writes, so in-place buffers are fine; a missing input channel gives silence. */
        for (uint32_t i = start; i < end; ++i)
            target[i] = source != NULL ? source[i] * gain : 0.0f;
    }
}

/* Splits the block at the events. With 512 frames and changes at 0 and 100, nothing is scaled
   before the first change, samples 0 to 99 get the first gain, and 100 to 511 get the second. */
static vl_clap_process_status process (const vl_clap_plugin* plugin, const vl_clap_process* process)
{
    Quillon* quillon = self (plugin);
    const vl_clap_input_events* events = process->in_events;
    const uint32_t eventCount = events != NULL ? events->size (events) : 0;
    /* Without usable buffers the loop below still applies the events, so a gain change is not
       lost. */
    const int hasAudio = process->audio_inputs_count > 0 && process->audio_outputs_count > 0
                         && process->audio_outputs->data32 != NULL && process->audio_inputs->data32 != NULL;

    uint32_t done = 0;

    for (uint32_t e = 0; e < eventCount; ++e)
    {
        const vl_clap_event_header* header = events->get (events, e);
        /* A time past the block is cut to its end, which keeps scale inside the buffers. Such a
           change is first heard in the next block. */
        const uint32_t time = header->time < process->frames_count ? header->time : process->frames_count;

        /* Events at the same time, or earlier than done, cause no scaling. Samples already written
           must not be scaled again, since in-place buffers would then get the gain twice. */
        if (hasAudio && time > done)
        {
            scale (process, done, time, quillonGainFromDecibels (quillon->gainDb));
            done = time;
        }

        /* Has to follow the scaling above, or the new gain would reach samples before the event. */
        applyEvent (quillon, header);
    }

    if (hasAudio)
    {
        /* The rest of the block, or all of it when there were no events. */
        scale (process, done, process->frames_count, quillonGainFromDecibels (quillon->gainDb));
        /* Claims no constant channel, so the host reads every sample. */
        process->audio_outputs->constant_mask = 0;
    }

    return VL_CLAP_PROCESS_CONTINUE;
}

/* Audio ports: one stereo input and one stereo output, which may share buffers. */
static uint32_t portCount (const vl_clap_plugin* plugin, bool isInput)
{
    (void) plugin;
    (void) isInput;
    return 1;
}

static bool portInfo (const vl_clap_plugin* plugin, uint32_t index, bool isInput, vl_clap_audio_port_info* info)
{
    (void) plugin;

    if (index != 0)
        return false;

    memset (info, 0, sizeof (*info));
    info->id = 0;
    snprintf (info->name, sizeof (info->name), "%s", isInput ? "Input" : "Output");
    info->flags = VL_CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = VL_CLAP_PORT_STEREO;
    /* Pairs with port 0 of the other direction, which lets the host pass one buffer for both;
       scale allows for that. */
    info->in_place_pair = 0;
    return true;
}

static const vl_clap_plugin_audio_ports audioPorts = { portCount, portInfo };

/* Params: the gain, a plain value in dB. */
static uint32_t paramCount (const vl_clap_plugin* plugin)
{
    (void) plugin;
    return 1;
}

static bool paramInfo (const vl_clap_plugin* plugin, uint32_t index, vl_clap_param_info* info)
{
    (void) plugin;

    if (index != 0)
        return false;

    memset (info, 0, sizeof (*info));
    info->id = GAIN_PARAM_ID;
    info->flags = VL_CLAP_PARAM_IS_AUTOMATABLE;
    snprintf (info->name, sizeof (info->name), "Gain");
    /* These are the limits of quillonClampDecibels, so a value inside the announced range is
       stored unchanged. */
    info->min_value = QUILLON_GAIN_MIN_DB;
    info->max_value = QUILLON_GAIN_MAX_DB;
    info->default_value = QUILLON_GAIN_DEFAULT_DB;
    return true;
}

static bool paramValue (const vl_clap_plugin* plugin, vl_clap_id id, double* value)
{
    if (id != GAIN_PARAM_ID)
        return false;

    *value = self (plugin)->gainDb;
    return true;
}

static bool valueToText (const vl_clap_plugin* plugin, vl_clap_id id, double value, char* text, uint32_t capacity)
{
    (void) plugin;

    /* With no capacity there is no room even for the terminating zero. */
    if (id != GAIN_PARAM_ID || capacity == 0)
        return false;

    snprintf (text, capacity, "%.1f dB", quillonClampDecibels (value));
    return true;
}

static bool textToValue (const vl_clap_plugin* plugin, vl_clap_id id, const char* text, double* value)
{
    (void) plugin;

    if (id != GAIN_PARAM_ID)
        return false;

    char* end = NULL;
    /* strtod stops at the first character that is not part of the number, so "-6.0 dB" gives -6
       and text from valueToText can be read back. */
    const double parsed = strtod (text, &end);

    if (end == text)
        return false;

    *value = quillonClampDecibels (parsed);
    return true;
}

/* Applies changes without audio. Event times are not used, so the last gain event in the list
   wins. */
static void flush (const vl_clap_plugin* plugin, const vl_clap_input_events* in, const vl_clap_output_events* out)
{
    (void) out;
    const uint32_t count = in != NULL ? in->size (in) : 0;

    for (uint32_t e = 0; e < count; ++e)
        applyEvent (self (plugin), in->get (in, e));
}

static const vl_clap_plugin_params params = { paramCount, paramInfo, paramValue, valueToText, textToValue, flush };

/* State: the gain in dB as eight bytes. */
static bool saveState (const vl_clap_plugin* plugin, const vl_clap_ostream* stream)
{
    /* A single load: the bytes below all belong to one value even if the gain changes while they
       are written. */
    const double value = self (plugin)->gainDb;
    const unsigned char* bytes = (const unsigned char*) &value;
    uint64_t written = 0;

    /* The stream may take fewer bytes than offered, for example 5 and then 3. */
    while (written < sizeof (value))
    {
        const int64_t n = stream->write (stream, bytes + written, sizeof (value) - written);

        /* Zero counts as failure too, otherwise a stream that accepts nothing would keep the loop
           running. */
        if (n <= 0)
            return false;

        written += (uint64_t) n;
    }

    return true;
}

static bool loadState (const vl_clap_plugin* plugin, const vl_clap_istream* stream)
{
    double value = 0.0;
    unsigned char* bytes = (unsigned char*) &value;
    uint64_t read = 0;

    while (read < sizeof (value))
    {
        const int64_t n = stream->read (stream, bytes + read, sizeof (value) - read);

        /* A stream that ends before eight bytes fails here, and the current gain stays as it was. */
        if (n <= 0)
            return false;

        read += (uint64_t) n;
    }

    self (plugin)->gainDb = quillonClampDecibels (value);
    return true;
}

static const vl_clap_plugin_state state = { saveState, loadState };

/* The plug-in object. */
static bool init (const vl_clap_plugin* plugin)
{
    self (plugin)->gainDb = QUILLON_GAIN_DEFAULT_DB;
    return true;
}

static void destroy (const vl_clap_plugin* plugin) { free (self (plugin)); }

static bool activate (const vl_clap_plugin* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    (void) plugin;
    (void) minFrames;
    (void) maxFrames;
    /* False for zero, negative and NaN. The rate is not kept, because a gain does not depend on
       it. */
    return sampleRate > 0.0;
}

static void deactivate (const vl_clap_plugin* plugin) { (void) plugin; }

static bool startProcessing (const vl_clap_plugin* plugin)
{
    (void) plugin;
    return true;
}

static void stopProcessing (const vl_clap_plugin* plugin) { (void) plugin; }

/* Each output sample depends only on its own input, so there is no signal history to clear. */
static void reset (const vl_clap_plugin* plugin) { (void) plugin; }

/* Returns pointers to static tables, which outlive every plug-in object. */
static const void* getExtension (const vl_clap_plugin* plugin, const char* id)
{
    (void) plugin;

    if (strcmp (id, VL_CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPorts;
    if (strcmp (id, VL_CLAP_EXT_PARAMS) == 0)
        return &params;
    if (strcmp (id, VL_CLAP_EXT_STATE) == 0)
        return &state;

    return NULL;
}

static void onMainThread (const vl_clap_plugin* plugin) { (void) plugin; }

/* The factory: one plug-in. */
static uint32_t pluginCount (const vl_clap_plugin_factory* factory)
{
    (void) factory;
    return 1;
}

static const vl_clap_plugin_descriptor* pluginDescriptor (const vl_clap_plugin_factory* factory, uint32_t index)
{
    (void) factory;
    return index == 0 ? &descriptor : NULL;
}

static const vl_clap_plugin*
    createPlugin (const vl_clap_plugin_factory* factory, const vl_clap_host* host, const char* pluginId)
{
    (void) factory;

    if (host == NULL || pluginId == NULL || strcmp (pluginId, QUILLON_CLAP_ID) != 0)
        return NULL;

    Quillon* quillon = (Quillon*) calloc (1, sizeof (Quillon));

    if (quillon == NULL)
        return NULL;

    /* Filled by position, so the order must follow the struct. The second entry is the plugin_data
       that self reads. */
    const vl_clap_plugin plugin = { &descriptor,     quillon,        init,  destroy, activate,     deactivate,
                                    startProcessing, stopProcessing, reset, process, getExtension, onMainThread };
    quillon->plugin = plugin;
    quillon->gainDb = QUILLON_GAIN_DEFAULT_DB;
    return &quillon->plugin;
}

static const vl_clap_plugin_factory factory = { pluginCount, pluginDescriptor, createPlugin };

static bool entryInit (const char* pluginPath)
{
    (void) pluginPath;
    return true;
}

static void entryDeinit (void) {}

static const void* entryFactory (const char* factoryId)
{
    return strcmp (factoryId, VL_CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : NULL;
}

/* The host looks this symbol up by name, so it must stay visible even in a build that hides
   symbols by default. */
__attribute__ ((visibility ("default")))
const vl_clap_plugin_entry clap_entry = { { 1, 0, 0 }, entryInit, entryDeinit, entryFactory };
