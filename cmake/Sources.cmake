# The source lists of the libraries, read by both builds (the Linux build and
# the Windows cross build in windows/), paths from the checkout's top. The
# order is the link order, which decides the programs' bytes.

# The core (src/core): archive format and reader, writer, transfer and check,
# the coder, its match search and the block stream, the records, the picture
# decoder. The same on every system; the checksums' hash is added by
# cmake/Checksums.cmake.
set(LUMIVERT_CORE_SOURCES
  src/core/lzhuf/coder.cpp
  src/core/lzhuf/search.cpp
  src/core/lzhuf/parallel.cpp
  src/core/lzhuf/stream.cpp
  src/core/glue/scramble.cpp
  src/core/glue/reader.cpp
  src/core/glue/writer.cpp
  src/core/glue/transfer.cpp
  src/core/glue/extract.cpp
  src/core/glue/inject.cpp
  src/core/glue/record.cpp
  src/core/glue/verify.cpp
  src/core/records/records.cpp
  src/core/picture/bitmap.cpp
)
# The host's services (src/os): the way new files are made and the copy
# between two open files on every system, then each system's own files,
# processes, private-profile store and registry.
set(LUMIVERT_OS_SOURCES
  src/os/new_file.cpp
  src/os/file_copy.cpp
)
set(LUMIVERT_OS_LINUX_SOURCES
  src/os/file.cpp
  src/os/folders.cpp
  src/os/process.cpp
  src/os/profile.cpp
  src/os/registry.cpp
  src/os/desktop/display_scale.cpp
)
set(LUMIVERT_OS_WINDOWS_SOURCES
  src/os/file_win32.cpp
  src/os/wide.cpp
  src/os/profile_win32.cpp
  src/os/process_win32.cpp
  src/os/registry.cpp
  src/os/registry_system_win32.cpp
)
# The user-interface layer (src/ui): the window table, messages and dialogs
# over one backend; headless and FLTK on Linux, Win32 on Windows.
set(LUMIVERT_UI_LINUX_SOURCES
  src/ui/help.cpp
  src/ui/window_table.cpp
  src/ui/items.cpp
  src/ui/messages.cpp
  src/ui/dialogs.cpp
  src/ui/templates.cpp
  src/ui/resources.cpp
  src/ui/headless/headless.cpp
  src/ui/select.cpp
  src/ui/drop.cpp
)
set(LUMIVERT_UI_FLTK_SOURCES
  src/ui/fltk/fltk.cpp
  src/ui/fltk/fltk_chooser.cpp
  src/ui/fltk/fltk_desktop_chooser.cpp
)
set(LUMIVERT_UI_WINDOWS_SOURCES
  src/ui/items.cpp
  src/ui/templates.cpp
  src/ui/help.cpp
  src/ui/win32/native.cpp
  src/ui/win32/messages.cpp
  src/ui/win32/dialogs.cpp
  src/ui/win32/resources.cpp
  src/ui/win32/help.cpp
  src/ui/win32/backend.cpp
)

# The program's layers (src/app: shell, checks, settings, builder, wizard,
# start), the same for every system; each build adds the process entry,
# src/app/start/main.cpp.
set(LUMIVERT_APP_SOURCES
  src/app/shell/frame.cpp
  src/app/shell/controls.cpp
  src/app/shell/message_dialog.cpp
  src/app/checks/paths.cpp
  src/app/checks/report.cpp
  src/app/checks/checks.cpp
  src/app/settings/builtin_texts.cpp
  src/app/settings/settings.cpp
  src/app/builder/fill_records.cpp
  src/app/builder/progress.cpp
  src/app/builder/temporary.cpp
  src/app/builder/plan.cpp
  src/app/builder/write.cpp
  src/app/builder/build.cpp
  src/app/wizard/page_frame.cpp
  src/app/wizard/pages.cpp
  src/app/wizard/editors.cpp
  src/app/wizard/help.cpp
  src/app/start/command_line.cpp
  src/app/start/main_window.cpp
)
