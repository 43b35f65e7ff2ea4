/* The part of the CLAP 1.x plug-in ABI that Quillon and our test host use, declared from the published
   format documentation: the entry point, the plug-in factory, the plug-in and host objects, processing
   and events, and the audio-ports, params and state extensions. Layouts follow the C ABI exactly; only
   the names we use are declared. */

#ifndef VL_CLAP_ABI_H
#define VL_CLAP_ABI_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
/* Declares the tables of function pointers and the plain structs through which a host and a
   plug-in talk. The host finds the exported entry, initialises it, asks it for the factory and has
   the factory create a plug-in object; it then drives that object and asks it by string id for the
   extension tables. Blocks of audio and events travel through the process struct. Both sides are
   compiled separately, so field order, types and array sizes are the contract: changing one breaks
   binaries already built. C linkage keeps C++ callers and C code in agreement. */
extern "C"
{
#endif

/* These two sizes are array lengths inside structs below, so changing one moves the fields after
   it. They include the terminating zero. */
#define VL_CLAP_NAME_SIZE 256
#define VL_CLAP_PATH_SIZE 1024
/* Means "no id", for example for a port without an in-place partner, so it cannot serve as a real
   id. */
#define VL_CLAP_INVALID_ID UINT32_MAX

/* Ids are matched by their text, not by address, as host and plug-in each hold their own copy of
   the string. */
#define VL_CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"
#define VL_CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
#define VL_CLAP_EXT_PARAMS "clap.params"
#define VL_CLAP_EXT_STATE "clap.state"
#define VL_CLAP_PORT_STEREO "stereo"

    typedef uint32_t vl_clap_id;

    typedef struct vl_clap_version
    {
        uint32_t major;
        uint32_t minor;
        uint32_t revision;
    } vl_clap_version;

    typedef struct vl_clap_plugin_descriptor
    {
        vl_clap_version clap_version;
        /* The key by which create_plugin selects a plug-in, so it has to stay the same between
           releases. */
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manual_url;
        const char* support_url;
        const char* version;
        const char* description;
        const char* const* features; /* ends with NULL */
    } vl_clap_plugin_descriptor;

    typedef struct vl_clap_host
    {
        vl_clap_version clap_version;
        /* Belongs to the host. The plug-in leaves it alone and just passes the host pointer back
           with each call. */
        void* host_data;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        /* The result is untyped: the caller casts it to the struct that belongs to the id, after
           checking for NULL, which means unsupported. */
        const void* (*get_extension) (const struct vl_clap_host* host, const char* extension_id);
        void (*request_restart) (const struct vl_clap_host* host);
        void (*request_process) (const struct vl_clap_host* host);
        /* Asks for a later call of the plug-in's on_main_thread, which lets work leave the audio
           thread. */
        void (*request_callback) (const struct vl_clap_host* host);
    } vl_clap_host;

/* Events: a header, then the event's own fields. */
#define VL_CLAP_CORE_EVENT_SPACE_ID 0
/* The number has this meaning only in the core event space, so check space_id as well as type
   before casting. */
#define VL_CLAP_EVENT_PARAM_VALUE 5

    /* Stands first in each event, which is what lets a header pointer be cast to the full event
       once its type is known. */
    typedef struct vl_clap_event_header
    {
        uint32_t size; /* of the whole event, header included */
        /* In a block of 128 frames, time 32 means the event takes effect from the 33rd sample. */
        uint32_t time; /* sample offset in the block */
        uint16_t space_id;
        uint16_t type;
        uint32_t flags;
    } vl_clap_event_header;

    typedef struct vl_clap_event_param_value
    {
        vl_clap_event_header header;
        vl_clap_id param_id;
        /* The pointer the plug-in gave in its parameter info, handed back to save a lookup. It may
           be NULL; param_id then has to be used. */
        void* cookie;
        /* This and the next three fields narrow the change to certain notes; -1 matches any. */
        int32_t note_id;
        int16_t port_index;
        int16_t channel;
        int16_t key;
        /* On a usual 64-bit ABI this sits at byte 48: the 16-byte header, the id padded to 24, the
           cookie up to 32, then 10 bytes of note fields and 6 of padding. */
        double value;
    } vl_clap_event_param_value;

    typedef struct vl_clap_input_events
    {
        void* ctx;
        uint32_t (*size) (const struct vl_clap_input_events* list);
        /* Valid indices run from 0 to size - 1, in order of event time. The events belong to the
           host. */
        const vl_clap_event_header* (*get) (const struct vl_clap_input_events* list, uint32_t index);
    } vl_clap_input_events;

    typedef struct vl_clap_output_events
    {
        void* ctx;
        /* Returns false when the event was not taken, for instance because the list is full. */
        bool (*try_push) (const struct vl_clap_output_events* list, const vl_clap_event_header* event);
    } vl_clap_output_events;

    typedef struct vl_clap_audio_buffer
    {
        /* Indexed by channel, then by frame. A buffer carries its samples here or in data64, so
           check which pointer is set. */
        float** data32;
        double** data64;
        uint32_t channel_count;
        uint32_t latency;
        /* One bit per channel, lowest first: a mask of 2 says that channel 1 holds a single value
           throughout the block. */
        uint64_t constant_mask;
    } vl_clap_audio_buffer;

    typedef int32_t vl_clap_process_status;
#define VL_CLAP_PROCESS_ERROR 0
#define VL_CLAP_PROCESS_CONTINUE 1

    typedef struct vl_clap_process
    {
        int64_t steady_time;
        /* At most the maximum given to activate, so buffers sized there are large enough. */
        uint32_t frames_count;
        const void* transport; /* a transport event, or NULL */
        const vl_clap_audio_buffer* audio_inputs;
        /* Not const, unlike the inputs, because the plug-in also sets the constant mask of its
           outputs. */
        vl_clap_audio_buffer* audio_outputs;
        uint32_t audio_inputs_count;
        uint32_t audio_outputs_count;
        const vl_clap_input_events* in_events;
        const vl_clap_output_events* out_events;
    } vl_clap_process;

    /* The call order is init, activate, start_processing, any number of process calls,
       stop_processing, deactivate, destroy. The host may activate again, with another sample rate,
       after deactivate. */
    typedef struct vl_clap_plugin
    {
        const vl_clap_plugin_descriptor* desc;
        void* plugin_data;
        bool (*init) (const struct vl_clap_plugin* plugin);
        void (*destroy) (const struct vl_clap_plugin* plugin);
        bool (*activate) (const struct vl_clap_plugin* plugin,
                          double sample_rate,
                          uint32_t min_frames_count,
                          uint32_t max_frames_count);
        void (*deactivate) (const struct vl_clap_plugin* plugin);
        bool (*start_processing) (const struct vl_clap_plugin* plugin);
        void (*stop_processing) (const struct vl_clap_plugin* plugin);
        void (*reset) (const struct vl_clap_plugin* plugin);
        vl_clap_process_status (*process) (const struct vl_clap_plugin* plugin, const vl_clap_process* process);
        const void* (*get_extension) (const struct vl_clap_plugin* plugin, const char* id);
        void (*on_main_thread) (const struct vl_clap_plugin* plugin);
    } vl_clap_plugin;

    typedef struct vl_clap_plugin_factory
    {
        uint32_t (*get_plugin_count) (const struct vl_clap_plugin_factory* factory);
        const vl_clap_plugin_descriptor* (*get_plugin_descriptor) (const struct vl_clap_plugin_factory* factory,
                                                                   uint32_t index);
        /* The returned object is not ready yet: the host must call its init before anything else.
           NULL means creation failed. */
        const vl_clap_plugin* (*create_plugin) (const struct vl_clap_plugin_factory* factory,
                                                const vl_clap_host* host,
                                                const char* plugin_id);
    } vl_clap_plugin_factory;

    /* The symbol a CLAP binary exports, named clap_entry. */
    typedef struct vl_clap_plugin_entry
    {
        vl_clap_version clap_version;
        /* Called before get_factory. After a false result the host must not go on using the entry. */
        bool (*init) (const char* plugin_path);
        void (*deinit) (void);
        const void* (*get_factory) (const char* factory_id);
    } vl_clap_plugin_entry;

/* Audio ports extension. */
#define VL_CLAP_AUDIO_PORT_IS_MAIN (1u << 0)

    typedef struct vl_clap_audio_port_info
    {
        vl_clap_id id;
        char name[VL_CLAP_NAME_SIZE];
        uint32_t flags;
        uint32_t channel_count;
        const char* port_type;
        /* The id of the port on the other side that may share its buffer with this one, so a
           plug-in that names one must cope with input and output being the same memory. */
        vl_clap_id in_place_pair;
    } vl_clap_audio_port_info;

    typedef struct vl_clap_plugin_audio_ports
    {
        uint32_t (*count) (const vl_clap_plugin* plugin, bool is_input);
        bool (*get) (const vl_clap_plugin* plugin, uint32_t index, bool is_input, vl_clap_audio_port_info* info);
    } vl_clap_plugin_audio_ports;

/* Params extension: values are plain (not normalised). */
#define VL_CLAP_PARAM_IS_AUTOMATABLE (1u << 5)

    typedef struct vl_clap_param_info
    {
        vl_clap_id id;
        uint32_t flags;
        void* cookie;
        char name[VL_CLAP_NAME_SIZE];
        char module[VL_CLAP_PATH_SIZE];
        double min_value;
        double max_value;
        double default_value;
    } vl_clap_param_info;

    typedef struct vl_clap_plugin_params
    {
        uint32_t (*count) (const vl_clap_plugin* plugin);
        /* Takes a position from 0 to count - 1, whereas the calls below take the id reported here.
           Positions may change between versions; ids must not, as saved automation refers to them. */
        bool (*get_info) (const vl_clap_plugin* plugin, uint32_t param_index, vl_clap_param_info* param_info);
        bool (*get_value) (const vl_clap_plugin* plugin, vl_clap_id param_id, double* out_value);
        /* Writes at most the given capacity, terminating zero included. */
        bool (*value_to_text) (const vl_clap_plugin* plugin,
                               vl_clap_id param_id,
                               double value,
                               char* out_buffer,
                               uint32_t out_buffer_capacity);
        bool (*text_to_value) (const vl_clap_plugin* plugin, vl_clap_id param_id, const char* text, double* out_value);
        /* Delivers parameter changes while no process call is there to carry them; the two must
           not run at the same time. */
        void (*flush) (const vl_clap_plugin* plugin, const vl_clap_input_events* in, const vl_clap_output_events* out);
    } vl_clap_plugin_params;

    /* State extension: the streams return the bytes moved, 0 at the end, or a negative number on error. */
    typedef struct vl_clap_ostream
    {
        void* ctx;
        /* May take fewer bytes than offered, so the caller loops: if 60 of 100 are taken, it calls
           again with the remaining 40. */
        int64_t (*write) (const struct vl_clap_ostream* stream, const void* buffer, uint64_t size);
    } vl_clap_ostream;

    typedef struct vl_clap_istream
    {
        void* ctx;
        int64_t (*read) (const struct vl_clap_istream* stream, void* buffer, uint64_t size);
    } vl_clap_istream;

    typedef struct vl_clap_plugin_state
    {
        bool (*save) (const vl_clap_plugin* plugin, const vl_clap_ostream* stream);
        /* Must read until the stream returns 0, as one read can deliver just part of the saved
           state. */
        bool (*load) (const vl_clap_plugin* plugin, const vl_clap_istream* stream);
    } vl_clap_plugin_state;

#ifdef __cplusplus
}
#endif

#endif
