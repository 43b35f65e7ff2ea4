# Read right after project() in the release build only (scripts/release.sh passes it as CMAKE_PROJECT_INCLUDE):
# FreeType, libpng, libjpeg and zlib (and FreeType's brotli) are linked from their static libraries, so that
# the executable needs nothing but glibc to start. pkg-config is asked for static linking and names those
# archives (scripts/pkg-config-static). The X libraries are loaded at run time, as ever.
set (PKG_CONFIG_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/../scripts/pkg-config-static"
     CACHE FILEPATH "pkg-config, asked for static linking" FORCE)
