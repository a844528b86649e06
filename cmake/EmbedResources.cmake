# Run as: cmake -DSOURCE=<resources dir> -DOUT=<file.cpp> -P EmbedResources.cmake
# Writes a C++ file that holds resources/dialogs.txt, resources/pictures/N.bmp
# and resources/icons/N.bmp as byte arrays, so the program never has to find
# them at run time.

function(hex_bytes file out_var)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" hex "${hex}")
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

set(text "// Made by cmake/EmbedResources.cmake from resources/; do not edit.\n")
string(APPEND text "#include \"ui/resources.h\"\n\nnamespace {\n")

hex_bytes("${SOURCE}/dialogs.txt" dialogs)

foreach(kind pictures icons)
  file(GLOB files "${SOURCE}/${kind}/*.bmp")
  list(SORT files)
  set(table_${kind} "")
  set(count_${kind} 0)
  foreach(f ${files})
    get_filename_component(name "${f}" NAME_WE)
    if(NOT name MATCHES "^[0-9]+$")
      continue()
    endif()
    hex_bytes("${f}" bytes)
    string(APPEND text "const unsigned char ${kind}_${name}[] = {\n${bytes}};\n")
    string(APPEND table_${kind} "  {${name}, ${kind}_${name}, sizeof ${kind}_${name}},\n")
    math(EXPR count_${kind} "${count_${kind}} + 1")
  endforeach()
endforeach()

string(APPEND text "}  // namespace\n\n")
string(APPEND text "extern const unsigned char LumivertDialogText[];\nconst unsigned char LumivertDialogText[] = {\n${dialogs}0};\n")
foreach(kind pictures icons)
  if(kind STREQUAL "pictures")
    set(symbol LumivertPictures)
    set(count_symbol LumivertPictureCount)
  else()
    set(symbol LumivertIcons)
    set(count_symbol LumivertIconCount)
  endif()
  string(APPEND text "extern const ui::detail::EmbeddedFile ${symbol}[];\n")
  string(APPEND text "extern const size_t ${count_symbol};\n")
  string(APPEND text "const ui::detail::EmbeddedFile ${symbol}[] = {\n${table_${kind}}  {0, nullptr, 0}};\n")
  string(APPEND text "const size_t ${count_symbol} = ${count_${kind}};\n")
endforeach()

file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
