# Debian's hardening flags in Release builds, for every target from here on (JUCE included): stack
# protectors, checked string and memory calls, and full RELRO with every symbol bound at start.
add_compile_options ("$<$<CONFIG:Release>:-fstack-protector-strong>")
add_compile_definitions ("$<$<CONFIG:Release>:_FORTIFY_SOURCE=2>")
add_link_options ("$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
