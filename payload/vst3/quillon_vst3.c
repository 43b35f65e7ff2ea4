/* Stand-in for the Quillon VST3 module binary: it has the entry points a Linux host looks up, but
   GetPluginFactory returns no factory, so a host skips the module instead of loading a plug-in. */

#include <stdbool.h>
#include <stddef.h>

#define VL_EXPORT __attribute__ ((visibility ("default")))

VL_EXPORT bool ModuleEntry (void* sharedLibraryHandle)
{
    (void) sharedLibraryHandle;
    return true;
}

VL_EXPORT bool ModuleExit (void) { return true; }

VL_EXPORT void* GetPluginFactory (void) { return NULL; }
