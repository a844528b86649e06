file(REMOVE_RECURSE
  "CMakeFiles/lumivert_core.dir/src/glue/extract.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/extract.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/glue/inject.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/inject.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/glue/reader.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/reader.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/glue/record.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/record.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/glue/scramble.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/scramble.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/glue/transfer.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/transfer.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/glue/verify.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/verify.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/glue/writer.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/glue/writer.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/lzhuf/coder.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/lzhuf/coder.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/lzhuf/stream.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/lzhuf/stream.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/platform/file.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/platform/file.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/platform/process.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/platform/process.cpp.o.d"
  "CMakeFiles/lumivert_core.dir/src/records/records.cpp.o"
  "CMakeFiles/lumivert_core.dir/src/records/records.cpp.o.d"
  "liblumivert_core.a"
  "liblumivert_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/lumivert_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
