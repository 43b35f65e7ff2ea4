/* Stand-in for the Quillon CLAP binary: exports clap_entry as an all-zero entry. Its CLAP version 0.0.0
   is not compatible with any host, and it has no init or factory, so hosts ignore it. */

#include <stdbool.h>
#include <stdint.h>

/* The layout of clap_plugin_entry: a version followed by three function pointers. */
typedef struct
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} VlClapVersion;

typedef struct
{
    VlClapVersion clapVersion;
    bool (*init) (const char* pluginPath);
    void (*deinit) (void);
    const void* (*getFactory) (const char* factoryId);
} VlClapEntry;

__attribute__ ((visibility ("default"))) const VlClapEntry clap_entry = { { 0, 0, 0 }, 0, 0, 0 };
