// The second step of a build: the installer file written from the plan.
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
//  10 CHECKSUMS  a hash of every other entry    always
//
// It is written as a new file under a temporary name beside the final one
// and renamed at the end, so a failed or interrupted build leaves nothing
// behind, two builds into one installer never mix, and an installer that
// existed under the final name stays as it was until the new one replaces it
// whole.
#pragma once

#include <cstdint>

#include "app/builder/plan.h"
#include "ui/ui.h"

// The XOR bytes of the files the build adds (a compressed entry drops its).
inline constexpr uint8_t ExtraFileXor = 0xA3;
inline constexpr uint8_t PictureXor = 0x5C;  // pictures and the readme

// Writes the installer and gives it its name; closes the plan's source
// archive. True when the installer took its name. On false the file is gone
// and the user has been told why (unless a message was shown already). A
// readme gone since the plan turns the plan's action into 0 (FillInstallerRecord).
bool WriteInstaller(ui::HWND owner, BuildPlan* plan);
