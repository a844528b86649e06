// The install folder as one thing: an install or reinstall replaces it in
// one step, so that a run killed at any moment leaves the earlier install
// or the new one whole, never a mix, and the next run of an installer (or
// of --uninstall) finishes or undoes what the killed one left.
//
// Beside the folder F, in its parent P, the installer keeps names of its
// own, a pattern nobody uses:
//   P/.F.lumivert-lock  the lock file, held by the run for its whole length
//                       (two installers into one folder take turns);
//   P/.F.lumivert-new   the new folder, built whole: every piece, the
//                       installer's own files, a link to each of the user's
//                       other files in F, the user's folders moved over from
//                       F, and the journal (.lumivert-staging), which lists
//                       the names the run itself made there;
//   P/.F.lumivert-old   the earlier folder, where the system cannot exchange
//                       two folders and two renames do it.
// The new folder and F are exchanged by one rename (RENAME_EXCHANGE); a new
// install renames the new folder to F. The journal travels with the new
// folder, so after a kill it tells which side of the swap a folder is on:
// a staged folder that still holds it was never swapped in (its own names
// go, the user's things go back to F); an earlier folder without it was
// swapped out (its pieces go, the user's files still linked from F go,
// anything else goes back to F). F keeps the journal only until then.
//
// When P cannot take these names (the target is a folder in a parent the
// user cannot write, such as a shared folder itself), or F is another
// user's folder, the install is made in place, file by file, as a
// transaction that a kill can interrupt; the lock is then F/.lumivert-lock,
// and the next run removes the temporaries a killed one left.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* StagingJournalName = ".lumivert-staging";
inline constexpr const char* InPlaceLockName = ".lumivert-lock";

// The name beside `folder` that ends in ".lumivert-" + what: P/.F.lumivert-WHAT.
std::string BesideFolder(const std::string& folder, const char* what);

struct FolderLock {
  int Fd = -1;
  std::string Path;
};

// Takes the lock of installs into `folder`, making the lock file (never
// through a link) beside the folder, or inside it when the install is made
// in place (*in_place true). While another run holds it, `waiting` is called
// once and the call waits up to `wait_seconds`. 1 when held; else 0 with the
// reason in *error.
int LockInstallFolder(const std::string& folder, FolderLock* lock, bool* in_place, int wait_seconds,
                      void (*waiting)(const std::string& folder), std::string* error);

// Takes a lock of its own for something other than a folder: the lock file
// at `path`, made as the folder's is, waited for as long and told once by
// `waiting`; `busy` is the reason given when the wait is over. 1 when held.
int LockFile(const std::string& path, int wait_seconds, void (*waiting)(), const std::string& busy, FolderLock* lock,
             std::string* error);

// Lets the lock go; with `remove` its file goes too (the uninstall's last
// step), while still held, so that a run waiting for it starts again.
void UnlockInstallFolder(FolderLock* lock, bool remove);

// Finishes or undoes what a killed run left beside and in `folder`. `own`
// are the names the installer keeps in an install folder (its files'
// temporaries in place are known by them). What could not be put right is
// added to *notes.
void RecoverInstallFolder(const std::string& folder, const std::vector<std::string>& own, std::vector<std::string>* notes);

// Clears what a run killed while it wrote the manifest of `folder` left: its
// temporaries. Not part of the recovery above: an uninstall of another
// screensaver writes this manifest (the folders it hands on) under the lock
// of the records the installs share, so only a run that holds that lock
// clears them.
void ClearManifestTemporaries(const std::string& folder);

// The new folder while it is built.
struct StagedFolder {
  std::string Folder;   // the install folder
  std::string Staging;  // P/.F.lumivert-new
  std::vector<std::string> Made;  // the names the run makes in it, in the journal
};

// Makes the staging folder (F's mode, else 0755 less the umask) with its
// journal listing `names`, the names the run will make there. 1 on success;
// else 0 with the reason.
int BeginStagedFolder(const std::string& folder, const std::vector<std::string>& names, StagedFolder* staged,
                      std::string* error);

// A new file of the staging folder (one of the names in its journal), owner
// only while written: its descriptor, else -1 with the reason.
int CreateStagedFile(const StagedFolder& staged, const std::string& name, std::string* error);
// Gives the file its mode (less the umask), flushes and closes it. 1 on success.
int FinishStagedFile(const StagedFolder& staged, const std::string& name, int fd, unsigned mode, std::string* error);
// Both, with the bytes.
int WriteStagedFile(const StagedFolder& staged, const std::string& name, const std::string& bytes, unsigned mode,
                    std::string* error);

// Gives the staging folder what F holds besides the earlier install
// (`replaced`: the names the new folder takes or the earlier install had): a
// hard link to each plain file, the rest moved. 1 on success.
int CarryOverUserFiles(StagedFolder* staged, const std::vector<std::string>& replaced, std::string* error);

// Swaps the staging folder in for F, then takes the earlier folder away.
// `made_folder` is set when F did not exist before. 1 on success; on failure
// F is as it was.
int CommitStagedFolder(StagedFolder* staged, bool* made_folder, std::vector<std::string>* notes, std::string* error);

// An uninstall's folders that its install made and that others need too
// (`made`: those still there, because screensavers installed beside this one
// lie in them): handed on to the manifest of one of those installs, so that
// the last uninstall takes them away. The caller holds what keeps the others' manifests
// from changing meanwhile (the user's settings lock, which installs hold
// while they write their manifests and uninstalls while they read theirs).
void HandOnMadeFolders(const std::string& folder, const std::vector<std::string>& made);

// Takes the staging folder away again: F stays as it was.
void AbandonStagedFolder(StagedFolder* staged, std::vector<std::string>* notes);
