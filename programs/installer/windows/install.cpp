// The Windows installer: reads its record, opens its own file as the
// archive, checks every piece, asks the record's question, and installs the
// screensaver for the user alone, without administrator rights, into
// %LOCALAPPDATA%\Lumivert\Screensavers\NAME (or /D=DIR), or for all users:
// the .scr in the system folder, where the Screen Saver Settings dialog lists
// it, its files in %ProgramFiles%\Lumivert\NAME. Every file is written under
// a temporary name first, in a transaction with a journal (transaction.h),
// so a failure or a kill at any point puts back what was there. It sets the
// user's screensaver and adds an uninstall entry whose command (the
// installer program, kept in the folder as uninstall.exe) removes what the
// manifest lists. The command line is in options.h.
// The block stream before the shell headers, which declare a global `byte`.
#include "core/lzhuf/stream.h"
#include "programs/installer/windows/install.h"

#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/glue/verify.h"
#include "os/bytes.h"
#include "os/file.h"
#include "os/wide.h"
#include "core/records/records.h"
#include "programs/common/pieces.h"
#include "programs/common/win32.h"
#include "programs/installer/windows/entry.h"
#include "programs/installer/windows/files.h"
#include "programs/installer/windows/lock.h"
#include "programs/installer/windows/log.h"
#include "programs/installer/windows/manifest.h"
#include "programs/installer/windows/options.h"
#include "programs/installer/windows/registry.h"
#include "programs/installer/windows/transaction.h"
#include "programs/installer/windows/ui.h"

namespace {

constexpr int ExitInstalled = 0;
constexpr int ExitFailed = 1;
constexpr int ExitDeclined = 2;

const wchar_t* const UninstallerName = L"uninstall.exe";
// How long a run waits for another one in the same folder to end.
constexpr DWORD LockWaitMilliseconds = 120000;

uint8_t Record[InstallerRecordSize];

bool Silent;
std::wstring Title = L"Screensaver";

std::wstring Field(int offset, int width) { return RecordWide(Record, offset, width); }
std::string FieldText(int offset, int width) { return RecordText(Record + offset, width); }

int Fail(const std::wstring& reason) {
  Step(L"failed: " + reason);
  TellStdErr("installer: " + Narrow(reason));
  if (!Silent) {
    std::wstring error = Field(InstallerMessages + 2 * InstallerMessageWidth, InstallerMessageWidth);
    ProgressClose();
    ShowMessage(Title, error.empty() ? reason : error + L"\n\n" + reason, MB_ICONERROR);
  }
  return ExitFailed;
}

// The usual folder of an install: per user, or for all users.
std::wstring DefaultTarget(const std::wstring& name, bool all_users) {
  wchar_t base[MAX_PATH] = L"";
  int where = all_users ? CSIDL_PROGRAM_FILES : CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE;
  if (SHGetFolderPathW(nullptr, where, nullptr, 0, base) != S_OK) return L"";
  return std::wstring(base) + (all_users ? L"\\Lumivert\\" : L"\\Lumivert\\Screensavers\\") + name;
}

// The same program with the same options, started with administrator
// rights (the system asks the user); its exit status, or -1 when the user
// or the system refused.
int RunElevated(const Options& options) {
  std::wstring self = OwnFile();
  std::wstring parameters = OptionsLine(options);
  Step(L"restart with administrator rights: " + parameters);
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  run.lpVerb = L"runas";
  run.lpFile = self.c_str();
  run.lpParameters = parameters.c_str();
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&run) || run.hProcess == nullptr) return -1;
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD code = ExitFailed;
  GetExitCodeProcess(run.hProcess, &code);
  CloseHandle(run.hProcess);
  return static_cast<int>(code);
}

// The project's web link, from the screensaver's own record, when it has one.
std::wstring ProjectLink(const std::string& saver_entry) {
  const GlueEntry* e = GlueFind(saver_entry.c_str(), FindData);
  uint8_t tagged[RecordHeaderSize + SaverRecordSize];
  if (e == nullptr || !GlueReadEntryData(saver_entry.c_str(), EntryMarkerPosition(*e), tagged, sizeof tagged) ||
      LoadI32(tagged + 4) != SaverRecordSize || !UnpackRecord(tagged)) {
    return L"";
  }
  const uint8_t* record = tagged + RecordHeaderSize;
  std::string url = RecordText(record + SaverLinkUrl, SaverLinkUrlWidth);
  size_t scheme = url.find("://");
  bool letters = scheme != std::string::npos && scheme > 0;
  for (size_t i = 0; letters && i < scheme; ++i) letters = (url[i] >= 'a' && url[i] <= 'z') || (url[i] >= 'A' && url[i] <= 'Z');
  return LoadI32(record + SaverLinkX) != -1 && letters ? Widen(url) : L"";
}

// ---------------------------------------------------------------------------
// The pieces.
int64_t ProgressDone;
int64_t ProgressTotal;
int Ticks;

void CountRead(int32_t bytes) {
  ProgressSet(ProgressDone += bytes, ProgressTotal);
}

void Tick() {
  if (++Ticks % 64 == 0) PumpWindowMessages();
}

// File names as Windows takes them: a plain name is one Windows gives a file
// in the folder, and two names that differ only in the case of their
// letters are one file.
bool PlainFileName(const std::string& name) { return WindowsNameIsSafe(Widen(name)); }
bool SameFile(const std::string& a, const std::string& b) { return Lower(Widen(a)) == Lower(Widen(b)); }

// What is wrong with a piece, as the user reads it.
std::wstring PieceFaultText(const std::wstring& self, const Piece& p, PieceFault fault) {
  std::wstring file = Widen(p.File);
  switch (fault) {
    case PieceFault::Missing:
      return self + L": the piece " + Widen(p.Entry) + L" is missing.";
    case PieceFault::NotPlain:
      return L"The file name \"" + file + L"\" of the piece " + Widen(p.Entry) + L" is not a plain file name.";
    case PieceFault::SameFile:
      return L"Two pieces are both named \"" + file + L"\".";
    case PieceFault::OwnName:
    case PieceFault::None:
      break;
  }
  return L"A piece is named like the install's own records (" + file + L").";
}

// Writes a piece into its temporary; false with the reason.
bool WritePiece(const Transaction& t, const TransactionFile& file, const Piece& p, std::wstring* why) {
  FileHandle out = CreateTemporary(t, file);
  if (out == InvalidFile) {
    *why = TemporaryOf(t, file) + L": " + Widen(FileErrorText());
    return false;
  }
  const GlueEntry* e = GlueFind(p.Entry.c_str(), FindData);
  int32_t stored = e != nullptr ? EntryStoredSize(*e) : 0;
  bool compressed = e != nullptr && EntryKind(*e) == KindCompressed;
  int64_t before = ProgressDone;
  GlueSetExtractHandle(out);
  bool ok = GlueExtract(p.Entry.c_str(), nullptr, StreamProgress{Tick, CountRead}) != 0;
  DWORD code = static_cast<DWORD>(FileErrorCode());
  GlueSetExtractTarget(nullptr);
  if (ok && !KeepTemporary(out)) {
    code = static_cast<DWORD>(FileErrorCode());
    ok = false;
  } else if (!ok) {
    FileClose(out);  // and the system deletes it
  }
  if (!ok) {
    *why = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL
               ? FolderOf(t, file) + L": the disk is full while " + Widen(p.File) + L" is written"
               : L"The piece " + Widen(p.Entry) + L" cannot be unpacked to " + FolderOf(t, file) + L" (" +
                     Widen(GlueFailureReason[0] ? GlueFailureReason : FileErrorText()) + L")";
    return false;
  }
  if (!compressed || ProgressDone < before + stored) ProgressDone = before + stored;
  ProgressSet(ProgressDone, ProgressTotal);
  return true;
}

bool WriteText(const Transaction& t, const TransactionFile& file, const std::string& text, std::wstring* why) {
  FileHandle out = CreateTemporary(t, file);
  bool ok = out != InvalidFile && FileWrite(out, text.data(), text.size()) == static_cast<int64_t>(text.size());
  if (ok) {
    ok = KeepTemporary(out);
  } else {
    FileClose(out);
  }
  if (!ok) *why = FolderOf(t, file) + L"\\" + file.File + L": " + Widen(FileErrorText());
  return ok;
}

// ---------------------------------------------------------------------------
// After installing.
void ActionAfterInstall(int action, const std::wstring& folder, const std::wstring& saver, const std::wstring& readme,
                        const std::wstring& name) {
  if (action == ActionStartSaver) {
    HANDLE p = StartProcess(saver, QuoteArgument(saver) + L" /s", folder, 0, nullptr);
    if (p == nullptr) {
      ShowMessage(Title, L"The screensaver could not be started.", MB_ICONWARNING);
    } else {
      CloseHandle(p);
    }
  } else if (action == ActionDisplaySettings) {
    // The system's own "Install" verb of a screensaver file: the display
    // settings open on their screensaver page with this one chosen.
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring rundll = std::wstring(system) + L"\\rundll32.exe";
    HANDLE p = StartProcess(rundll, L"rundll32.exe desk.cpl,InstallScreenSaver " + saver, folder, 0, nullptr);
    if (p == nullptr) {
      ShowMessage(Title, L"Open the screensaver settings and choose \"" + name + L"\".", MB_ICONINFORMATION);
    } else {
      CloseHandle(p);
    }
  } else if (action == ActionReadme) {
    std::wstring path = folder + L"\\" + readme;
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, folder.c_str(),
                                                          SW_SHOWNORMAL));
    if (result <= 32) ShowMessage(Title, L"Read me: " + path, MB_ICONINFORMATION);
  }
}

// A step's answer when the install goes on.
constexpr int GoOn = -1;

// What an install will do, read from the record and the archive and checked
// before anything is written.
struct InstallPlan {
  std::string Saver;           // the screensaver program's file name, NAME.scr
  std::string Name;            // the screensaver's name
  std::vector<Piece> Pieces;   // PiecesFromRecord's order, then the uninstaller
  std::string Readme;          // the readme's file name (for the action after installing)
  bool ReadmeCarried = false;  // the archive carries the readme
};

// The plan step: the archive checked, the pieces listed and checked (the
// record was checked when it was read). GoOn, or the run's status.
int PlanInstall(InstallPlan* plan) {
  // Its own file, as an archive, every piece checked before anything is written.
  GlueResetErrors(0);
  std::wstring self = OwnFile();
  if (GlueOpen(nullptr) == InvalidFile) return Fail(self + L": the installer's pieces cannot be read.");
  char reason[GlueReasonSize];
  if (!GlueVerifyArchive(reason)) return Fail(self + L": " + Widen(reason));

  std::string saver = FieldText(InstallerSaverName, InstallerSaverNameWidth);
  std::string name = saver.size() > 4 ? saver.substr(0, saver.size() - 4) : saver;
  Title = Widen(name);
  std::vector<Piece> pieces = PiecesFromRecord(Record, saver);
  pieces.push_back({"INSTALLER", Narrow(UninstallerName), true});
  std::string readme = FieldText(InstallerReadme, InstallerReadmeWidth);
  bool readme_carried = GlueFind("README", FindData) != nullptr;

  // Whatever the record says, every file stays inside the folder.
  if (!WindowsNameIsSafe(name)) return Fail(L"The screensaver's name \"" + Widen(name) + L"\" is not a plain name.");
  PieceProblem fault = CheckPieces(pieces, {PlainFileName, SameFile}, {Narrow(ManifestName), Narrow(JournalName)});
  if (fault.Fault != PieceFault::None) return Fail(PieceFaultText(self, pieces[fault.Index], fault.Fault));
  *plan = InstallPlan{saver, name, std::move(pieces), readme, readme_carried};
  return GoOn;
}

void Unlock(HANDLE held) {
  if (held == nullptr) return;
  ReleaseMutex(held);
  CloseHandle(held);
}

// The user's choice: one run at a time in the folder, from here to the end
// (the question included), and the question with the choice of an install
// for all users, which needs administrator rights: a run without them starts
// itself again with them and hands on its answer, and its status is this
// run's. GoOn with *lock held (or nullptr and *why when the folder cannot
// be locked) and *all_users as chosen; else the run's status.
int ChooseInstall(const Options& options, bool* all_users, HANDLE* lock, std::wstring* why) {
  // The folder follows the answer when it asks for all users.
  auto folder_for = [&](bool for_all) { return options.Target.empty() ? DefaultTarget(Title, for_all) : options.Target; };
  auto lock_folder = [&](bool for_all) {
    std::wstring folder = folder_for(for_all);
    return folder.empty() || !FolderProblem(folder).empty() ? nullptr
                                                            : LockFolder(folder, Title, Silent, LockWaitMilliseconds, why);
  };
  *all_users = options.AllUsers;
  *lock = lock_folder(*all_users);
  if (*lock == nullptr && !why->empty()) return Fail(*why);

  std::wstring question = Field(InstallerMessages, InstallerMessageWidth);
  if (!Silent && !options.Elevated && !question.empty()) {
    std::wstring yes = Field(InstallerYes, InstallerYesWidth);
    std::wstring no = Field(InstallerNo, InstallerNoWidth);
    if (!AskQuestion(Title, question, yes.empty() ? L"Yes" : yes, no.empty() ? L"No" : no, all_users)) {
      Step(L"declined");
      return ExitDeclined;
    }
  }
  if (*all_users && !IsAdministrator()) {
    if (options.Elevated) return Fail(L"An install for all users needs administrator rights.");
    Options again = options;
    again.AllUsers = true;
    again.Elevated = true;
    GlueClose(GlueReaderHandle());
    Unlock(*lock);  // the run with the rights takes it
    int status = RunElevated(again);
    if (status < 0) {
      return Fail(L"An install for all users needs administrator rights, and they were not given. Run the "
                  L"installer again and install for this user only, or as an administrator.");
    }
    Step(L"the run with administrator rights ended with " + std::to_wstring(status));
    return status;
  }
  if (*all_users != options.AllUsers && options.Target.empty()) {
    Unlock(*lock);
    *lock = lock_folder(*all_users);
  }
  return GoOn;
}

// What the place step leaves for the register step: the transaction with
// every file in place and its journal, not yet committed, and what the
// registration writes.
struct PlacedInstall {
  Transaction T;
  std::wstring Usual;      // the usual folder of an install for this scope
  std::wstring SaverPath;  // the screensaver the system starts
  Manifest Now;            // what the manifest says (in the folder now)
  std::wstring Key;        // the uninstall entry's key
  std::wstring SaverKey;   // for all users: the key that names the folder
  std::wstring Link;       // the project's web link, or empty
  int64_t SizeKib = 0;     // the pieces' size for the uninstall entry
};

// The place step: the folder checked, recovered from an interrupted run and
// made, the room checked, the plan written to the journal, then every piece
// and the manifest written under temporary names and put in place. GoOn
// with the transaction open; else the run's status, with what was placed
// put back.
int PlaceInstall(const Options& options, const InstallPlan& plan, bool all_users, HANDLE lock, std::wstring why,
                 PlacedInstall* placed) {
  const std::vector<Piece>& pieces = plan.Pieces;
  Transaction& t = placed->T;
  t.AllUsers = all_users;
  HKEY root = all_users ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  std::wstring& usual = placed->Usual;
  usual = DefaultTarget(Title, all_users);
  t.Folder = options.Target.empty() ? DefaultTarget(Title, all_users) : options.Target;
  if (t.Folder.empty()) {
    return Fail(all_users ? L"The folder for programs (Program Files) is not known."
                          : L"The folder for the user's programs (local application data) is not known.");
  }
  std::wstring problem = FolderProblem(t.Folder);
  if (!problem.empty()) return Fail(L"/D=" + t.Folder + L": " + problem + L".");
  if (lock == nullptr) return Fail(why);
  std::wstring system = SystemFolder();
  if (all_users && system.empty()) return Fail(L"The system folder is not known.");
  // What an interrupted run left in the folder is finished or undone.
  if (!RecoverFolder(t.Folder, &why)) return Fail(why);

  // A folder where a file goes is the user's: it is neither replaced nor
  // stepped aside (a folder set aside would be lost with the earlier files).
  std::vector<std::wstring> targets;
  for (const Piece& p : pieces) targets.push_back(t.Folder + L"\\" + Widen(p.File));
  targets.push_back(t.Folder + L"\\" + ManifestName);
  targets.push_back(t.Folder + L"\\" + JournalName);
  if (all_users) targets.push_back(system + L"\\" + Widen(plan.Saver));
  for (const std::wstring& path : targets) {
    if (IsFolder(path)) return Fail(path + L" is a folder. Move it away, then run the installer again.");
  }

  if (!Silent) {
    std::wstring unpacking = Field(InstallerMessages + 4 * InstallerMessageWidth, InstallerMessageWidth);
    ProgressOpen(Title, unpacking.empty() ? L"Unpacking the screensaver..." : unpacking);
  }

  Step(L"folder " + t.Folder);
  if (!MakeFolders(t.Folder, &t.Made)) return Fail(t.Folder + L": the folder cannot be made (" + WindowsError(GetLastError()) + L").");
  int64_t need = 65536;
  ProgressTotal = 0;
  for (const Piece& p : pieces) {
    const GlueEntry* e = GlueFind(p.Entry.c_str(), FindData);
    need += EntryDataSize(*e);
    ProgressTotal += EntryStoredSize(*e);
  }
  ULARGE_INTEGER room;
  if (GetDiskFreeSpaceExW(t.Folder.c_str(), &room, nullptr, nullptr) && room.QuadPart < static_cast<uint64_t>(need)) {
    RemoveFolders(t.Made);
    return Fail(t.Folder + L": not enough room (" + std::to_wstring(need / 1024) + L" KiB needed, " +
                std::to_wstring(room.QuadPart / 1024) + L" KiB free).");
  }

  // What an earlier install of this saver left: its manifest and the
  // screensaver the user had before it.
  std::wstring manifest_path = t.Folder + L"\\" + ManifestName;
  Manifest earlier;
  bool reinstall = ReadManifest(manifest_path, &earlier);
  std::wstring& saver_path = placed->SaverPath;
  saver_path = (all_users ? system : t.Folder) + L"\\" + Widen(plan.Saver);
  Manifest& now = placed->Now;
  std::wstring current;
  bool has_current = ReadUserValue(DesktopKey, L"SCRNSAVE.EXE", &current);
  if (reinstall && NamesThisSaver(current, saver_path)) {
    now.PreviousSaver = earlier.PreviousSaver;
    now.HadPreviousSaver = earlier.HadPreviousSaver;
  } else if (has_current && !NamesThisSaver(current, saver_path)) {
    now.PreviousSaver = current;
    now.HadPreviousSaver = true;
  }
  for (const Piece& p : pieces) now.Files.push_back(Widen(p.File));
  if (all_users) now.SystemFiles.push_back(Widen(plan.Saver));
  now.AllUsers = all_users;
  std::wstring& key = placed->Key;
  key = UninstallKeyFor(Title, t.Folder, usual);
  now.UninstallKey = key;
  std::wstring& saver_key = placed->SaverKey;
  saver_key = std::wstring(MachineSaversKey) + Title;

  // The plan, in the journal before anything is made.
  std::wstring existing;
  t.Saver = Widen(plan.Saver);
  for (const Piece& p : pieces) {
    std::wstring file = Widen(p.File);
    t.Files.push_back(TransactionFile{file, Exists(t.Folder + L"\\" + file), false});
  }
  if (all_users) t.Files.push_back(TransactionFile{Widen(plan.Saver), Exists(saver_path), true});
  t.Files.push_back(TransactionFile{ManifestName, Exists(manifest_path), false});
  for (const std::wstring& old : earlier.Files) {
    bool kept = false;
    for (const std::wstring& f : now.Files) kept = kept || Lower(f) == Lower(old);
    if (!kept) t.Drop.push_back(old);
  }
  t.HadSaverBefore = has_current;
  t.SaverBefore = current;
  if (!ReadValue(root, key, L"UninstallString", &existing)) t.Keys.push_back(key);
  if (all_users && !ReadValue(root, saver_key, L"InstallLocation", &existing)) t.Keys.push_back(saver_key);
  if (!BeginTransaction(&t, &why)) {
    RemoveFolders(t.Made);
    return Fail(why);
  }

  ProgressDone = 0;
  bool written = true;
  for (size_t i = 0; i < pieces.size() && written; ++i) written = WritePiece(t, t.Files[i], pieces[i], &why);
  // The all-users .scr: the same piece again, into the system folder.
  if (written && all_users) written = WritePiece(t, t.Files[pieces.size()], pieces[0], &why);
  placed->Link = ProjectLink(pieces[0].Entry);
  int64_t size_kib = 0;
  for (const Piece& p : pieces) size_kib += EntryDataSize(*GlueFind(p.Entry.c_str(), FindData));
  placed->SizeKib = size_kib;
  GlueClose(GlueReaderHandle());
  if (!written || !WriteText(t, t.Files.back(), ManifestText(now), &why) || !PlaceFiles(&t, &why)) {
    UndoTransaction(&t);
    return Fail(why);
  }
  return GoOn;
}

// The register step: the user's screensaver and the uninstall entry (for
// all users also where the saver in the system folder finds its pieces),
// then the transaction committed; the user told, and the action after
// installing. A failure puts back all the run did.
int RegisterInstall(const InstallPlan& plan, PlacedInstall* placed) {
  Transaction& t = placed->T;
  bool all_users = t.AllUsers;
  HKEY root = all_users ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring& key = placed->Key;
  const std::wstring& saver_key = placed->SaverKey;
  const std::wstring& usual = placed->Usual;
  const std::wstring& saver_path = placed->SaverPath;
  std::wstring existing, why;
  EntryFacts facts{Title, t.Folder, saver_path, t.Folder + L"\\" + UninstallerName, placed->Link,
                   (placed->SizeKib + 1023) / 1024};
  Step(L"registry " + std::wstring(all_users ? L"HKLM\\" : L"HKCU\\") + key);
  bool registered = WriteUserValue(DesktopKey, L"SCRNSAVE.EXE", ShortPath(saver_path)) &&
                    WriteUserValue(DesktopKey, L"ScreenSaveActive", L"1") && WriteUninstallEntry(root, key, facts) &&
                    (!all_users || WriteValue(root, saver_key, L"InstallLocation", t.Folder));
  if (!registered) {
    DWORD code = GetLastError();
    UndoTransaction(&t);
    return Fail(L"The screensaver cannot be registered (" + WindowsError(code) + L").");
  }
  // An entry of an earlier install into this folder under the name every
  // install had before one key was kept per folder.
  std::wstring shared_key = UninstallKeyFor(Title, usual, usual);
  if (key != shared_key && ReadValue(root, shared_key, L"InstallLocation", &existing) && Lower(existing) == Lower(t.Folder)) {
    Step(L"registry delete " + shared_key);
    DeleteKey(root, shared_key);
  }
  if (!CommitTransaction(&t, &why)) {
    UndoTransaction(&t);
    return Fail(why);
  }
  FinishTransaction(&t);

  ProgressClose();
  Step(L"installed in " + t.Folder);
  TellStdErr("installer: the screensaver \"" + plan.Name + "\" is in " + Narrow(t.Folder) +
             (all_users ? " (for all users; " + Narrow(saver_path) + ")" : ""));
  if (Silent) return ExitInstalled;
  std::wstring installed = Field(InstallerMessages + InstallerMessageWidth, InstallerMessageWidth);
  ShowMessage(Title, installed.empty() ? L"Installed." : installed, MB_ICONINFORMATION);
  int action = static_cast<int>(LoadU32(Record + InstallerAction) & 0xFF);
  // The readme that is shown is the one just installed, never another path.
  if (action == ActionReadme && !plan.ReadmeCarried) action = ActionNothing;
  ActionAfterInstall(action, t.Folder, saver_path, Widen(plan.Readme), Title);
  return ExitInstalled;
}

// An install, as the builder's plan and write are: plan, the user's choice,
// place, register.
int Install(const Options& options) {
  InstallPlan plan;
  int status = PlanInstall(&plan);
  if (status != GoOn) return status;
  bool all_users = false;
  HANDLE lock = nullptr;
  std::wstring why;
  status = ChooseInstall(options, &all_users, &lock, &why);
  if (status != GoOn) return status;
  PlacedInstall placed;
  status = PlaceInstall(options, plan, all_users, lock, why, &placed);
  if (status != GoOn) return status;
  return RegisterInstall(plan, &placed);
}

// Uninstallers that stepped out of their folders earlier (see Uninstall) and
// are no longer running: only names of the form this program gives them,
// ~lumivert-uninstall-PID.exe, in the temporary folder.
void RemoveSteppedOutUninstallers() {
  wchar_t temp[MAX_PATH] = L"";
  if (GetTempPathW(MAX_PATH, temp) == 0) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((std::wstring(temp) + L"~lumivert-uninstall-*.exe").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::wstring start = L"~lumivert-uninstall-";
  do {
    std::wstring n = found.cFileName;
    bool ours = n.size() > start.size() + 4 && n.compare(n.size() - 4, 4, L".exe") == 0 &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    for (size_t i = start.size(); ours && i < n.size() - 4; ++i) ours = n[i] >= L'0' && n[i] <= L'9';
    if (ours) DeleteFileW((std::wstring(temp) + n).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Removes what the manifest beside this program lists, the registration,
// this program and the folder.
int Uninstall(const Options& options) {
  std::string saver = FieldText(InstallerSaverName, InstallerSaverNameWidth);
  std::string name = saver.size() > 4 ? saver.substr(0, saver.size() - 4) : saver;
  Title = Widen(name);
  if (!WindowsNameIsSafe(name) || !WindowsNameIsSafe(saver)) return Fail(L"This uninstaller's settings are damaged.");
  std::wstring folder = OwnFolder();
  std::wstring manifest_path = folder + L"\\" + ManifestName;
  Manifest manifest;
  bool listed = ReadManifest(manifest_path, &manifest);
  // An install for all users is removed with administrator rights.
  if (listed && manifest.AllUsers && !IsAdministrator()) {
    if (options.Elevated) return Fail(L"Removing a screensaver installed for all users needs administrator rights.");
    Options again = options;
    again.Elevated = true;
    int status = RunElevated(again);
    if (status < 0) return Fail(L"Removing a screensaver installed for all users needs administrator rights.");
    return status;
  }
  std::wstring why;
  HANDLE lock = LockFolder(folder, Title, Silent, LockWaitMilliseconds, &why);
  if (lock == nullptr) return Fail(why);
  if (!RecoverFolder(folder, &why)) return Fail(why);
  manifest = Manifest();
  if (!ReadManifest(manifest_path, &manifest)) {
    return Fail(folder + L" holds no record of an installed screensaver (" + ManifestName + L").");
  }
  if (!Silent && !options.Elevated &&
      MessageBoxW(nullptr, (L"Remove the screensaver \"" + Title + L"\" and its files?").c_str(), Title.c_str(),
                  MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
    Step(L"declined");
    return ExitDeclined;
  }
  HKEY root = manifest.AllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  std::wstring system = SystemFolder();
  // This program, unless a recovery moved it out of the folder already.
  std::wstring self = SteppedOutSelf().empty() ? OwnFile() : SteppedOutSelf();
  std::wstring saver_path = (manifest.AllUsers ? system : folder) + L"\\" + Widen(saver);
  std::wstring current;
  if (ReadUserValue(DesktopKey, L"SCRNSAVE.EXE", &current) && NamesThisSaver(current, saver_path)) {
    bool back = manifest.HadPreviousSaver && !manifest.PreviousSaver.empty() && Exists(manifest.PreviousSaver);
    Step(L"registry SCRNSAVE.EXE");
    if (back) {
      WriteUserValue(DesktopKey, L"SCRNSAVE.EXE", manifest.PreviousSaver);
    } else {
      DeleteUserValue(DesktopKey, L"SCRNSAVE.EXE");
    }
  }
  std::wstring key = manifest.UninstallKey.empty() ? UninstallKeyFor(Title, folder, folder) : manifest.UninstallKey;
  Step(L"registry delete " + key);
  DeleteKey(root, key);
  if (manifest.AllUsers) {
    Step(L"registry delete " + std::wstring(MachineSaversKey) + Title);
    DeleteKey(root, std::wstring(MachineSaversKey) + Title);
  }
  bool all = true;
  for (const std::wstring& f : manifest.SystemFiles) {
    std::wstring path = system + L"\\" + f;
    if (!Exists(path)) continue;
    Step(L"delete " + path);
    if (!DeleteFileW(path.c_str())) all = false;
  }
  for (const std::wstring& f : manifest.Files) {
    std::wstring path = folder + L"\\" + f;
    if (Lower(path) == Lower(self) || !Exists(path)) continue;
    Step(L"delete " + path);
    if (!DeleteFileW(path.c_str())) all = false;
  }
  Step(L"delete " + manifest_path);
  DeleteFileW(manifest_path.c_str());
  // This program last. A running program cannot be deleted on Windows, but
  // it can be renamed: it steps out into the temporary folder and goes when
  // it next can.
  if (Exists(self) && !DeleteFileW(self.c_str()) && SteppedOutSelf().empty()) StepOut(self);
  // The folder, when nothing of the user's is left in it.
  bool folder_gone = RemoveDirectoryW(folder.c_str()) != 0 || !Exists(folder);
  // The folders above, when this was a usual place and nothing else is there.
  for (bool for_all : {false, true}) {
    if (!folder_gone || Lower(DefaultTarget(Title, for_all)) != Lower(folder)) continue;
    std::wstring above = folder.substr(0, folder.find_last_of(L'\\'));
    if (RemoveDirectoryW(above.c_str()) && !for_all) RemoveDirectoryW(above.substr(0, above.find_last_of(L'\\')).c_str());
  }
  if (!all) return Fail(L"Some files in " + folder + L" could not be removed; they may be in use.");
  Step(L"removed");
  TellStdErr("installer: the screensaver \"" + name + "\" is removed" +
             (folder_gone ? "" : "; " + Narrow(folder) + " stays: it holds files that are not the screensaver's"));
  if (!Silent) ShowMessage(Title, L"The screensaver \"" + Title + L"\" is removed.", MB_ICONINFORMATION);
  return ExitInstalled;
}

int Run(const Options& options, const volatile unsigned char* area, size_t area_size) {
  int read = ReadOwnRecord(area, area_size, InstallerRecordSize, Record);
  if (read == 0) {
    TellStdErr("installer: this installer is incomplete: its settings were never written.");
    if (!Silent) ShowMessage(Title, L"This installer is incomplete: its settings were never written.", MB_ICONERROR);
    return ExitDeclined;
  }
  if (read < 0) return Fail(L"This installer's settings are damaged.");
  if (!options.Problem.empty()) return Fail(options.Problem);
  RemoveSteppedOutUninstallers();
  return options.Uninstall ? Uninstall(options) : Install(options);
}

}  // namespace

int RunWindowsInstaller(const volatile unsigned char* area, size_t area_size) {
  Options options = ReadOptions(GetCommandLineW());
  Silent = options.Silent;
  if (!options.Log.empty()) {
    std::wstring why;
    if (!LogOpen(options.Log, &why)) return Fail(why);
  }
  Step(L"start: " + std::wstring(GetCommandLineW()));
  int status = Run(options, area, area_size);
  Step(L"exit " + std::to_wstring(status));
  LogClose();
  return status;
}
