# Warnings and language settings for the project's own targets. Project code
# uses no exceptions and no RTTI-dependent features.
function(lumivert_project_target target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wundef -Wcast-qual
    -Wmissing-declarations -Wimplicit-fallthrough
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -Wnon-virtual-dtor -Woverloaded-virtual>)
  if(LUMIVERT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Tests and benchmarks: the same warnings, but exceptions stay on for the
# test frameworks.
function(lumivert_test_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(LUMIVERT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
