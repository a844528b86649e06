#include "app/builder/write.h"

#include <string>

#include "app/builder/fill_records.h"
#include "app/builder/progress.h"
#include "app/builder/temporary.h"
#include "app/checks/checks.h"
#include "app/checks/paths.h"
#include "app/checks/report.h"
#include "app/shell/ids.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/lzhuf/stream.h"
#include "core/records/program_sets.h"
#include "os/new_file.h"
#include "core/records/records.h"
#include "app/settings/settings.h"

using namespace ui;

namespace {

const char* RecordEntryName(int field) { return reinterpret_cast<const char*>(InstallerRecord + field); }

// Copies a program of the project's set under the installer's entry name.
void CopyProgram(int target, const char* installer_entry, TransferFlags flags) {
  const char* own = OwnProgramEntry(target, installer_entry);
  if (GlueCopyEntry(own, flags) && own != installer_entry) GlueRename(own, installer_entry);
}

// Writes entries 1 to 4: INSTALLER, DLL, ICON and the optional EXTRA.
void WriteInstallerEntries(const BuildInputs& in, TransferFlags compress) {
  SetInjection(InstallerRecord, InstallerRecordSize, 1);
  CopyProgram(in.Target, "INSTALLER", TransferDescramble | TransferInject);
  CopyProgram(in.Target, RecordEntryName(InstallerDllEntry), compress);
  GlueCopyInline("ICON");
  if (!in.ExtraFile.empty()) {
    GlueAddFile(in.ExtraFile.c_str(), RecordEntryName(InstallerExtraEntry), compress | ExtraFileXor);
  }
}

// Writes entries 5 to 9: SCRSAVER, PREVIEW, SETTING, README, PROJECTOR.
void WriteSaverEntries(const BuildInputs& in, TransferFlags compress, bool picture_usable) {
  SetInjection(SaverRecord, SaverRecordSize, 1);
  CopyProgram(in.Target, RecordEntryName(InstallerSaverEntry), compress | TransferInject);
  const char* preview = RecordEntryName(InstallerPreviewEntry);
  const char* setting = RecordEntryName(InstallerSettingEntry);
  if (in.UsePreview) GlueAddFile(in.PreviewPicture.c_str(), preview, compress | PictureXor);
  if (!picture_usable) {
    GlueCopyEntry(setting, compress);
  } else if (in.UsePreview && SamePath(in.SettingsPicture.c_str(), in.PreviewPicture.c_str())) {
    GlueAddAlias(setting, preview);
  } else {
    GlueAddFile(in.SettingsPicture.c_str(), setting, compress | PictureXor);
  }
  if (in.PostInstall == 3) GlueAddFile(in.Readme.c_str(), "README", compress | PictureXor);
  GlueAddFile(in.Projector.c_str(), "PROJECTOR", compress);
}

// After the pieces the installer names in its record: the idle starter that
// a Linux installer puts in place for desktops without a screensaver host,
// when this program carries one.
void WriteIdleStarter(int target, TransferFlags compress) {
  if (target == TargetLinux && GlueFind(IdleStarterEntry, FindData) != nullptr) {
    GlueCopyEntry(IdleStarterEntry, compress);
  }
}

}  // namespace

bool WriteInstaller(HWND owner, BuildPlan* plan_to_write) {
  const BuildPlan& plan = *plan_to_write;
  BuildInputs& in = plan_to_write->Inputs;
  const char* installer = in.Installer.c_str();
  // Its own new file: two builds into one installer each write their own,
  // and whichever ends last replaces the other whole.
  NewFile out;
  char prefix[FilePathSize];
  TempInstallerPrefix(installer, prefix, sizeof prefix);
  FileHandle output = InvalidFile;
  if (CreateNewFile(&out, installer, FileModeProgram, prefix, TempInstallerSuffix)) {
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
    TellAboutFile(installer, reason.c_str());
    ShowMessageDialog(owner, MessageCannotCreate);
    return false;
  }

  // The records are filled once the output exists; a projector name they
  // refuse has been told, and the new file goes.
  if (!FillInstallerRecord(&in)) {
    GlueClose(plan.Source);
    GlueClose(output);
    DiscardNewFile(&out);
    DisarmCleanup();
    return false;
  }
  WriteInstallerEntries(in, plan.Compress);
  SaverRecord[SaverHasPreview] = static_cast<uint8_t>(in.UsePreview);
  SaverRecord[SaverFlag851] = 1;
  FillSaverRecord(in);
  WriteSaverEntries(in, plan.Compress, plan.PictureUsable);
  WriteIdleStarter(in.Target, plan.Compress);
  // The projector that was copied must be the one that was checked.
  FileStamp copied;
  if (!GlueError && (!FileStampAt(in.Projector.c_str(), &copied) || !(copied == plan.Projector))) {
    GlueLatchFailure(in.Projector.c_str(),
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
    TellAboutFile(installer,
                  "could not take its name: check that the folder may be written and nothing holds the file, "
                  "then build again");
  } else if (GlueFailureReason[0] != '\0') {
    TellProblem(GlueFailureReason);
  } else {
    TellAboutFile(installer, "could not be written: make room on the disk, then build again");
  }
  ShowMessageDialog(owner, MessageCannotCreate);
  return false;
}
