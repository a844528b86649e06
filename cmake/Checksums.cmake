# The hash of the CHECKSUMS entry in a core library: xxHash's XXH3 (Debian's
# libxxhash-dev), header-only, so that the programs an installer carries need
# nothing on the machine they run on. Its one header is copied into a folder
# of its own by the main build, so that any compiler, a cross compiler too,
# finds it without the host's other headers. The hash runs over every byte of
# every piece: optimised fully, and on x86-64 also built for AVX2, which the
# code takes where the processor has it.
#   lumivert_core_checksums(TARGET ROOT HEADER_FOLDER)
function(lumivert_core_checksums target root header_folder)
  target_sources(${target} PRIVATE ${root}/src/core/glue/checksums.cpp)
  target_include_directories(${target} SYSTEM PRIVATE ${header_folder})
  set_source_files_properties(${root}/src/core/glue/checksums.cpp PROPERTIES COMPILE_OPTIONS -O3)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_sources(${target} PRIVATE ${root}/src/core/glue/checksum_avx2.cpp)
    set_source_files_properties(${root}/src/core/glue/checksum_avx2.cpp PROPERTIES COMPILE_OPTIONS "-O3;-mavx2")
    target_compile_definitions(${target} PRIVATE LUMIVERT_CHECKSUM_AVX2=1)
  endif()
endfunction()
