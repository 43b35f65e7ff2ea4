# Writes the time the payload's archive entries carry, in seconds since 1970, to OUT (only when it changes):
#   cmake -DSOURCE_DIR=checkout -DOUT=file -P payload_epoch.cmake
# The commit time of the last commit that changed payload/, so that every release that changes the plug-ins
# carries newer dates; without git, SOURCE_DATE_EPOCH, or else a fixed date (2026-11-20 12:00 UTC).
set (epoch "")
find_program (GIT git)

if (GIT)
    execute_process (
        COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct -- payload
        OUTPUT_VARIABLE epoch
        ERROR_QUIET
        RESULT_VARIABLE result
        OUTPUT_STRIP_TRAILING_WHITESPACE)

    if (NOT result EQUAL 0)
        set (epoch "")
    endif()
endif()

if (NOT epoch MATCHES "^[0-9]+$")
    set (epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()

if (NOT epoch MATCHES "^[0-9]+$")
    set (epoch 1795176000)
endif()

file (WRITE "${OUT}.tmp" "${epoch}\n")
configure_file ("${OUT}.tmp" "${OUT}" COPYONLY)
file (REMOVE "${OUT}.tmp")
