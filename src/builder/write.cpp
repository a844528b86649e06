#include "builder/write.h"

#include <string>

#include "builder/fill_records.h"
#include "builder/temporary.h"
#include "checks/checks.h"
#include "checks/paths.h"
#include "checks/report.h"
#include "frame/ids.h"
#include "glue/glue.h"
#include "glue/inject.h"
#include "records/program_sets.h"
#include "records/records.h"
#include "settings/settings.h"

using namespace ui;

namespace {

const char* RecordEntryName(int field) { return reinterpret_cast<const char*>(InstallerRecord + field); }

// Copies a program of the project's set under the installer's entry name.
void CopyProgram(const char* installer_entry, TransferFlags flags) {
  const char* own = OwnProgramEntry(Settings.TargetSystem, installer_entry);
  if (GlueCopyEntry(own, flags) && own != installer_entry) GlueRename(own, installer_entry);
}

// Writes entries 1 to 4: INSTALLER, DLL, ICON and the optional EXTRA.
void WriteInstallerEntries(TransferFlags compress) {
  SetInjection(InstallerRecord, InstallerRecordSize, 1);
  CopyProgram("INSTALLER", TransferDescramble | TransferInject);
  CopyProgram(RecordEntryName(InstallerDllEntry), compress);
  GlueCopyInline("ICON");
  if (Settings.ExtraFile[0] != '\0') {
    GlueAddFile(Settings.ExtraFile, RecordEntryName(InstallerExtraEntry), compress | ExtraFileXor);
  }
}

// Writes entries 5 to 9: SCRSAVER, PREVIEW, SETTING, README, PROJECTOR.
void WriteSaverEntries(TransferFlags compress, bool picture_usable) {
  SetInjection(SaverRecord, SaverRecordSize, 1);
  CopyProgram(RecordEntryName(InstallerSaverEntry), compress | TransferInject);
  const char* preview = RecordEntryName(InstallerPreviewEntry);
  const char* setting = RecordEntryName(InstallerSettingEntry);
  if (Settings.UsePreviewPicture) GlueAddFile(Settings.PreviewPicture, preview, compress | PictureXor);
  if (!picture_usable) {
    GlueCopyEntry(setting, compress);
  } else if (Settings.UsePreviewPicture && SamePath(Settings.SettingsPicture, Settings.PreviewPicture)) {
    GlueAddAlias(setting, preview);
  } else {
    GlueAddFile(Settings.SettingsPicture, setting, compress | PictureXor);
  }
  if (Settings.PostInstall == 3) GlueAddFile(Settings.ReadMe, "README", compress | PictureXor);
  GlueAddFile(Settings.ProjectorFile, "PROJECTOR", compress);
}

}  // namespace

bool WriteInstaller(HWND owner, const BuildPlan& plan) {
  ArmCleanup(TempInstallerName);
  FileHandle output = GlueCreate(TempInstallerName);
  if (output == InvalidFile) {
    DisarmCleanup();
    GlueClose(plan.Source);
    TellAboutFile(TempInstallerName, "cannot be created");
    ShowMessageDialog(owner, MessageCannotCreate);
    return false;
  }

  WriteInstallerEntries(plan.Compress);
  WriteSaverEntries(plan.Compress, plan.PictureUsable);
  // The projector that was copied must be the one that was checked.
  FileStamp copied;
  if (!GlueError && (!FileStampAt(Settings.ProjectorFile, &copied) || !(copied == plan.Projector))) {
    GlueLatchFailure(Settings.ProjectorFile, "it changed while the installer was being made");
  }

  GlueClose(plan.Source);
  // When the new file replaces an installer, its data must be on the disk
  // before it takes the name: after a crash, the old file or the whole new
  // one. A first installer risks nothing of the user's, and is left to the
  // system's write-back as a copy would be.
  if (FileExists(Settings.Installer) && !FileSync(output)) GlueLatchFailure();
  GlueClose(output);

  // One rename replaces an old installer whole.
  bool renamed = !MessageShown && !GlueError && FileRename(TempInstallerName, Settings.Installer);
  if (renamed) {
    DisarmCleanup();
    return true;
  }
  // Every failure once the file exists ends here: the file goes, an old
  // installer stays as it was, and one message says why, unless one was
  // shown while the file was written.
  FileDelete(TempInstallerName);
  DisarmCleanup();
  if (MessageShown) return false;
  if (!GlueError) {
    TellAboutFile(Settings.Installer, "could not take its name");
  } else if (GlueFailureReason[0] != '\0') {
    TellProblem(GlueFailureReason);
  } else {
    TellAboutFile(Settings.Installer, "could not be written");
  }
  ShowMessageDialog(owner, MessageCannotCreate);
  return false;
}
