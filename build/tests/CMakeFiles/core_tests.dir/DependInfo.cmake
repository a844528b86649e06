
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/archive_helpers.cpp" "tests/CMakeFiles/core_tests.dir/archive_helpers.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/archive_helpers.cpp.o.d"
  "/work/main/tests/coder_test.cpp" "tests/CMakeFiles/core_tests.dir/coder_test.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/coder_test.cpp.o.d"
  "/work/main/tests/datagen.cpp" "tests/CMakeFiles/core_tests.dir/datagen.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/datagen.cpp.o.d"
  "/work/main/tests/inject_test.cpp" "tests/CMakeFiles/core_tests.dir/inject_test.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/inject_test.cpp.o.d"
  "/work/main/tests/reader_test.cpp" "tests/CMakeFiles/core_tests.dir/reader_test.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/reader_test.cpp.o.d"
  "/work/main/tests/scramble_test.cpp" "tests/CMakeFiles/core_tests.dir/scramble_test.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/scramble_test.cpp.o.d"
  "/work/main/tests/stream_helpers.cpp" "tests/CMakeFiles/core_tests.dir/stream_helpers.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/stream_helpers.cpp.o.d"
  "/work/main/tests/stream_test.cpp" "tests/CMakeFiles/core_tests.dir/stream_test.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/stream_test.cpp.o.d"
  "/work/main/tests/support.cpp" "tests/CMakeFiles/core_tests.dir/support.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/support.cpp.o.d"
  "/work/main/tests/transfer_test.cpp" "tests/CMakeFiles/core_tests.dir/transfer_test.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/transfer_test.cpp.o.d"
  "/work/main/tests/writer_test.cpp" "tests/CMakeFiles/core_tests.dir/writer_test.cpp.o" "gcc" "tests/CMakeFiles/core_tests.dir/writer_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/lumivert_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
