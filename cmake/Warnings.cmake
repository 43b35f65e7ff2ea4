# Warnings for our own code only; JUCE's headers are included as system headers.
add_library (vl_warnings INTERFACE)
target_compile_options (vl_warnings INTERFACE -Wall -Wextra)
