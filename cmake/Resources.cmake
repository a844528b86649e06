# The program's resources built into it: a rule that makes `out`, a C++ file,
# from resources/dialogs.txt and the pictures and icons (EmbedResources.cmake),
# for every build of the program (Linux and Windows).
function(lumivert_embed_resources root out)
  file(GLOB files CONFIGURE_DEPENDS
    ${root}/resources/dialogs.txt
    ${root}/resources/pictures/*.bmp
    ${root}/resources/icons/*.bmp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${root}/resources -DOUT=${out} -P ${root}/cmake/EmbedResources.cmake
    DEPENDS ${files} ${root}/cmake/EmbedResources.cmake
    COMMENT "Building the resources into the program")
endfunction()
