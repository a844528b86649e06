#include "programs/installer/windows/transaction.h"

#include <cstring>

#include "os/new_file.h"
#include "os/wide.h"
#include "programs/common/win32.h"
#include "programs/installer/windows/files.h"
#include "programs/installer/windows/log.h"
#include "programs/installer/windows/registry.h"

namespace {

const char* const JournalFirstLine = "Lumivert install journal 1";
const wchar_t* const UninstallKeyStart = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivert.";

// A key a journal may name: an uninstall entry of ours or the key of an
// all-users saver, each one level below its parent.
bool KeyIsOurs(const std::wstring& key) {
  for (const wchar_t* text : {UninstallKeyStart, MachineSaversKey}) {
    std::wstring start = text;
    if (key.size() > start.size() && Lower(key.substr(0, start.size())) == Lower(start) &&
        key.find(L'\\', start.size()) == std::wstring::npos) {
      return true;
    }
  }
  return false;
}

HKEY RootOf(const Transaction& t) { return t.AllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::wstring SelfSteppedOut;

std::wstring JournalPath(const std::wstring& folder) { return folder + L"\\" + JournalName; }
std::wstring FinalOf(const Transaction& t, const TransactionFile& f) { return FolderOf(t, f) + L"\\" + f.File; }

const TransactionFile* Find(const Transaction& t, const std::wstring& file) {
  for (const TransactionFile& f : t.Files) {
    if (Lower(f.File) == Lower(file) && !f.InSystem) return &f;
  }
  return nullptr;
}

bool TokenIsSound(const std::wstring& token) {
  if (token.size() != 6) return false;
  for (wchar_t c : token) {
    bool alnum = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    if (!alnum) return false;
  }
  return true;
}

// A folder a journal may name as made: the install folder or one above it.
bool FolderIsAbove(const std::wstring& made, const std::wstring& folder) {
  std::wstring m = Lower(made), f = Lower(folder);
  return m == f || (m.size() > 3 && f.size() > m.size() && f.compare(0, m.size(), m) == 0 && f[m.size()] == L'\\');
}

std::string JournalText(const Transaction& t) {
  std::string text = std::string(JournalFirstLine) + "\r\n";
  text += "token " + Narrow(t.Token) + "\r\n";
  text += "saver " + Narrow(t.Saver) + "\r\n";
  if (t.AllUsers) text += "all-users\r\n";
  for (const TransactionFile& f : t.Files) {
    text += (f.InSystem ? "system-file " : "file ") + Narrow(f.File) + (f.Earlier ? " earlier" : "") + "\r\n";
  }
  for (const std::wstring& d : t.Drop) text += "drop " + Narrow(d) + "\r\n";
  for (const std::wstring& m : t.Made) text += "made " + Narrow(m) + "\r\n";
  text += t.HadSaverBefore ? "saver-before " + Narrow(t.SaverBefore) + "\r\n" : std::string("saver-before\r\n");
  for (const std::wstring& k : t.Keys) text += "key " + Narrow(k) + " new\r\n";
  if (t.Committed) text += "commit\r\n";
  return text;
}

// The journal replaced whole: the old one or the new one, never a part.
bool WriteJournal(const Transaction& t, std::wstring* why) {
  std::string text = JournalText(t);
  std::wstring path = JournalPath(t.Folder);
  NewFile f;
  bool ok = CreateNewFile(&f, Narrow(path).c_str(), FileModeData) &&
            FileWrite(f.Handle, text.data(), text.size()) == static_cast<int64_t>(text.size());
  if (ok) {
    ok = CommitNewFile(&f, FlushAlways) != 0;
  } else {
    DiscardNewFile(&f);
  }
  if (!ok) *why = path + L": the install's journal cannot be written (" + Widen(FileErrorText()) + L")";
  return ok;
}

// Reads a journal; false when it is not one this installer wrote.
bool ReadJournal(const std::wstring& folder, Transaction* t) {
  FileHandle f = FileOpenRead(Narrow(JournalPath(folder)).c_str());
  if (f == InvalidFile) return false;
  std::string text(65536, '\0');
  int64_t n = FileRead(f, text.data(), text.size());
  FileClose(f);
  if (n <= 0 || n >= static_cast<int64_t>(text.size())) return false;
  text.resize(static_cast<size_t>(n));
  t->Folder = folder;
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // written whole, so it ends with a line end
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    auto value = [&](const char* word) -> bool {
      size_t w = std::strlen(word);
      return line.size() > w + 1 && line.compare(0, w, word) == 0 && line[w] == ' ';
    };
    if (first) {
      if (line != JournalFirstLine) return false;
      first = false;
    } else if (value("token")) {
      t->Token = Widen(line.substr(6));
    } else if (value("saver")) {
      t->Saver = Widen(line.substr(6));
    } else if (value("file") || value("system-file")) {
      bool in_system = line[0] == 's';
      std::string rest = line.substr(in_system ? 12 : 5);
      bool earlier = rest.size() > 8 && rest.compare(rest.size() - 8, 8, " earlier") == 0;
      if (earlier) rest.resize(rest.size() - 8);
      t->Files.push_back(TransactionFile{Widen(rest), earlier, in_system});
    } else if (line == "all-users") {
      t->AllUsers = true;
    } else if (value("drop")) {
      t->Drop.push_back(Widen(line.substr(5)));
    } else if (value("made")) {
      t->Made.push_back(Widen(line.substr(5)));
    } else if (value("saver-before")) {
      t->HadSaverBefore = true;
      t->SaverBefore = Widen(line.substr(13));
    } else if (line == "saver-before") {
      t->HadSaverBefore = false;
    } else if (value("key") && line.size() > 8 && line.compare(line.size() - 4, 4, " new") == 0) {
      t->Keys.push_back(Widen(line.substr(4, line.size() - 8)));
    } else if (line == "commit") {
      t->Committed = true;
    } else {
      return false;
    }
  }
  // Every name it gives stays in the folder, every folder it names lies on
  // the way to it, and a key it names is an uninstall entry of ours.
  if (first || !TokenIsSound(t->Token) || !WindowsNameIsSafe(t->Saver)) return false;
  for (const TransactionFile& listed : t->Files) {
    if (!WindowsNameIsSafe(listed.File)) return false;
  }
  for (const std::wstring& d : t->Drop) {
    if (!WindowsNameIsSafe(d)) return false;
  }
  for (const std::wstring& m : t->Made) {
    if (!FolderIsAbove(m, folder)) return false;
  }
  for (const std::wstring& k : t->Keys) {
    if (!KeyIsOurs(k)) return false;
  }
  return true;
}

// The running program is one of the files a recovery moves: it steps out of
// the folder first, since Windows replaces no running program.
bool ClearRunning(const std::wstring& path) {
  if (!SelfSteppedOut.empty() || Lower(path) != Lower(OwnFile())) return true;
  SelfSteppedOut = StepOut(path);
  return !SelfSteppedOut.empty();
}

bool Delete(const std::wstring& path) {
  if (!Exists(path)) return true;
  Step(L"delete " + path);
  if (DeleteFileW(path.c_str())) return true;
  return ClearRunning(path) && (!Exists(path) || DeleteFileW(path.c_str()));
}

}  // namespace

std::wstring SystemFolder() {
  wchar_t system[MAX_PATH] = L"";
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(system) : std::wstring();
}

std::wstring FolderOf(const Transaction& t, const TransactionFile& f) { return f.InSystem ? SystemFolder() : t.Folder; }

std::wstring TemporaryOf(const Transaction& t, const TransactionFile& f) {
  return FolderOf(t, f) + L"\\~" + f.File + L"." + t.Token + L".lumivert-part";
}

std::wstring AsideOf(const Transaction& t, const TransactionFile& f) {
  return FolderOf(t, f) + L"\\~" + f.File + L"." + t.Token + L".lumivert-old";
}

const std::wstring& SteppedOutSelf() { return SelfSteppedOut; }

bool BeginTransaction(Transaction* t, std::wstring* why) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    char token[7];
    RandomNamePart(token);
    t->Token = Widen(token);
    bool free = true;
    for (const TransactionFile& f : t->Files) {
      free = free && !Exists(TemporaryOf(*t, f)) && !Exists(AsideOf(*t, f));
    }
    if (free) {
      Step(L"journal " + JournalPath(t->Folder));
      return WriteJournal(*t, why);
    }
  }
  *why = t->Folder + L": no free name for the install's temporary files";
  return false;
}

FileHandle CreateTemporary(const Transaction& t, const TransactionFile& file) {
  std::wstring path = TemporaryOf(t, file);
  Step(L"write " + path);
  return FileCreateNew(Narrow(path).c_str(), FileModeData);
}

bool KeepTemporary(FileHandle handle) {
  bool ok = FileSync(handle) && FileKeepWhenClosed(handle);
  return FileClose(handle) && ok;
}

bool PlaceFiles(Transaction* t, std::wstring* why) {
  // One file at a time: the earlier file steps aside (a rename, which the
  // system allows for a program that runs), the new one takes the name.
  for (const TransactionFile& f : t->Files) {
    std::wstring final_path = FinalOf(*t, f);
    if (f.Earlier) {
      Step(L"move " + final_path + L" aside");
      if (!MoveFileExW(final_path.c_str(), AsideOf(*t, f).c_str(), MOVEFILE_WRITE_THROUGH)) {
        *why = final_path + L": " + WindowsError(GetLastError());
        return false;
      }
    }
    Step(L"place " + final_path);
    if (!MoveFileExW(TemporaryOf(*t, f).c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      *why = final_path + L": " + WindowsError(GetLastError());
      return false;
    }
  }
  return true;
}

bool CommitTransaction(Transaction* t, std::wstring* why) {
  t->Committed = true;
  Step(L"commit " + JournalPath(t->Folder));
  if (WriteJournal(*t, why)) return true;
  t->Committed = false;
  return false;
}

void FinishTransaction(Transaction* t) {
  bool all = true;
  for (const TransactionFile& f : t->Files) {
    if (f.Earlier) all = Delete(AsideOf(*t, f)) && all;
    all = Delete(TemporaryOf(*t, f)) && all;
  }
  for (const std::wstring& d : t->Drop) {
    if (Find(*t, d) == nullptr) all = Delete(t->Folder + L"\\" + d) && all;
  }
  // An earlier file still in use (a saver that runs) keeps the journal, so
  // the next run removes it.
  if (all) Delete(JournalPath(t->Folder));
}

void UndoTransaction(Transaction* t) {
  bool all = true;
  for (auto it = t->Files.rbegin(); it != t->Files.rend(); ++it) {
    std::wstring final_path = FinalOf(*t, *it), temporary = TemporaryOf(*t, *it);
    std::wstring aside = AsideOf(*t, *it);
    bool placed = !Exists(temporary) && Exists(final_path);
    all = Delete(temporary) && all;
    if (it->Earlier) {
      // Without its aside name the earlier file never left its name.
      if (Exists(aside)) {
        Step(L"put back " + final_path);
        bool back = MoveFileExW(aside.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
                    (ClearRunning(final_path) &&
                     MoveFileExW(aside.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        all = back && all;
      }
    } else if (placed) {
      // No file had this name before the run: the one there is the run's.
      all = Delete(final_path) && all;
    }
  }
  // The user's screensaver as it was, when it names this one now.
  std::wstring saver = (t->AllUsers ? SystemFolder() : t->Folder) + L"\\" + t->Saver, current;
  if (ReadUserValue(DesktopKey, L"SCRNSAVE.EXE", &current) && NamesThisSaver(current, saver)) {
    Step(L"registry SCRNSAVE.EXE as before");
    if (t->HadSaverBefore) {
      WriteUserValue(DesktopKey, L"SCRNSAVE.EXE", t->SaverBefore);
    } else {
      DeleteUserValue(DesktopKey, L"SCRNSAVE.EXE");
    }
  }
  for (const std::wstring& k : t->Keys) {
    Step(L"registry delete " + k);
    DeleteKey(RootOf(*t), k);
  }
  // What could not be taken back (a file in use) keeps the journal, so the
  // next run tries again.
  if (!all) return;
  Delete(JournalPath(t->Folder));
  for (auto it = t->Made.rbegin(); it != t->Made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

int RecoverFolder(const std::wstring& folder, std::wstring* why) {
  std::wstring path = JournalPath(folder);
  if (!Exists(path)) return 1;
  Transaction t;
  if (!ReadJournal(folder, &t)) {
    *why = path + L" is not a journal this installer wrote (it may be damaged). Move it away, then run the "
                  L"installer again.";
    return 0;
  }
  if (t.Committed) {
    Step(L"finish an interrupted install in " + folder);
    TellStdErr("installer: an install into " + Narrow(folder) + " that was interrupted is finished");
    FinishTransaction(&t);
  } else {
    Step(L"undo an interrupted install in " + folder);
    TellStdErr("installer: an install into " + Narrow(folder) + " that was interrupted is undone");
    UndoTransaction(&t);
  }
  return 1;
}
