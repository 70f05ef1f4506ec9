# Test: reads the resources back out of tovri.exe and checks the version record, the icon group
# and the manifest.   cmake -DEXE=<tovri.exe> -DWINDRES=<windres> -DVERSION=<x.y.z> -P ...
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc OUTPUT_VARIABLE rc RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "windres could not read the resources of ${EXE}")
endif()

string(REGEX MATCHALL "\n[0-9]+ 3 /\\* RT_ICON \\*/" icons "${rc}")
list(LENGTH icons icon_count)
set(problems "")
if(NOT icon_count EQUAL 6)
  string(APPEND problems "expected 6 icon images, found ${icon_count}\n")
endif()
# "토브리" as windres writes it back.
set(product "L\"\\xd1a0\\xbe0c\\xb9ac\"")
foreach(expected
    "\n32512 14 /* RT_GROUP_ICON */"
    "\n1 24 /* RT_MANIFEST */"
    "VALUE \"CompanyName\", \"vandelcraftery\""
    "VALUE \"FileDescription\", ${product}"
    "VALUE \"ProductName\", ${product}"
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"ProductVersion\", \"${VERSION}\"")
  string(FIND "${rc}" "${expected}" at)
  if(at EQUAL -1)
    string(APPEND problems "missing: ${expected}\n")
  endif()
endforeach()
# Every image of the group is a PNG ("\x89PNG" read as a little-endian word).
string(REGEX MATCHALL "RT_ICON \\*/\nBEGIN\n  0x474e5089L" png_icons "${rc}")
list(LENGTH png_icons png_count)
if(NOT png_count EQUAL 6)
  string(APPEND problems "expected 6 PNG icon images, found ${png_count}\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
