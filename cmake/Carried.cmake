# The include root of the carried programs and of the core and os they link:
# a folder of the build that holds only core, os and programs, as links to
# src/core, src/os and programs/. `#include "ui/..."` or `"app/..."` finds
# nothing there, so a carried program that includes the user interface or
# the program's layers does not build. Everything else (the user interface,
# the program, tests, tools) adds src/ itself.
#   lumivert_carried_include(TARGET ROOT)  makes the INTERFACE target TARGET
function(lumivert_carried_include target root)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/carried-include)
  file(MAKE_DIRECTORY ${folder})
  foreach(pair core=src/core os=src/os programs=programs)
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 name)
    list(GET pair 1 path)
    file(CREATE_LINK ${root}/${path} ${folder}/${name} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${folder})
endfunction()
