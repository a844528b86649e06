#include "builder/write.h"

#include <string>

#include "builder/fill_records.h"
#include "builder/progress.h"
#include "builder/temporary.h"
#include "checks/checks.h"
#include "checks/paths.h"
#include "checks/report.h"
#include "frame/ids.h"
#include "glue/glue.h"
#include "glue/inject.h"
#include "lzhuf/stream.h"
#include "records/program_sets.h"
#include "platform/new_file.h"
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

// After the pieces the installer names in its record: the idle starter that
// a Linux installer puts in place for desktops without a screensaver host,
// when this program carries one.
void WriteIdleStarter(TransferFlags compress) {
  if (Settings.TargetSystem == TargetLinux && GlueFind(IdleStarterEntry, FindData) != nullptr) {
    GlueCopyEntry(IdleStarterEntry, compress);
  }
}

}  // namespace

bool WriteInstaller(HWND owner, const BuildPlan& plan) {
  // Its own new file: two builds into one installer each write their own,
  // and whichever ends last replaces the other whole.
  NewFile out;
  char prefix[FilePathSize];
  TempInstallerPrefix(prefix, sizeof prefix);
  FileHandle output = InvalidFile;
  if (CreateNewFile(&out, Settings.Installer, FileModeProgram, prefix, TempInstallerSuffix)) {
    CopyText(TempInstallerName, out.Path, sizeof TempInstallerName);
    ArmCleanup(out.Path);
    // The progress window follows the transfers into the installer, and only them.
    output = GlueCreateOn(out.Handle, out.Path, StreamProgress{PumpMessages, AdvanceProgress});
  }
  if (output == InvalidFile) {
    std::string reason = std::string("cannot be created (") + FileErrorText() +
                         "): choose a folder you may write to, with room for the installer";
    DiscardNewFile(&out);
    DisarmCleanup();
    GlueClose(plan.Source);
    TellAboutFile(Settings.Installer, reason.c_str());
    ShowMessageDialog(owner, MessageCannotCreate);
    return false;
  }

  // The records are filled once the output exists; a projector name they
  // refuse has been told, and the new file goes.
  if (!FillInstallerRecord()) {
    GlueClose(plan.Source);
    GlueClose(output);
    DiscardNewFile(&out);
    DisarmCleanup();
    return false;
  }
  WriteInstallerEntries(plan.Compress);
  SaverRecord[SaverHasPreview] = static_cast<uint8_t>(Settings.UsePreviewPicture);
  SaverRecord[SaverFlag851] = 1;
  FillSaverRecord();
  WriteSaverEntries(plan.Compress, plan.PictureUsable);
  WriteIdleStarter(plan.Compress);
  // The projector that was copied must be the one that was checked.
  FileStamp copied;
  if (!GlueError && (!FileStampAt(Settings.ProjectorFile, &copied) || !(copied == plan.Projector))) {
    GlueLatchFailure(Settings.ProjectorFile,
                     "it changed while the installer was being made: build again once it is finished");
  }
  GlueAddChecksums();

  GlueClose(plan.Source);
  GlueClose(output);
  // When the new file replaces an installer, its data must be on the disk
  // before it takes the name: after a crash, the old file or the whole new
  // one. A first installer risks nothing of the user's, and is left to the
  // system's write-back as a copy would be.
  if (!MessageShown && !GlueError && !FinishNewFile(&out, FlushWhenReplacing)) {
    std::string reason = std::string("it could not be written (") + FileErrorText() +
                         "): make room on the disk, then build again";
    GlueLatchFailure(out.Path, reason.c_str());
  }

  // One rename replaces an old installer whole.
  bool renamed = !MessageShown && !GlueError && RenameNewFile(&out);
  if (renamed) {
    DisarmCleanup();
    return true;
  }
  // Every failure once the file exists ends here: the file goes, an old
  // installer stays as it was, and one message says why, unless one was
  // shown while the file was written.
  DiscardNewFile(&out);
  DisarmCleanup();
  if (MessageShown) return false;
  if (!GlueError) {
    TellAboutFile(Settings.Installer,
                  "could not take its name: check that the folder may be written and nothing holds the file, "
                  "then build again");
  } else if (GlueFailureReason[0] != '\0') {
    TellProblem(GlueFailureReason);
  } else {
    TellAboutFile(Settings.Installer, "could not be written: make room on the disk, then build again");
  }
  ShowMessageDialog(owner, MessageCannotCreate);
  return false;
}
