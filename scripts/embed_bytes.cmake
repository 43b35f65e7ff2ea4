# Writes a file's bytes as a C++ array, for files made during the build (so that a compiler cache sees a change):
#   cmake -DIN=file -DOUT=source.cpp -DNAME=namespace -P embed_bytes.cmake
# defines NAME::data and NAME::size; the output is rewritten only when its text changes.
file (READ "${IN}" hex HEX)
string (LENGTH "${hex}" digits)
math (EXPR size "${digits} / 2")
string (REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string (REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")

file (WRITE "${OUT}.tmp" "// Generated from ${IN}. Do not edit.
#include <cstddef>

namespace ${NAME}
{
extern const unsigned char data[];
extern const std::size_t size;

const unsigned char data[] = {
    ${bytes}
};
const std::size_t size = ${size};
}
")
configure_file ("${OUT}.tmp" "${OUT}" COPYONLY)
file (REMOVE "${OUT}.tmp")
