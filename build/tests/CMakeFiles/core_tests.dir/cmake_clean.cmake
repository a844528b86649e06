file(REMOVE_RECURSE
  "CMakeFiles/core_tests.dir/archive_helpers.cpp.o"
  "CMakeFiles/core_tests.dir/archive_helpers.cpp.o.d"
  "CMakeFiles/core_tests.dir/coder_test.cpp.o"
  "CMakeFiles/core_tests.dir/coder_test.cpp.o.d"
  "CMakeFiles/core_tests.dir/datagen.cpp.o"
  "CMakeFiles/core_tests.dir/datagen.cpp.o.d"
  "CMakeFiles/core_tests.dir/inject_test.cpp.o"
  "CMakeFiles/core_tests.dir/inject_test.cpp.o.d"
  "CMakeFiles/core_tests.dir/reader_test.cpp.o"
  "CMakeFiles/core_tests.dir/reader_test.cpp.o.d"
  "CMakeFiles/core_tests.dir/scramble_test.cpp.o"
  "CMakeFiles/core_tests.dir/scramble_test.cpp.o.d"
  "CMakeFiles/core_tests.dir/stream_helpers.cpp.o"
  "CMakeFiles/core_tests.dir/stream_helpers.cpp.o.d"
  "CMakeFiles/core_tests.dir/stream_test.cpp.o"
  "CMakeFiles/core_tests.dir/stream_test.cpp.o.d"
  "CMakeFiles/core_tests.dir/support.cpp.o"
  "CMakeFiles/core_tests.dir/support.cpp.o.d"
  "CMakeFiles/core_tests.dir/transfer_test.cpp.o"
  "CMakeFiles/core_tests.dir/transfer_test.cpp.o.d"
  "CMakeFiles/core_tests.dir/writer_test.cpp.o"
  "CMakeFiles/core_tests.dir/writer_test.cpp.o.d"
  "core_tests"
  "core_tests.pdb"
  "core_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/core_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
