// The first step of a build: everything that is checked, summed and filled in
// before a byte is written. The projector and the pictures are checked, the
// sizes summed for the progress bar, the settings picture's link resolved,
// and the program's own archive opened and verified. Nothing is written and
// no output exists yet. An installer path that names a folder, a device or
// one of the build's inputs is refused here. The settings records are filled
// once the output exists (write.h), so an output that cannot be made is told
// before a projector name the records refuse.
#pragma once

#include <cstdint>
#include <string>

#include "core/glue/format.h"
#include "os/file.h"
#include "ui/ui.h"
#include "core/records/records.h"

// What a build takes from the project settings, once, as it starts; the
// build's steps and the record fillers read these, never the settings. An
// extra file or a readme that cannot be opened is dropped on the way, here
// and in the settings (whose readme action is stored, so the stored
// settings say what was built).
struct BuildInputs {
  std::string Projector;        // the projector's path
  std::string Installer;        // the installer's path
  std::string PreviewPicture;   // carried when UsePreview is nonzero
  int UsePreview = 0;           // as the settings hold it: the saver record keeps its low byte
  std::string SettingsPicture;  // "" for the default picture
  std::string ExtraFile;        // "" when there is none
  int PostInstall = 0;          // the action as the settings count it: 3 shows the readme
  std::string Readme;           // the readme's path (action 3)
  int Compress = 0;             // as the settings hold it: nonzero compresses, the installer record keeps its low byte
  int Target = 0;               // TargetLinux or TargetWindows
  bool Interactive = false;     // an interactive screensaver
  std::string SaverMessages[3];  // the three lines of the saver's settings window
  // The installer's messages by slot, as the record holds them (zero-padded;
  // empty for a slot that is not shown).
  char InstallerMessages[InstallerMessageCount][InstallerMessageWidth] = {};
};

// The inputs of a build, from the project settings as they are now.
BuildInputs TakeBuildInputs();

struct BuildPlan {
  BuildInputs Inputs;               // taken once, at the plan's start
  TransferFlags Compress = 0;       // TransferCompress when the installer is compressed, else 0
  bool PictureUsable = false;       // the user's settings picture is used, else the default one
  FileHandle Source = InvalidFile;  // the program's own archive, open and verified
  FileStamp Projector;              // the projector as it was checked
};

// Fills the plan; true when the build may write. On false the user has been
// told why and nothing is left open.
bool PlanBuild(ui::HWND owner, BuildPlan* plan);

// The file's size; when it cannot be opened, ReportError with the owner and
// the text (when a text is given) and 0x80000001. A file of 2 GiB or more is
// refused with a message whatever the text.
int32_t GetFileSizeOrFail(const char* path, ui::HWND owner, const char* text);

// Sends Cancel and No to every dialog window titled with the screensaver's
// name (the projector's file name without its extension).
void CloseInstallerDialogs(const char* projector);
