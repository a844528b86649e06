#include "app/builder/plan.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "app/builder/fill_records.h"
#include "app/builder/progress.h"
#include "app/builder/temporary.h"
#include "app/checks/checks.h"
#include "app/checks/paths.h"
#include "app/checks/report.h"
#include "app/shell/ids.h"
#include "core/glue/glue.h"
#include "core/glue/verify.h"
#include "os/bytes.h"
#include "core/records/program_sets.h"
#include "core/records/records.h"
#include "app/settings/settings.h"

using namespace ui;

namespace {

constexpr int32_t SizeFailure = static_cast<int32_t>(FileSizeUnknown);
constexpr char TooLargeText[] = "Input file of 2 GB or more";

const char* RecordEntryName(int field) { return reinterpret_cast<const char*>(InstallerRecord + field); }

// The projector is there, is a Director projector and fits an entry; its
// size is added to the total.
bool CheckProjectorFile(HWND owner, BuildPlan* plan, int32_t* total) {
  const char* path = plan->Inputs.Projector.c_str();
  FileHandle projector = FileOpenRead(path);
  if (projector == InvalidFile) {
    std::string reason = std::string("cannot be opened (") + FileErrorText() +
                         "): give the path of the projector Director made (-pFILE), or choose it in the wizard";
    TellAboutFile(path, reason.c_str());
    ReportError(owner, "Error opening projector");
    return false;
  }
  int64_t projector_size = FileSize(projector);
  FileStampOf(projector, &plan->Projector);
  if (!CheckProjector(owner, projector, nullptr)) {
    FileClose(projector);
    std::string reason = std::string(ProjectorRefusal[0] ? "it is " : "") + ProjectorRefusal +
                         (ProjectorRefusal[0] ? ", not" : "not") +
                         " a Director projector: give the projector Director made (-pFILE)";
    TellAboutFile(path, reason.c_str());
    return false;
  }
  FileClose(projector);
  if (projector_size > INT32_MAX) {
    TellAboutFile(path, "2 GB or more: an installer entry holds less than 2 GB; make the movie's projector smaller");
    ReportError(owner, TooLargeText);
    return false;
  }
  *total += static_cast<int32_t>(projector_size);
  return true;
}

// The sizes of the other inputs. A picture that cannot be opened stops the
// build; an extra file or a readme that cannot be opened is left out.
bool SumInputs(HWND owner, BuildInputs* in, int32_t* total, bool* default_setting_counted) {
  if (in->UsePreview) {
    *total += GetFileSizeOrFail(in->PreviewPicture.c_str(), owner, "Error opening BMP");
    if (*total < 0) return false;
  }
  if (in->SettingsPicture.empty()) {
    *default_setting_counted = true;
  } else if (!SamePath(in->SettingsPicture.c_str(), in->PreviewPicture.c_str())) {
    *total += GetFileSizeOrFail(in->SettingsPicture.c_str(), owner, "Error opening BMP");
    if (*total < 0) return false;
  }
  if (!in->ExtraFile.empty()) {
    int32_t size = GetFileSizeOrFail(in->ExtraFile.c_str(), 0, nullptr);
    if (size < 0) {
      in->ExtraFile.clear();
      Settings.ExtraFile[0] = '\0';
    } else {
      *total += size;
    }
  }
  if (in->PostInstall == 3) {
    int32_t size = GetFileSizeOrFail(in->Readme.c_str(), 0, nullptr);
    if (size < 0) {
      in->PostInstall = 0;
      Settings.PostInstall = 0;
    } else {
      *total += size;
    }
  }
  return !MessageShown;  // an input of 2 GB or more
}

// An installer path that would destroy something the build needs or the
// user has: a folder, a FIFO or a device, or any file the build reads (the
// projector, a picture, the readme, the extra file, the program itself),
// also when reached through a link. Told with both names (the message
// dialog's title says which input); true when refused.
bool InstallerPathRefused(const BuildInputs& in, bool picture_used) {
  const char* installer = in.Installer.c_str();
  FileKind kind = FileKindAt(installer);
  if (kind == FileFolder || kind == FileOther) {
    SetMessageCaption(kind == FileFolder ? "The installer path is a folder" : "The installer path is not a file");
    TellAboutFile(installer, kind == FileFolder ? "it is a folder, not an installer file: name a file in it, "
                                                  "as FOLDER/setup.exe"
                                                : "it is not a regular file (a FIFO, a device or a socket); "
                                                  "an installer is written to a file of its own: name one");
    return true;
  }
  if (kind == FileMissing) return false;
  struct Input {
    const char* What;
    const char* Path;
    bool Used;
    const char* Title;  // at most 47 characters
  };
  const Input inputs[] = {
      {"the projector", in.Projector.c_str(), true, "The installer path is the projector"},
      {"the preview picture", in.PreviewPicture.c_str(), in.UsePreview != 0, "The installer path is the preview picture"},
      {"the settings picture", in.SettingsPicture.c_str(), picture_used, "The installer path is the settings picture"},
      {"the extra file", in.ExtraFile.c_str(), !in.ExtraFile.empty(), "The installer path is the extra file"},
      {"the readme", in.Readme.c_str(), in.PostInstall == 3, "The installer path is the readme"},
      {"the program itself", OwnModulePath(), true, "The installer path is Lumivert itself"},
  };
  for (const Input& input : inputs) {
    if (!input.Used || !FileSameInode(installer, input.Path)) continue;
    SetMessageCaption(input.Title);
    std::string reason = std::string("it is the same file as ") + input.What + " " + input.Path +
                         ", which the installer cannot replace: choose another installer path";
    TellAboutFile(installer, reason.c_str());
    return true;
  }
  return false;
}

// The program's own archive, with every piece where its directory says.
FileHandle OpenSourceArchive(HWND owner, int target) {
  GlueResetErrors(1);
  FileHandle source = GlueOpen(nullptr);
  if (source == InvalidFile) {
    TellAboutFile(OwnModulePath(), "does not carry the program's archive: reinstall Lumivert");
    ReportError(owner, "Error opening file");
    return InvalidFile;
  }
  char problem[GlueReasonSize];
  if (!GlueVerifyArchive(problem)) {
    GlueClose(source);
    std::string reason = std::string(problem) + ": reinstall Lumivert";
    TellAboutFile(OwnModulePath(), reason.c_str());
    ReportError(owner, "Error opening file");
    return InvalidFile;
  }
  // The project's program set must be there (a lumivert built without the
  // Windows programs has only the Linux set).
  for (const ProgramEntryNames& program : ProgramEntries) {
    const char* own = OwnProgramEntry(target, program.Installer);
    if (GlueFind(own, FindData) == nullptr) {
      GlueClose(source);
      std::string reason = std::string("carries no ") + TargetSystemNames[target] + " programs (" + own +
                           " is missing): use a Lumivert that carries them, or make an installer for " +
                           TargetSystemNames[target == TargetWindows ? TargetLinux : TargetWindows] +
                           " instead";
      TellAboutFile(OwnModulePath(), reason.c_str());
      ReportError(owner, "Error opening file");
      return InvalidFile;
    }
  }
  return source;
}

// The progress bar's range, and the total the installer record carries for
// the installer's own bar.
void SetProgressTotal(int target, int32_t total, bool default_setting_counted) {
  if (ProgressBar == 0) return;
  int64_t sum = static_cast<int64_t>(total) + GlueStoredSize(OwnProgramEntry(target, RecordEntryName(InstallerSaverEntry))) +
                GlueStoredSize(OwnProgramEntry(target, RecordEntryName(InstallerDllEntry)));
  if (default_setting_counted) sum += GlueStoredSize(RecordEntryName(InstallerSettingEntry));
  // A 32-bit range, so that totals of 64 MiB and more still fill the bar.
  // The idle starter, copied last, is left out: the bar is full as it is
  // copied, as the position trails the bytes by one block.
  SendMessage(ProgressBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(sum / 1024));
  StoreI32(InstallerRecord + InstallerProgressTotal, static_cast<int32_t>(sum));
}

}  // namespace

BuildInputs TakeBuildInputs() {
  static_assert(MessageSlots == InstallerMessageCount);
  static_assert(sizeof Settings.SaverMsg1 == SaverMessage1Width && sizeof Settings.SaverMsg2 == SaverMessage2Width &&
                sizeof Settings.SaverMsg3 == SaverMessage3Width);
  BuildInputs in;
  in.Projector = Settings.ProjectorFile;
  in.Installer = Settings.Installer;
  in.PreviewPicture = Settings.PreviewPicture;
  in.UsePreview = Settings.UsePreviewPicture;
  in.SettingsPicture = Settings.SettingsPicture;
  in.ExtraFile = Settings.ExtraFile;
  in.PostInstall = Settings.PostInstall;
  in.Readme = Settings.ReadMe;
  in.Compress = Settings.CompressInstaller;
  in.Target = Settings.TargetSystem;
  in.Interactive = Settings.InteractiveSaver != 0;
  const char* lines[] = {Settings.SaverMsg1, Settings.SaverMsg2, Settings.SaverMsg3};
  for (int i = 0; i < 3; ++i) in.SaverMessages[i] = RecordText(reinterpret_cast<const uint8_t*>(lines[i]), SaverMessage1Width);
  for (int slot = 0; slot < MessageSlots; ++slot) {
    ActiveInstallerMessage(slot, in.InstallerMessages[slot], InstallerMessageWidth);
  }
  return in;
}

bool PlanBuild(HWND owner, BuildPlan* plan) {
  TempInstallerName[0] = '\0';
  plan->Inputs = TakeBuildInputs();
  BuildInputs& in = plan->Inputs;
  plan->Compress = in.Compress ? TransferCompress : 0;
  int32_t total = 0;
  MessageShown = 0;

  char url[SaverLinkUrlWidth];
  int x, y, width, height;
  plan->PictureUsable = ResolveSettingsLink(url, &x, &y, &width, &height) != 0;
  SetRecordText(SaverRecord + SaverLinkUrl, url, SaverLinkUrlWidth);
  StoreI32(SaverRecord + SaverLinkX, x);
  StoreI32(SaverRecord + SaverLinkY, y);
  StoreI32(SaverRecord + SaverLinkWidth, width);
  StoreI32(SaverRecord + SaverLinkHeight, height);

  if (!CheckProjectorFile(owner, plan, &total)) return false;
  bool default_setting_counted = false;
  if (!SumInputs(owner, &in, &total, &default_setting_counted)) return false;
  if (InstallerPathRefused(in, plan->PictureUsable && !in.SettingsPicture.empty())) {
    ShowMessageDialog(owner, MessageCannotCreate);
    return false;
  }
  CloseInstallerDialogs(in.Projector.c_str());

  plan->Source = OpenSourceArchive(owner, in.Target);
  if (plan->Source == InvalidFile) return false;
  SetProgressTotal(in.Target, total, default_setting_counted);
  return true;
}

int32_t GetFileSizeOrFail(const char* path, HWND owner, const char* text) {
  FileHandle file = FileOpenRead(path);
  if (file == InvalidFile) {
    if (text != nullptr) {
      std::string reason = std::string("cannot be opened (") + FileErrorText() + "): choose the picture again";
      TellAboutFile(path, reason.c_str());
      ReportError(owner, text);
    }
    return SizeFailure;
  }
  int64_t size = FileSize(file);
  FileClose(file);
  if (size > INT32_MAX) {
    TellAboutFile(path, "2 GB or more: an installer entry holds less than 2 GB; choose a smaller file");
    ReportError(owner, TooLargeText);
    return SizeFailure;
  }
  return size < 0 ? SizeFailure : static_cast<int32_t>(size);
}

void CloseInstallerDialogs(const char* projector) {
  FileNamePart(projector);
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
