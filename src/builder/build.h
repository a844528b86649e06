// The build: writes the installer file from the project settings and the
// program's own archive.
//
// The installer file is the INSTALLER entry's bytes (the installer program,
// with its settings record) followed by the other entries and the directory,
// so it starts as a program and finds its pieces through its own end:
//
//   # entry      source                         when
//   1 INSTALLER  own archive, record injected   always
//   2 DLL        own archive                    always
//   3 ICON       own archive, inline            always
//   4 EXTRA      the -e file                    an extra file was given
//   5 SCRSAVER   own archive, record injected   always
//   6 PREVIEW    the preview picture            the preview picture is used
//   7 SETTING    the settings picture, the default one, or the PREVIEW data
//   8 README     the readme                     the action is "Show README"
//   9 PROJECTOR  the projector                  always
//
// It is written under a temporary name beside the final one and renamed at
// the end, so a failed or interrupted build leaves nothing behind and an
// installer that existed under the final name stays as it was until the new
// one replaces it whole.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

// The XOR bytes of the files the build adds (a compressed entry drops its).
inline constexpr uint8_t ExtraFileXor = 0xA3;
inline constexpr uint8_t PictureXor = 0x5C;  // pictures and the readme

// The temporary name: Installer with ".exe" (any case) at its end replaced
// by ".T$$", or with ".T$$" added for other names.
extern char TempInstallerName[260];

// Runs one build and returns when it is over; a compressed build runs inside
// the progress window.
void StartBuild(ui::HWND owner);
// The build itself; the outcome is reported to the user and recorded in
// BuildSucceeded (wizard mode) and RunExitCode (a failed automatic build).
void BuildInstaller(ui::HWND owner);

// The file's size; when it cannot be opened, ReportError with the owner and
// the text (when a text is given) and 0x80000001. A file of 2 GiB or more is
// refused with a message whatever the text.
int32_t GetFileSizeOrFail(const char* path, ui::HWND owner, const char* text);

// Sends Cancel and No to every dialog window titled with the screensaver's
// name (the projector's file name without its extension).
void CloseInstallerDialogs();

void ResetBuildState();
