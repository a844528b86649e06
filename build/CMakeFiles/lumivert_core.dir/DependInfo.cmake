
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/glue/extract.cpp" "CMakeFiles/lumivert_core.dir/src/glue/extract.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/extract.cpp.o.d"
  "/work/main/src/glue/inject.cpp" "CMakeFiles/lumivert_core.dir/src/glue/inject.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/inject.cpp.o.d"
  "/work/main/src/glue/reader.cpp" "CMakeFiles/lumivert_core.dir/src/glue/reader.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/reader.cpp.o.d"
  "/work/main/src/glue/record.cpp" "CMakeFiles/lumivert_core.dir/src/glue/record.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/record.cpp.o.d"
  "/work/main/src/glue/scramble.cpp" "CMakeFiles/lumivert_core.dir/src/glue/scramble.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/scramble.cpp.o.d"
  "/work/main/src/glue/transfer.cpp" "CMakeFiles/lumivert_core.dir/src/glue/transfer.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/transfer.cpp.o.d"
  "/work/main/src/glue/verify.cpp" "CMakeFiles/lumivert_core.dir/src/glue/verify.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/verify.cpp.o.d"
  "/work/main/src/glue/writer.cpp" "CMakeFiles/lumivert_core.dir/src/glue/writer.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/glue/writer.cpp.o.d"
  "/work/main/src/lzhuf/coder.cpp" "CMakeFiles/lumivert_core.dir/src/lzhuf/coder.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/lzhuf/coder.cpp.o.d"
  "/work/main/src/lzhuf/stream.cpp" "CMakeFiles/lumivert_core.dir/src/lzhuf/stream.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/lzhuf/stream.cpp.o.d"
  "/work/main/src/platform/file.cpp" "CMakeFiles/lumivert_core.dir/src/platform/file.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/platform/file.cpp.o.d"
  "/work/main/src/platform/process.cpp" "CMakeFiles/lumivert_core.dir/src/platform/process.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/platform/process.cpp.o.d"
  "/work/main/src/records/records.cpp" "CMakeFiles/lumivert_core.dir/src/records/records.cpp.o" "gcc" "CMakeFiles/lumivert_core.dir/src/records/records.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
