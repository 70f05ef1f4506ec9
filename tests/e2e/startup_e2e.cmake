# The shell module, loaded before the pet's first paint, links neither the network nor the
# signature library: the updater's module brings them at the first update command.
add_test(NAME shell_module_links_no_updater_library
  COMMAND sh -c "readelf -d \"$1\" | grep -q NEEDED && ! readelf -d \"$1\" | grep -E 'NEEDED.*(libcurl|libsodium)' && readelf -d \"$2\" | grep -q 'NEEDED.*libcurl'" sh
    $<TARGET_FILE:tovri_shell_gtk> $<TARGET_FILE:tovri_updater_module>)
