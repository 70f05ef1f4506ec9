# A shared library that the pet mode loads with dlopen beside the executable, so that `tovri`
# itself links none of the desktop libraries. Built together with the executable.
function(tovri_runtime_module target output_name sources pkg_target)
  add_library(${target} MODULE ${sources})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_link_libraries(${target} PRIVATE ${pkg_target})
  # Only the libraries it calls: each one more is loaded and relocated before the first paint.
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
  add_dependencies(tovri ${target})
endfunction()
