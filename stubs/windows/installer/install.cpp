// The Windows installer: reads its record, opens its own file as the
// archive, checks every piece, asks the record's question, and installs the
// screensaver for the user alone, without administrator rights, into
// %LOCALAPPDATA%\Lumivert\Screensavers\NAME (or /D=DIR). Every file is
// written under a temporary name first; then the new files take their names
// while the files of an earlier install step aside, so a failure at any point
// puts back what was there. It sets the user's screensaver and adds an
// uninstall entry whose command (the installer program, kept in the folder as
// uninstall.exe) removes what the manifest lists.
//
//   /S        silent: no window; exit 0 installed, 1 failure, 2 declined
//   /D=DIR    install into DIR (the rest of the command line, as written)
//   /uninstall   remove the screensaver this uninstaller belongs to
// The block stream before the shell headers, which declare a global `byte`.
#include "lzhuf/stream.h"
#include "stubs/windows/installer/install.h"

#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "glue/glue.h"
#include "glue/verify.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/new_file.h"
#include "platform/wide.h"
#include "records/records.h"
#include "stubs/windows/common/win.h"
#include "stubs/windows/installer/files.h"
#include "stubs/windows/installer/lock.h"
#include "stubs/windows/installer/log.h"
#include "stubs/windows/installer/registry.h"
#include "stubs/windows/installer/transaction.h"
#include "stubs/windows/installer/ui.h"

namespace {

constexpr int ExitInstalled = 0;
constexpr int ExitFailed = 1;
constexpr int ExitDeclined = 2;

const wchar_t* const UninstallerName = L"uninstall.exe";
const wchar_t* const ManifestName = L"Lumivert.manifest";
const char* const ManifestFirstLine = "Lumivert screensaver manifest 1";
// How long a run waits for another one in the same folder to end.
constexpr DWORD LockWaitMilliseconds = 120000;

uint8_t Record[InstallerRecordSize];

struct Options {
  bool Silent = false;
  bool Uninstall = false;
  std::wstring Target;
};

bool Silent;
std::wstring Title = L"Screensaver";

std::wstring Field(int offset, int width) { return RecordWide(Record, offset, width); }
std::string FieldText(int offset, int width) { return RecordText(Record + offset, width); }

int Fail(const std::wstring& reason) {
  TellStdErr("installer: " + Narrow(reason));
  if (!Silent) {
    std::wstring error = Field(InstallerMessages + 2 * InstallerMessageWidth, InstallerMessageWidth);
    ProgressClose();
    ShowMessage(Title, error.empty() ? reason : error + L"\n\n" + reason, MB_ICONERROR);
  }
  return ExitFailed;
}

Options ReadOptions() {
  Options o;
  for (const std::wstring& a : CommandArguments()) {
    if (SameText(a, L"/S")) o.Silent = true;
    if (SameText(a, L"/uninstall")) o.Uninstall = true;
    if (a.size() > 3 && a.compare(0, 3, L"/D=") == 0) o.Target = a.substr(3);
  }
  // /D= is the last option and takes the rest of the line as it stands, so a
  // folder with blanks needs no quotes (the form scripted installs use).
  std::wstring line = GetCommandLineW();
  size_t at = line.find(L" /D=");
  if (at != std::wstring::npos) {
    o.Target = line.substr(at + 4);
    while (!o.Target.empty() && (o.Target.back() == L' ' || o.Target.back() == L'\t')) o.Target.pop_back();
    if (o.Target.size() >= 2 && o.Target.front() == L'"' && o.Target.back() == L'"') {
      o.Target = o.Target.substr(1, o.Target.size() - 2);
    }
  }
  while (o.Target.size() > 3 && (o.Target.back() == L'\\' || o.Target.back() == L'/')) o.Target.pop_back();
  return o;
}

bool Absolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\');
}

std::wstring DefaultTarget(const std::wstring& name) {
  wchar_t base[MAX_PATH] = L"";
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base) != S_OK) return L"";
  return std::wstring(base) + L"\\Lumivert\\Screensavers\\" + name;
}

// Makes the folder and the ones above it that are missing; `made` lists the
// new ones, outermost first.
bool MakeFolders(const std::wstring& folder, std::vector<std::wstring>* made) {
  size_t start = folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\' ? folder.find(L'\\', folder.find(L'\\', 2) + 1)
                                                                                : 2;
  for (size_t i = start; i != std::wstring::npos && i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != L'\\' && folder[i] != L'/') continue;
    std::wstring at = folder.substr(0, i);
    if (at.size() <= 3) continue;  // the drive
    DWORD attributes = GetFileAttributesW(at.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryW(at.c_str(), nullptr)) return false;
      made->push_back(at);
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      SetLastError(ERROR_DIRECTORY);
      return false;
    }
  }
  return true;
}

void RemoveFolders(const std::vector<std::wstring>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

// ---------------------------------------------------------------------------
// The manifest: what an install put in its folder, and the screensaver the
// user had before, which the uninstaller puts back.
struct Manifest {
  std::vector<std::wstring> Files;
  std::wstring PreviousSaver;
  bool HadPreviousSaver = false;
};

bool ReadManifest(const std::wstring& path, Manifest* manifest) {
  FileHandle f = FileOpenRead(Narrow(path).c_str());
  if (f == InvalidFile) return false;
  std::string text(65536, '\0');
  int64_t n = FileRead(f, text.data(), text.size());
  FileClose(f);
  if (n <= 0) return false;
  text.resize(static_cast<size_t>(n));
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (first) {
      if (line != ManifestFirstLine) return false;
      first = false;
    } else if (line.rfind("file ", 0) == 0 && WindowsNameIsSafe(line.substr(5))) {
      manifest->Files.push_back(Widen(line.substr(5)));
    } else if (line.rfind("previous-saver ", 0) == 0) {
      manifest->PreviousSaver = Widen(line.substr(15));
      manifest->HadPreviousSaver = true;
    }
  }
  return !first;
}

std::string ManifestText(const Manifest& manifest) {
  std::string text = std::string(ManifestFirstLine) + "\r\n";
  for (const std::wstring& f : manifest.Files) text += "file " + Narrow(f) + "\r\n";
  if (manifest.HadPreviousSaver) text += "previous-saver " + Narrow(manifest.PreviousSaver) + "\r\n";
  return text;
}

// ---------------------------------------------------------------------------
// The pieces and their transaction.
struct Piece {
  std::string Entry;
  std::wstring File;
};

int64_t ProgressDone;
int64_t ProgressTotal;
int Ticks;

void CountRead(int32_t bytes) {
  ProgressSet(ProgressDone += bytes, ProgressTotal);
}

void Tick() {
  if (++Ticks % 64 == 0) PumpWindowMessages();
}

std::wstring UninstallKey(const std::wstring& name) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivert." + name;
}

// Writes a piece into its temporary; false with the reason.
bool WritePiece(const Transaction& t, const Piece& p, std::wstring* why) {
  FileHandle out = CreateTemporary(t, p.File);
  if (out == InvalidFile) {
    *why = TemporaryOf(t, p.File) + L": " + Widen(FileErrorText());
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
               ? t.Folder + L": the disk is full while " + p.File + L" is written"
               : L"The piece " + Widen(p.Entry) + L" cannot be unpacked to " + t.Folder + L" (" +
                     Widen(GlueFailureReason[0] ? GlueFailureReason : FileErrorText()) + L")";
    return false;
  }
  if (!compressed || ProgressDone < before + stored) ProgressDone = before + stored;
  ProgressSet(ProgressDone, ProgressTotal);
  return true;
}

bool WriteText(const Transaction& t, const std::wstring& file, const std::string& text, std::wstring* why) {
  FileHandle out = CreateTemporary(t, file);
  bool ok = out != InvalidFile && FileWrite(out, text.data(), text.size()) == static_cast<int64_t>(text.size());
  if (ok) {
    ok = KeepTemporary(out);
  } else {
    FileClose(out);
  }
  if (!ok) *why = t.Folder + L"\\" + file + L": " + Widen(FileErrorText());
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

int Install(const Options& options) {
  // Its own file, as an archive, every piece checked before anything is written.
  GlueResetErrors(0);
  std::wstring self = OwnFile();
  if (GlueOpen(nullptr) == InvalidFile) return Fail(self + L": the installer's pieces cannot be read.");
  char reason[GlueReasonSize];
  if (!GlueVerifyArchive(reason)) return Fail(self + L": " + Widen(reason));

  std::string saver = FieldText(InstallerSaverName, 64);
  std::string name = saver.size() > 4 ? saver.substr(0, saver.size() - 4) : saver;
  Title = Widen(name);
  std::string preview = FieldText(InstallerPreviewEntry, 8);
  std::string setting = FieldText(InstallerSettingEntry, 8);
  std::string extra = FieldText(InstallerExtraEntry, 8);
  std::vector<Piece> pieces;
  auto add = [&](const std::string& entry, const std::string& file) { pieces.push_back(Piece{entry, Widen(file)}); };
  add(FieldText(InstallerSaverEntry, 12), saver);
  add(FieldText(InstallerDllEntry, 4), FieldText(InstallerLibrary, 12));
  add("PROJECTOR", FieldText(InstallerProjector, 64));
  auto present = [](const std::string& entry) { return GlueFind(entry.c_str(), FindData) != nullptr; };
  if (present(preview)) add(preview, preview + ".bmp");
  if (present(setting)) add(setting, setting + ".bmp");
  std::string readme = FieldText(InstallerReadme, 64);
  bool readme_carried = present("README");
  if (readme_carried) add("README", readme);
  if (present(extra)) add(extra, FieldText(InstallerExtraName, 64));
  add("INSTALLER", Narrow(UninstallerName));

  // Whatever the record says, every file stays inside the folder.
  if (!WindowsNameIsSafe(name)) return Fail(L"The screensaver's name \"" + Widen(name) + L"\" is not a plain name.");
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (!present(p.Entry)) return Fail(self + L": the piece " + Widen(p.Entry) + L" is missing.");
    if (!WindowsNameIsSafe(p.File)) {
      return Fail(L"The file name \"" + p.File + L"\" of the piece " + Widen(p.Entry) + L" is not a plain file name.");
    }
    for (size_t j = 0; j < i; ++j) {
      if (Lower(pieces[j].File) == Lower(p.File)) return Fail(L"Two pieces are both named \"" + p.File + L"\".");
    }
    if (Lower(p.File) == Lower(ManifestName) || Lower(p.File) == Lower(JournalName)) {
      return Fail(L"A piece is named like the install's own records (" + p.File + L").");
    }
  }

  if (!options.Target.empty() && !Absolute(options.Target)) {
    return Fail(L"/D= needs a full path (such as C:\\Screensavers\\" + Title + L"), not " + options.Target + L".");
  }
  Transaction t;
  t.Folder = options.Target.empty() ? DefaultTarget(Title) : options.Target;
  if (t.Folder.empty()) return Fail(L"The folder for the user's programs (local application data) is not known.");

  // One run at a time in the folder, from here to the end; then what an
  // interrupted run left there is finished or undone.
  std::wstring why;
  HANDLE lock = LockFolder(t.Folder, Title, Silent, LockWaitMilliseconds, &why);
  if (lock == nullptr) return Fail(why);
  if (!RecoverFolder(t.Folder, &why)) return Fail(why);

  // A folder where a file goes is the user's: it is neither replaced nor
  // stepped aside (a folder set aside would be lost with the earlier files).
  for (const Piece& p : pieces) {
    std::wstring path = t.Folder + L"\\" + p.File;
    if (IsFolder(path)) return Fail(path + L" is a folder. Move it away, then run the installer again.");
  }
  for (const wchar_t* own : {ManifestName, JournalName}) {
    std::wstring path = t.Folder + L"\\" + own;
    if (IsFolder(path)) return Fail(path + L" is a folder. Move it away, then run the installer again.");
  }

  std::wstring question = Field(InstallerMessages, InstallerMessageWidth);
  if (!Silent && !question.empty()) {
    std::wstring yes = Field(InstallerYes, 32);
    std::wstring no = Field(InstallerNo, 32);
    if (!AskQuestion(Title, question, yes.empty() ? L"Yes" : yes, no.empty() ? L"No" : no)) return ExitDeclined;
  }
  if (!Silent) {
    std::wstring unpacking = Field(InstallerMessages + 4 * InstallerMessageWidth, InstallerMessageWidth);
    ProgressOpen(Title, unpacking.empty() ? L"Unpacking the screensaver..." : unpacking);
  }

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
  std::wstring saver_path = t.Folder + L"\\" + Widen(saver);
  Manifest now;
  std::wstring current;
  bool has_current = ReadUserValue(DesktopKey, L"SCRNSAVE.EXE", &current);
  if (reinstall && NamesThisSaver(current, saver_path)) {
    now.PreviousSaver = earlier.PreviousSaver;
    now.HadPreviousSaver = earlier.HadPreviousSaver;
  } else if (has_current && !NamesThisSaver(current, saver_path)) {
    now.PreviousSaver = current;
    now.HadPreviousSaver = true;
  }
  for (const Piece& p : pieces) now.Files.push_back(p.File);

  // The plan, in the journal before anything is made.
  std::wstring key = UninstallKey(Title);
  std::wstring existing;
  t.Saver = Widen(saver);
  for (const Piece& p : pieces) t.Files.push_back(TransactionFile{p.File, Exists(t.Folder + L"\\" + p.File)});
  t.Files.push_back(TransactionFile{ManifestName, Exists(manifest_path)});
  for (const std::wstring& old : earlier.Files) {
    bool kept = false;
    for (const std::wstring& f : now.Files) kept = kept || Lower(f) == Lower(old);
    if (!kept) t.Drop.push_back(old);
  }
  t.HadSaverBefore = has_current;
  t.SaverBefore = current;
  if (!ReadUserValue(key, L"UninstallString", &existing)) t.Key = key;
  if (!BeginTransaction(&t, &why)) {
    RemoveFolders(t.Made);
    return Fail(why);
  }

  ProgressDone = 0;
  bool written = true;
  for (const Piece& p : pieces) {
    written = WritePiece(t, p, &why);
    if (!written) break;
  }
  GlueClose(GlueReaderHandle());
  if (!written || !WriteText(t, ManifestName, ManifestText(now), &why) || !PlaceFiles(&t, &why)) {
    UndoTransaction(&t);
    return Fail(why);
  }

  // The user's screensaver and the uninstall entry.
  int64_t size_kib = 0;
  for (const Piece& p : pieces) size_kib += EntryDataSize(*GlueFind(p.Entry.c_str(), FindData));
  std::wstring uninstaller = t.Folder + L"\\" + UninstallerName;
  std::wstring command = QuoteArgument(uninstaller) + L" /uninstall";
  Step(L"registry " + key);
  bool registered = WriteUserValue(DesktopKey, L"SCRNSAVE.EXE", ShortPath(saver_path)) &&
                    WriteUserValue(DesktopKey, L"ScreenSaveActive", L"1") &&
                    WriteUserValue(key, L"DisplayName", Title + L" (screensaver)") &&
                    WriteUserValue(key, L"UninstallString", command) &&
                    WriteUserValue(key, L"QuietUninstallString", command + L" /S") &&
                    WriteUserValue(key, L"DisplayIcon", saver_path) &&
                    WriteUserValue(key, L"InstallLocation", t.Folder) &&
                    WriteUserValue(key, L"Publisher", L"Lumivert") &&
                    WriteUserNumber(key, L"EstimatedSize", static_cast<DWORD>((size_kib + 1023) / 1024)) &&
                    WriteUserNumber(key, L"NoModify", 1) && WriteUserNumber(key, L"NoRepair", 1);
  if (!registered) {
    DWORD code = GetLastError();
    UndoTransaction(&t);
    return Fail(L"The screensaver cannot be registered for this user (" + WindowsError(code) + L").");
  }
  if (!CommitTransaction(&t, &why)) {
    UndoTransaction(&t);
    return Fail(why);
  }
  FinishTransaction(&t);

  ProgressClose();
  TellStdErr("installer: the screensaver \"" + name + "\" is in " + Narrow(t.Folder));
  if (Silent) return ExitInstalled;
  std::wstring installed = Field(InstallerMessages + InstallerMessageWidth, InstallerMessageWidth);
  ShowMessage(Title, installed.empty() ? L"Installed." : installed, MB_ICONINFORMATION);
  int action = static_cast<int>(LoadU32(Record + InstallerAction) & 0xFF);
  // The readme that is shown is the one just installed, never another path.
  if (action == ActionReadme && !readme_carried) action = ActionNothing;
  ActionAfterInstall(action, t.Folder, saver_path, Widen(readme), Title);
  return ExitInstalled;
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
int Uninstall() {
  std::string saver = FieldText(InstallerSaverName, 64);
  std::string name = saver.size() > 4 ? saver.substr(0, saver.size() - 4) : saver;
  Title = Widen(name);
  if (!WindowsNameIsSafe(name) || !WindowsNameIsSafe(saver)) return Fail(L"This uninstaller's settings are damaged.");
  std::wstring folder = OwnFolder();
  std::wstring why;
  HANDLE lock = LockFolder(folder, Title, Silent, LockWaitMilliseconds, &why);
  if (lock == nullptr) return Fail(why);
  if (!RecoverFolder(folder, &why)) return Fail(why);
  std::wstring manifest_path = folder + L"\\" + ManifestName;
  Manifest manifest;
  if (!ReadManifest(manifest_path, &manifest)) {
    return Fail(folder + L" holds no record of an installed screensaver (" + ManifestName + L").");
  }
  if (!Silent && MessageBoxW(nullptr, (L"Remove the screensaver \"" + Title + L"\" and its files?").c_str(),
                             Title.c_str(), MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
    return ExitDeclined;
  }
  // This program, unless a recovery moved it out of the folder already.
  std::wstring self = SteppedOutSelf().empty() ? OwnFile() : SteppedOutSelf();
  std::wstring saver_path = folder + L"\\" + Widen(saver);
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
  Step(L"registry delete " + UninstallKey(Title));
  DeleteUserKey(UninstallKey(Title));
  bool all = true;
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
  // The folders above, when this was the default place and nothing else is there.
  std::wstring usual = DefaultTarget(Title);
  if (folder_gone && Lower(usual) == Lower(folder)) {
    size_t cut = folder.find_last_of(L'\\');
    std::wstring screensavers = folder.substr(0, cut);
    if (RemoveDirectoryW(screensavers.c_str())) RemoveDirectoryW(screensavers.substr(0, screensavers.find_last_of(L'\\')).c_str());
  }
  if (!all) return Fail(L"Some files in " + folder + L" could not be removed; they may be in use.");
  TellStdErr("installer: the screensaver \"" + name + "\" is removed" +
             (folder_gone ? "" : "; " + Narrow(folder) + " stays: it holds files that are not the screensaver's"));
  if (!Silent) ShowMessage(Title, L"The screensaver \"" + Title + L"\" is removed.", MB_ICONINFORMATION);
  return ExitInstalled;
}

}  // namespace

int RunWindowsInstaller(const volatile unsigned char* area, size_t area_size) {
  Options options = ReadOptions();
  Silent = options.Silent;
  int read = ReadOwnRecord(area, area_size, InstallerRecordSize, Record);
  if (read == 0) {
    TellStdErr("installer: this installer is incomplete: its settings were never written.");
    if (!Silent) ShowMessage(Title, L"This installer is incomplete: its settings were never written.", MB_ICONERROR);
    return ExitDeclined;
  }
  if (read < 0) return Fail(L"This installer's settings are damaged.");
  RemoveSteppedOutUninstallers();
  return options.Uninstall ? Uninstall() : Install(options);
}
