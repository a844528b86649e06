file(REMOVE_RECURSE
  "CMakeFiles/lumivert-glue.dir/lumivert-glue/main.cpp.o"
  "CMakeFiles/lumivert-glue.dir/lumivert-glue/main.cpp.o.d"
  "CMakeFiles/lumivert-glue.dir/lumivert-glue/records.cpp.o"
  "CMakeFiles/lumivert-glue.dir/lumivert-glue/records.cpp.o.d"
  "lumivert-glue"
  "lumivert-glue.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/lumivert-glue.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
