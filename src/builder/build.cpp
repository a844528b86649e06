#include "builder/build.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "builder/fill_records.h"
#include "builder/progress.h"
#include "checks/checks.h"
#include "checks/paths.h"
#include "checks/report.h"
#include "frame/frame.h"
#include "glue/glue.h"
#include "glue/inject.h"
#include "glue/verify.h"
#include "lzhuf/stream.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "records/records.h"
#include "settings/settings.h"

using namespace ui;

char TempInstallerName[260];

namespace {

constexpr int32_t SizeFailure = static_cast<int32_t>(FileSizeUnknown);
constexpr char TooLargeText[] = "Input file of 2 GB or more";

// ---------------------------------------------------------------------------
// An interrupted build removes its temporary file. The handler only unlinks a
// name prepared beforehand and re-raises the signal.

volatile sig_atomic_t CleanupArmed;
char CleanupPath[260];
struct sigaction PreviousInt;
struct sigaction PreviousTerm;

void RemoveOnSignal(int signal_number) {
  if (CleanupArmed) unlink(CleanupPath);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void ArmCleanup(const char* path) {
  std::memcpy(CleanupPath, path, sizeof CleanupPath);
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &PreviousInt);
  sigaction(SIGTERM, &action, &PreviousTerm);
  CleanupArmed = 1;
}

void DisarmCleanup() {
  if (!CleanupArmed) return;
  CleanupArmed = 0;
  sigaction(SIGINT, &PreviousInt, nullptr);
  sigaction(SIGTERM, &PreviousTerm, nullptr);
}

// ---------------------------------------------------------------------------

bool EndsWithExe(const char* text) {
  size_t n = std::strlen(text);
  if (n <= 4) return false;
  const char* e = text + n - 4;
  return e[0] == '.' && (e[1] | 32) == 'e' && (e[2] | 32) == 'x' && (e[3] | 32) == 'e';
}

void MakeTempInstallerName() {
  CopyText(TempInstallerName, Settings.Installer, sizeof TempInstallerName);
  size_t n = std::strlen(TempInstallerName);
  if (EndsWithExe(TempInstallerName)) {
    std::memcpy(TempInstallerName + n - 4, ".T$$", 4);
  } else {
    // Other names get the mark added: writing under the final name itself
    // would damage an installer that is there already when the build fails.
    std::memcpy(TempInstallerName + n, ".T$$", 5);
  }
}

const char* RecordEntryName(int field) { return reinterpret_cast<const char*>(InstallerRecord + field); }

// Writes entries 1 to 4: INSTALLER, DLL, ICON and the optional EXTRA.
void WriteInstallerEntries(TransferFlags compress) {
  SetInjection(InstallerRecord, InstallerRecordSize, 1);
  GlueCopyEntry("INSTALLER", TransferDescramble | TransferInject);
  GlueCopyEntry(RecordEntryName(InstallerDllEntry), compress);
  GlueCopyInline("ICON");
  if (Settings.ExtraFile[0] != '\0') {
    GlueAddFile(Settings.ExtraFile, RecordEntryName(InstallerExtraEntry), compress | ExtraFileXor);
  }
}

// Writes entries 5 to 9: SCRSAVER, PREVIEW, SETTING, README, PROJECTOR.
void WriteSaverEntries(TransferFlags compress, bool picture_usable) {
  SetInjection(SaverRecord, SaverRecordSize, 1);
  GlueCopyEntry(RecordEntryName(InstallerSaverEntry), compress | TransferInject);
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

// The build's steps; true when the installer was written and took its name.
bool RunBuild(HWND owner) {
  MakeTempInstallerName();
  TransferFlags compress = Settings.CompressInstaller ? TransferCompress : 0;
  BlockReadHook = AdvanceProgress;
  TickHook = PumpMessages;
  int32_t total = 0;
  MessageShown = 0;

  char url[128];
  int x, y, width, height;
  bool picture_usable = ResolveSettingsLink(url, &x, &y, &width, &height) != 0;
  SetRecordText(SaverRecord + SaverLinkUrl, url, 128);
  StoreI32(SaverRecord + SaverLinkX, x);
  StoreI32(SaverRecord + SaverLinkY, y);
  StoreI32(SaverRecord + SaverLinkWidth, width);
  StoreI32(SaverRecord + SaverLinkHeight, height);

  FileHandle projector = FileOpenRead(Settings.ProjectorFile);
  if (projector == InvalidFile) {
    TellAboutFile(Settings.ProjectorFile, "cannot be opened");
    ReportError(owner, "Error opening projector");
    return false;
  }
  int64_t projector_size = FileSize(projector);
  FileStamp checked;
  FileStampOf(projector, &checked);
  if (!CheckProjector(owner, projector, nullptr)) {
    FileClose(projector);
    return false;
  }
  FileClose(projector);
  if (projector_size > INT32_MAX) {
    TellAboutFile(Settings.ProjectorFile, "2 GB or more: an installer entry holds less than 2 GB");
    ReportError(owner, TooLargeText);
    return false;
  }
  total += static_cast<int32_t>(projector_size);

  if (Settings.UsePreviewPicture) {
    total += GetFileSizeOrFail(Settings.PreviewPicture, owner, "Error opening BMP");
    if (total < 0) return false;
  }
  bool default_setting_counted = false;
  if (Settings.SettingsPicture[0] == '\0') {
    default_setting_counted = true;
  } else if (!SamePath(Settings.SettingsPicture, Settings.PreviewPicture)) {
    total += GetFileSizeOrFail(Settings.SettingsPicture, owner, "Error opening BMP");
    if (total < 0) return false;
  }
  if (Settings.ExtraFile[0] != '\0') {
    int32_t size = GetFileSizeOrFail(Settings.ExtraFile, 0, nullptr);
    if (size < 0) {
      Settings.ExtraFile[0] = '\0';
    } else {
      total += size;
    }
  }
  if (Settings.PostInstall == 3) {
    int32_t size = GetFileSizeOrFail(Settings.ReadMe, 0, nullptr);
    if (size < 0) {
      Settings.PostInstall = 0;
    } else {
      total += size;
    }
  }
  if (MessageShown) return false;  // an input of 2 GB or more
  CloseInstallerDialogs();

  GlueResetErrors(1);
  FileHandle source = GlueOpen(nullptr);
  if (source == InvalidFile) {
    TellAboutFile(OwnModulePath(), "does not carry the program's archive");
    ReportError(owner, "Error opening file");
    return false;
  }
  // Every piece of the program's archive is where its directory says before
  // anything is written.
  char problem[GlueReasonSize];
  if (!GlueVerifyArchive(problem)) {
    GlueClose(source);
    TellAboutFile(OwnModulePath(), problem);
    ReportError(owner, "Error opening file");
    return false;
  }
  ArmCleanup(TempInstallerName);
  FileHandle output = GlueCreate(TempInstallerName);
  if (output == InvalidFile) {
    DisarmCleanup();
    GlueClose(source);
    TellAboutFile(TempInstallerName, "cannot be created");
    ShowMessageDialog(owner, 152);
    return false;
  }

  if (ProgressBar != 0) {
    int64_t sum = static_cast<int64_t>(total) + GlueStoredSize(RecordEntryName(InstallerSaverEntry)) +
                  GlueStoredSize(RecordEntryName(InstallerDllEntry));
    if (default_setting_counted) sum += GlueStoredSize(RecordEntryName(InstallerSettingEntry));
    // A 32-bit range, so that totals of 64 MiB and more still fill the bar.
    SendMessage(ProgressBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(sum / 1024));
    StoreI32(InstallerRecord + InstallerProgressTotal, static_cast<int32_t>(sum));
  }

  FillInstallerRecord();
  WriteInstallerEntries(compress);
  SaverRecord[SaverHasPreview] = static_cast<uint8_t>(Settings.UsePreviewPicture);
  SaverRecord[SaverFlag851] = 1;
  FillSaverRecord();
  WriteSaverEntries(compress, picture_usable);
  // The projector that was copied must be the one that was checked.
  FileStamp copied;
  if (!GlueError && (!FileStampAt(Settings.ProjectorFile, &copied) || !(copied == checked))) {
    std::string reason = std::string(Settings.ProjectorFile) + ": it changed while the installer was being made";
    CopyText(GlueFailureReason, reason.c_str(), sizeof GlueFailureReason);
    GlueError = 1;
  }

  GlueClose(source);
  // When the new file replaces an installer, its data must be on the disk
  // before it takes the name: after a crash, the old file or the whole new
  // one. A first installer risks nothing of the user's, and is left to the
  // system's write-back as a copy would be.
  if (FileExists(Settings.Installer) && !FileSync(output)) GlueError = 1;
  GlueClose(output);

  if (MessageShown) {
    FileDelete(TempInstallerName);
    DisarmCleanup();
    return false;
  }
  if (GlueError) {
    FileDelete(TempInstallerName);
    DisarmCleanup();
    if (GlueFailureReason[0] != '\0') {
      TellProblem(GlueFailureReason);
    } else {
      TellAboutFile(Settings.Installer, "could not be written");
    }
    ShowMessageDialog(owner, 152);
    return false;
  }
  // One rename replaces an old installer whole; when it fails, the old file
  // stays and the new one is removed.
  if (!FileRename(TempInstallerName, Settings.Installer)) {
    FileDelete(TempInstallerName);
    DisarmCleanup();
    TellAboutFile(Settings.Installer, "could not take its name");
    ShowMessageDialog(owner, 152);
    return false;
  }
  DisarmCleanup();
  if (AutoMode != 0) {
    EndProgressWindow();
    return true;
  }
  BuildSucceeded = 1;
  ShowMessageDialog(owner, 153);
  return true;
}

}  // namespace

int32_t GetFileSizeOrFail(const char* path, HWND owner, const char* text) {
  FileHandle file = FileOpenRead(path);
  if (file == InvalidFile) {
    if (text != nullptr) {
      TellAboutFile(path, "cannot be opened");
      ReportError(owner, text);
    }
    return SizeFailure;
  }
  int64_t size = FileSize(file);
  FileClose(file);
  if (size > INT32_MAX) {
    TellAboutFile(path, "2 GB or more: an installer entry holds less than 2 GB");
    ReportError(owner, TooLargeText);
    return SizeFailure;
  }
  return size < 0 ? SizeFailure : static_cast<int32_t>(size);
}

void CloseInstallerDialogs() {
  FileNamePart(Settings.ProjectorFile);
  size_t n = std::strlen(PathFileName);
  if (n <= 4) return;
  char name[2560];
  std::memcpy(name, PathFileName, n - 4);
  name[n - 4] = '\0';
  bool found = false;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
    char title[64];
    GetWindowText(w, title, sizeof title);
    if (strcasecmp(title, name) != 0) continue;
    char class_name[64];
    GetClassName(w, class_name, sizeof class_name);
    if (std::strcmp(class_name, "#32770") != 0) continue;
    MSG msg;
    SendMessage(w, WM_COMMAND, IDCANCEL, 0);
    PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
    SendMessage(w, WM_COMMAND, IDNO, 0);
    PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
    found = true;
  }
  if (found) SleepMilliseconds(500);
}

void StartBuild(HWND owner) {
  BuildOwner = owner;
  // No progress window may stand over a message dialog.
  BeforeMessageDialog = EndProgressWindow;
  if (Settings.CompressInstaller &&
      DialogBoxParam(nullptr, 107 + SkinOffset + NtDialogOffset, owner, ProgressWindowProc, 0) != -1) {
    return;
  }
  BuildPending = 0;
  BuildInstaller(owner);
}

void BuildInstaller(HWND owner) {
  bool done = RunBuild(owner);
  EndProgressWindow();
  if (!done && AutoMode != 0) RunExitCode = 1;
}

void ResetBuildState() {
  TempInstallerName[0] = '\0';
  ResetRecords();
  ResetProgressState();
  DisarmCleanup();
}
