# The carried programs' include rule: in each build folder given, the probes
# that include core, os or programs build, and those that include the user
# interface or the program's layers stop at that include.
#   cmake -DFOLDERS="build;build/windows" -P include_rule.cmake
include(${CMAKE_CURRENT_LIST_DIR}/probes.cmake)
set(faults "")
foreach(folder ${FOLDERS})
  set(cases ${LUMIVERT_CARRIED_PROBES})
  while(cases)
    list(POP_FRONT cases name header expected)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder} --target carried-probe-${name}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expected STREQUAL "builds" AND NOT status EQUAL 0)
      string(APPEND faults "${folder}: a carried program that includes ${header} does not build:\n${out}\n")
    elseif(expected STREQUAL "fails" AND status EQUAL 0)
      string(APPEND faults "${folder}: a carried program that includes ${header} builds\n")
    elseif(expected STREQUAL "fails" AND NOT out MATCHES "${header}: No such file or directory")
      string(APPEND faults "${folder}: a carried program that includes ${header} fails for another reason:\n${out}\n")
    else()
      message(STATUS "${folder}: ${header} ${expected}")
    endif()
  endwhile()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
