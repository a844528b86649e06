# What `cmake --install` puts where (GNUInstallDirs): the programs, the help
# file, the manual pages, the desktop entry with its icons and AppStream
# metadata, and the bash completions of lumivert and lumivert-glue.
#
# lumivert is copied as it was built, with its own archive appended: it is
# installed as a file, not a target, so nothing strips or re-links it.
install(PROGRAMS ${LUMIVERT_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lumivert-glue RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/lumivert.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/lumivert)
install(FILES ${PROJECT_SOURCE_DIR}/docs/lumivert.1 ${PROJECT_SOURCE_DIR}/docs/lumivert-glue.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(LUMIVERT_DESKTOP ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${LUMIVERT_DESKTOP}/lumivert.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${LUMIVERT_DESKTOP}/com.example.lumivert.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/com.example.lumivert.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/com.example.lumivert.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${LUMIVERT_DESKTOP}/lumivert-glue.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME lumivert-glue)
install(FILES ${LUMIVERT_DESKTOP}/lumivert.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME lumivert)
