// An install's files and registration as one transaction that a kill cannot
// leave half done.
//
// Before anything is made, the plan goes into the folder's journal
// (Lumivert.journal): the run's token, each file, whether an earlier file of
// that name was there, the earlier install's files this one drops, the
// folders the run made, and the user's screensaver before it. Every name the
// run makes follows from the journal: ~FILE.TOKEN.lumivert-part for a new
// file while it is written, ~FILE.TOKEN.lumivert-old for the earlier file,
// which steps aside just before the new one takes the name (a rename, which
// Windows allows for a program that runs). When the files are in place and
// registered, the journal is written
// again with the word "commit". The next installer or uninstaller of the
// folder reads a journal it finds: without "commit" the run is undone (the
// earlier files back, the new ones gone, the user's screensaver back), with
// it the run is finished (the earlier files go). Nothing else in the folder is
// ever deleted: a user's own files there stay, whatever their names.
//
// Journal (UTF-8 lines, CRLF):
//   Lumivert install journal 1
//   token XXXXXX          six letters or digits
//   saver FILE            the screensaver file (first piece)
//   all-users             an install for all users: its keys are the machine's
//   file FILE [earlier]   each file of the install, the manifest last
//   system-file FILE [earlier]  a file in the system folder (all users' .scr)
//   drop FILE             an earlier install's file this one no longer has
//   made FOLDER           a folder the run made (the install folder or one above it)
//   saver-before VALUE    SCRNSAVE.EXE before the run ("saver-before" alone: none)
//   key KEY new           a key the run makes (the uninstall entry, the
//                         all-users saver's key) that did not exist before
//   commit
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "os/file.h"

inline const wchar_t* const JournalName = L"Lumivert.journal";

struct TransactionFile {
  std::wstring File;
  bool Earlier = false;   // a file of that name was there: it steps aside
  bool InSystem = false;  // in the system folder, not the install folder
};

struct Transaction {
  std::wstring Folder;
  std::wstring Token;
  std::wstring Saver;  // file name of the screensaver
  std::vector<TransactionFile> Files;
  std::vector<std::wstring> Drop;
  std::vector<std::wstring> Made;
  bool HadSaverBefore = false;
  std::wstring SaverBefore;
  bool AllUsers = false;          // keys under HKEY_LOCAL_MACHINE
  std::vector<std::wstring> Keys;  // keys the run makes, which were not there
  bool Committed = false;
};

// The folder of a file of the install.
std::wstring FolderOf(const Transaction& t, const TransactionFile& f);
// The system folder, where the Screen Saver Settings dialog looks.
std::wstring SystemFolder();

// The names the run makes for a file.
std::wstring TemporaryOf(const Transaction& t, const TransactionFile& file);
std::wstring AsideOf(const Transaction& t, const TransactionFile& file);

// Chooses the token (no name it gives is taken) and writes the journal.
bool BeginTransaction(Transaction* t, std::wstring* why);

// A new file's temporary, made exclusively; it is deleted by the system if
// the run ends before KeepTemporary.
FileHandle CreateTemporary(const Transaction& t, const TransactionFile& file);
// Flushes and closes a written temporary, which then stays.
bool KeepTemporary(FileHandle handle);

// File by file, the earlier file steps aside and the new one takes its name.
bool PlaceFiles(Transaction* t, std::wstring* why);

// The journal says "commit": from now on the install stands.
bool CommitTransaction(Transaction* t, std::wstring* why);

// After the commit: the earlier files and the dropped ones go, then the
// journal, unless a file in use is still there (the next run removes it).
void FinishTransaction(Transaction* t);

// Takes back everything the run did, from the journal's facts alone.
void UndoTransaction(Transaction* t);

// What the next run does first: finishes or undoes a run whose journal is in
// the folder. 1 when there was none or it is dealt with; 0 when the journal
// cannot be read as one (why says so, naming the file).
int RecoverFolder(const std::wstring& folder, std::wstring* why);

// The uninstaller's own file when a recovery had to move it out of the
// folder (to put an earlier uninstall.exe back), else empty.
const std::wstring& SteppedOutSelf();
