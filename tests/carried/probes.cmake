# The cases of the carried programs' include rule: a name, the header the
# probe includes, and whether it builds. Read by the Linux build, the cross
# build (windows/) and the test (include_rule.cmake).
set(LUMIVERT_CARRIED_PROBES
  core      core/glue/glue.h         builds
  os        os/file.h                builds
  ui        ui/ui.h                  fails
  app       app/settings/settings.h  fails
  src-ui    src/ui/ui.h              fails
  programs  programs/common/pieces.h builds)
# lumivert_carried_probes(SOURCE LIBRARY): one probe target per case,
# carried-probe-NAME, built only when asked for, linked like a carried program.
function(lumivert_carried_probes source library)
  set(cases ${LUMIVERT_CARRIED_PROBES})
  while(cases)
    list(POP_FRONT cases name header expected)
    add_executable(carried-probe-${name} EXCLUDE_FROM_ALL ${source})
    target_compile_definitions(carried-probe-${name} PRIVATE LUMIVERT_PROBE_HEADER="${header}")
    target_link_libraries(carried-probe-${name} PRIVATE ${library})
  endwhile()
endfunction()
