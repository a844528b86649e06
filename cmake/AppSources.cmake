# The program's layers above the platform (frame, checks, settings, builder,
# wizard, app), the same for every system; each system's build adds its own
# platform services and process entry.
set(LUMIVERT_APP_SOURCES
  src/frame/frame.cpp
  src/frame/controls.cpp
  src/frame/message_dialog.cpp
  src/checks/paths.cpp
  src/checks/report.cpp
  src/checks/checks.cpp
  src/settings/builtin_texts.cpp
  src/settings/settings.cpp
  src/builder/fill_records.cpp
  src/builder/progress.cpp
  src/builder/temporary.cpp
  src/builder/plan.cpp
  src/builder/write.cpp
  src/builder/build.cpp
  src/wizard/frame.cpp
  src/wizard/pages.cpp
  src/wizard/editors.cpp
  src/wizard/help.cpp
  src/app/command_line.cpp
  src/app/main_window.cpp
)
