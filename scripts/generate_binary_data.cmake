# Writes the embedded resource table for a list of files:
#   cmake -DOUT_DIR=dir -DFILES="a|b|c" -P generate_binary_data.cmake
# The bytes are pulled in by the assembler (.incbin), which costs next to nothing at compile time even for
# archives of many megabytes. Outputs are rewritten only when their text changes.

string (REPLACE "|" ";" files "${FILES}")
file (MAKE_DIRECTORY "${OUT_DIR}")

set (decls "")
set (asm "")
set (defs "")
set (names "")
set (originals "")
set (cases "")
set (index 0)

foreach (path IN LISTS files)
    get_filename_component (original "${path}" NAME)
    string (REGEX REPLACE "[. ]" "_" ident "${original}")
    string (REGEX REPLACE "[^A-Za-z0-9_]" "" ident "${ident}")
    file (SIZE "${path}" size)
    string (REPLACE "\\" "\\\\" asm_path "${path}")
    string (REPLACE "\"" "\\\"" asm_path "${asm_path}")

    string (APPEND decls "    extern const char*   ${ident};\n    const int            ${ident}Size = ${size};\n\n")
    string (APPEND asm "    \".balign 16\\n\"\n    \"vl_resource_${index}:\\n\"\n    \".incbin \\\"${asm_path}\\\"\\n\"\n    \".byte 0\\n\"\n")
    string (APPEND defs "extern \"C\" const char vl_resource_${index}[];\n")
    string (APPEND names "    \"${ident}\",\n")
    string (APPEND originals "    \"${original}\",\n")
    string (APPEND cases "        case hashOf (\"${ident}\"): numBytes = ${ident}Size; return ${ident};\n")
    string (APPEND pointers "const char* ${ident} = vl_resource_${index};\n")
    math (EXPR index "${index} + 1")
endforeach()

set (header "// Generated: the embedded files of the installer. Do not edit.
#pragma once

namespace BinaryData
{
${decls}    // Identifiers and original file names, in table order.
    extern const char* namedResourceList[];
    extern const char* originalFilenames[];
    const int namedResourceListSize = ${index};

    // The resource whose identifier has the same hash as the given text (null and 0 if none).
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

    // The original file name of the resource with exactly this identifier (null if none).
    const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);
}
")

set (source "// Generated: the embedded files of the installer. Do not edit.
#include \"BinaryData.h\"

#include <cstring>

// Each file is followed by a zero byte that its size does not count.
asm (\"    .section .rodata.vl_resources,\\\"a\\\",@progbits\\n\"
${asm}    \"    .previous\\n\");

${defs}
namespace BinaryData
{
${pointers}
const char* namedResourceList[] = {
${names}};

const char* originalFilenames[] = {
${originals}};

// Java-style string hash over signed bytes; the identifiers' hashes are distinct (a clash would not compile).
static constexpr unsigned int hashOf (const char* text)
{
    unsigned int hash = 0;

    if (text != nullptr)
        while (*text != 0)
            hash = 31u * hash + (unsigned int) (int) (signed char) *text++;

    return hash;
}

const char* getNamedResource (const char* resourceNameUTF8, int& numBytes)
{
    switch (hashOf (resourceNameUTF8))
    {
${cases}        default: break;
    }

    numBytes = 0;
    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    if (resourceNameUTF8 != nullptr)
        for (int i = 0; i < namedResourceListSize; ++i)
            if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)
                return originalFilenames[i];

    return nullptr;
}
}
")

foreach (pair "BinaryData.h|header" "BinaryData.cpp|source")
    string (REPLACE "|" ";" pair "${pair}")
    list (GET pair 0 name)
    list (GET pair 1 var)
    file (WRITE "${OUT_DIR}/${name}.tmp" "${${var}}")
    configure_file ("${OUT_DIR}/${name}.tmp" "${OUT_DIR}/${name}" COPYONLY)
    file (REMOVE "${OUT_DIR}/${name}.tmp")
endforeach()

file (TOUCH "${OUT_DIR}/BinaryData.stamp")
