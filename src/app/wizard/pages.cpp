// The five main pages: welcome, projector, installer file and options, the
// action after installing, ready. Their controls show the project settings
// and their commands change them at once; text fields take effect when they
// lose the focus, check boxes and radio buttons on every click.
#include <cstring>

#include "app/checks/checks.h"
#include "app/checks/paths.h"
#include "app/checks/report.h"
#include "app/shell/controls.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "core/records/program_sets.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"
#include "app/wizard/pages.h"
#include "app/wizard/wizard.h"

using namespace ui;

// Shows the project settings on the main pages and writes the user's changes back into them.
// CreatePageControls builds the controls, ApplyPageState paints them from Settings, and
// PageCommand stores a change and usually repaints, so a refused entry gives way to the stored
// value. The browse functions share one FileRequest and the buffers PathFileName and
// PathDirectory, which PrepareChooser must set up before each dialog. ProjectorNeedsCheck links
// the projector field with PageMayLeave: an edit sets it, a passed check clears it.
int ProjectorNeedsCheck = 1;
OPENFILENAME FileRequest;

namespace {

bool FileRequestPrepared;
char FileTitle[256];
// Must hold the longest filter plus a closing zero; "Director Projectors|*.exe|" takes 26 of the
// 40.
char FilterBuffer[40];
constexpr uint32_t SaveFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 0x804

// Reads a field with room for more than a path holds, so that a longer text
// is seen and refused rather than cut.
constexpr int FieldRead = 1024;

// PathDirectory, a separator unless it ends with one, then the name.
std::string JoinedToFolder(const char* cut_from, const char* name) {
  // DirectoryPart must have filled PathDirectory beforehand. With the folder "C:\work" and the
  // name "setup.exe" a separator is added; "C:\" already ends with one, and an empty folder gives
  // the bare name.
  std::string joined = PathDirectory;
  if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += JoinSeparator(cut_from);
  return joined + name;
}

// Sets forward for the projector and installer pages, whose Next button needs a file name; on the
// other pages the caller's value stands.
void ShowMainPage(HWND page, int number, bool* forward) {
  switch (number) {
    case PageWelcome:
      EnableWindow(GetDlgItem(page, IdBack), 0);
      break;
    case PageProjector:
      SetDlgItemText(page, IdProjectorPath, Settings.ProjectorFile);
      *forward = Settings.ProjectorFile[0] != '\0';
      EnableWindow(GetDlgItem(page, IdNext), *forward);
      EnableWindow(GetDlgItem(page, IdSettingsWindow), *forward);
      EnableWindow(GetDlgItem(page, IdPreviewWindow), *forward);
      break;
    case PageInstaller:
      SetDlgItemText(page, IdInstallerPath, Settings.Installer);
      *forward = Settings.Installer[0] != '\0';
      EnableWindow(GetDlgItem(page, IdNext), *forward);
      CheckDlgButton(page, IdCompress, Settings.CompressInstaller ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(page, IdInteractive, Settings.InteractiveSaver ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(page, IdWindowsTarget, Settings.TargetSystem == TargetWindows ? BST_CHECKED : BST_UNCHECKED);
      break;
    case PageAction:
      // The radio button ids follow the values of PostInstall, so IdActionFirst + 2 stands for
      // value 2.
      for (int i = 0; i < 4; ++i) {
        CheckDlgButton(page, IdActionFirst + i, i == Settings.PostInstall ? BST_CHECKED : BST_UNCHECKED);
      }
      SetDlgItemText(page, IdReadmePath, Settings.ReadMe);
      // The readme path matters for action 3 alone, so its field is disabled for the other
      // actions.
      EnableWindow(GetDlgItem(page, IdReadmePath), Settings.PostInstall == 3);
      break;
    case PageReady:
      CheckDlgButton(page, IdTestAfterCreate, Settings.TestAfterCreate ? BST_CHECKED : BST_UNCHECKED);
      break;
    default:
      break;
  }
}

}  // namespace

// A path of exactly PathMax characters still fits. The error is reported here, so callers need
// only stop and keep the old value.
int PathFits(HWND owner, const char* path) {
  if (std::strlen(path) <= static_cast<size_t>(PathMax)) return 1;
  ReportError(owner, "Path longer than 255 characters");
  return 0;
}

// Fills the request once. Later calls return early, which keeps PathDirectory, the starting
// folder, from being emptied again.
void PrepareFileRequest() {
  if (FileRequestPrepared) return;
  FileRequestPrepared = true;
  FileRequest = OPENFILENAME();
  FileRequest.lStructSize = 76;
  // The chooser returns its result in this shared buffer, so the path must be copied out before
  // the next dialog.
  FileRequest.lpstrFile = PathFileName;
  FileRequest.nMaxFile = sizeof PathFileName;
  FileRequest.lpstrFileTitle = FileTitle;
  FileRequest.nMaxFileTitle = sizeof FileTitle;
  PathDirectory[0] = '\0';
  FileRequest.lpstrInitialDir = PathDirectory;
  FileRequest.lpstrFilter = FilterBuffer;
}

void PrepareChooser(HWND owner, const char* current, const char* filter, const char* title, uint32_t flags) {
  // Comes first because its first run clears the request and PathDirectory; the settings below
  // would otherwise be lost.
  PrepareFileRequest();
  FileNamePart(current);
  SetFileFilter(filter);
  FileRequest.lpstrTitle = title;
  FileRequest.hwndOwner = owner;
  // Filter numbers start at 1, so this selects the one filter given.
  FileRequest.nFilterIndex = 1;
  FileRequest.Flags = flags;
}

void SetFileFilter(const char* text) {
  // Zeros behind the text supply the double zero that ends a filter list: "Bitmap files|*.bmp|"
  // becomes two strings followed by an empty one. The text must be shorter than the buffer for
  // this to hold.
  std::memset(FilterBuffer, 0, sizeof FilterBuffer);
  size_t n = std::strlen(text);
  std::memcpy(FilterBuffer, text, n < sizeof FilterBuffer ? n : sizeof FilterBuffer);
  for (char& c : FilterBuffer) {
    if (c == '|') c = '\0';
  }
}

void CreatePageControls(HWND page, int number) {
  switch (number) {
    case PageWelcome:
      NextButtonWidth = 210;
      CreatePageButton(HomePageUrl, IdHomePage, 201, 150);
      break;
    case PageProjector:
      CreatePageEdit("", 0, 186, 86, 228, 24, IdProjectorPath);
      CreateBrowseButton(IdBrowseProjector, 86);
      // The width is set before each of the two buttons, so both get 102.
      NextButtonWidth = 102;
      CreatePageButton("&Preview Window", IdPreviewWindow, 231, 144);
      NextButtonWidth = 102;
      CreatePageButton("&Settings Window", IdSettingsWindow, 339, 144);
      break;
    case PageInstaller:
      CreatePageEdit("", 0, 186, 86, 228, 24, IdInstallerPath);
      CreateBrowseButton(IdBrowseInstaller, 86);
      CreatePageButton("&Messages", IdMessages, 190, 124);
      // "Installer for Windows" to the right of "&Messages", where the page
      // has room; its label is a picture of its own.
      CreatePageCheckBox(IdWindowsTarget, 272, 129, 124 + 20, 16, 'w');
      CreatePageCheckBox(IdCompress, 190, 157, 138 + 20, 16, 'o');
      CreatePageCheckBox(IdInteractive, 190, 174, 168 + 20, 16, 'r');
      break;
    case PageAction:
      // The four buttons stand at 71, 93, 115 and 137; the readme field at 159 takes the next step
      // of 22.
      for (int i = 0; i < 4; ++i) CreatePageRadio(IdActionFirst + i, 190, 71 + 22 * i, 140 + 20, 14, '\0');
      CreatePageEdit("", 0, 210, 159, 204, 24, IdReadmePath);
      CreateBrowseButton(IdBrowseReadme, 159);
      break;
    case PageReady:
      CreatePageCheckBox(IdTestAfterCreate, 190, 146, 155 + 20, 16, 't');
      break;
    default:
      // Numbers that are not main pages belong to the editors.
      CreateEditorControls(page, number);
      break;
  }
  (void)page;
}

// Repaints the page from the stored values. It is called on opening and after most changes, so
// code that changes a setting need not touch the controls itself.
void ApplyPageState(HWND page) {
  // Cleared first, so that Escape does nothing on a main page; the editor pages put in their own
  // Cancel id.
  PageCancelCommand = 0;
  bool forward = true;
  int number = PageOf(page);
  switch (number) {
    case PageSettingsScreen:
      ShowSettingsScreenState(page);
      PageCancelCommand = IdSettingsCancel;
      break;
    case PagePreview:
      ShowPreviewState(page);
      PageCancelCommand = IdPreviewCancel;
      break;
    case PageMessages:
      ShowMessagesState(page);
      PageCancelCommand = IdMessagesCancel;
      break;
    default:
      ShowMainPage(page, number, &forward);
      break;
  }
  // With Next disabled on opening, the focus goes to Back. Later repaints leave the focus where
  // the user has it.
  if (PageInitializing && !forward) {
    SetFocus(GetDlgItem(page, IdBack));
    PageInitFocus = 0;
  }
}

// Only the projector page can hold the user back, and only while its file is unchecked. A failed
// check leaves the flag set, so the next try checks again.
bool PageMayLeave(HWND page) {
  if (PageOf(page) != PageProjector || !ProjectorNeedsCheck) return true;
  bool passed = CheckProjector(page, InvalidFile, Settings.ProjectorFile) != 0;
  ProjectorNeedsCheck = !passed;
  return passed;
}

// Works on the text already stored in Settings.Installer, adding the extension and, for a bare
// name, the projector's folder. On 0 nothing has been written, and the caller puts the earlier
// path back.
int CompleteInstallerPath(HWND page) {
  char completed[FieldRead + 300];
  CopyText(completed, Settings.Installer, sizeof completed);
  size_t n = std::strlen(completed);
  // A name that is only ".exe" has none before it: it gets ".exe" too. A
  // Linux installer takes ".run" as well, and gets ".run".
  bool linux_target = Settings.TargetSystem == TargetLinux;
  bool named = n > 4 && (EndsWithIgnoringCase(completed, ".exe") || (linux_target && EndsWithIgnoringCase(completed, ".run")));
  // For Windows "setup" becomes "setup.exe", and so does "setup.run" become "setup.run.exe"; for
  // Linux "setup" becomes "setup.run", while "setup.exe" stays.
  if (!named && n > 0) std::strcat(completed, InstallerExtensions[linux_target ? TargetLinux : TargetWindows]);
  std::string result = completed;
  // A name with a colon or slash already says where it belongs. With the projector in "C:\work", a
  // bare "setup.exe" becomes "C:\work\setup.exe".
  if (std::strpbrk(completed, ":\\/") == nullptr) {
    DirectoryPart(Settings.ProjectorFile);
    if (PathDirectory[0] != '\0') result = JoinedToFolder(Settings.ProjectorFile, completed);
  }
  if (!PathFits(page, result.c_str())) return 0;
  CopyText(Settings.Installer, result.c_str(), sizeof Settings.Installer);
  return 1;
}

const char* DefaultInstallerName() {
  // A target other than Windows gets the Linux name.
  return DefaultInstallerNames[Settings.TargetSystem == TargetWindows ? TargetWindows : TargetLinux];
}

void SwitchInstallerExtension(int from, int to) {
  char* installer = Settings.Installer;
  size_t n = std::strlen(installer);
  // Only the old target's own extension is exchanged: "setup.exe" becomes "setup.run", and a name
  // with another ending stays. The overwrite in place relies on both extensions being four
  // characters long, dot included.
  if (n > 4 && EndsWithIgnoringCase(installer, InstallerExtensions[from])) {
    std::memcpy(installer + n - 4, InstallerExtensions[to], 4);
  }
}

void BrowseProjector(HWND owner) {
  PrepareChooser(owner, Settings.ProjectorFile, "Director Projectors|*.exe|", "Open Director Projector:",
                 OpenChooserFlags);
  if (!GetOpenFileName(&FileRequest)) return;
  // Copied out of the shared chooser buffer, so the steps below work on a text of their own.
  char chosen[sizeof PathFileName];
  std::strcpy(chosen, PathFileName);
  if (!PathFits(CurrentPageWindow, chosen)) return;
  // Checked before anything is stored, so a refused file leaves the old projector in Settings.
  if (!CheckProjector(CurrentPageWindow, InvalidFile, chosen)) return;
  CopyText(Settings.ProjectorFile, chosen, sizeof Settings.ProjectorFile);
  // Sets PathDirectory for JoinedToFolder below.
  DirectoryPart(chosen);
  // The file has just passed the check, so PageMayLeave need not repeat it.
  ProjectorNeedsCheck = 0;
  // Suggests an installer beside the projector only when none is named; a path the user already
  // has is kept.
  if (Settings.Installer[0] == '\0') {
    std::string installer = JoinedToFolder(chosen, DefaultInstallerName());
    if (PathFits(CurrentPageWindow, installer.c_str())) {
      CopyText(Settings.Installer, installer.c_str(), sizeof Settings.Installer);
    }
  }
}

void SaveInstallerAs(HWND owner) {
  // Gives the dialog a name to start from. It stays in Settings even if the dialog is cancelled.
  if (Settings.Installer[0] == '\0') CopyText(Settings.Installer, DefaultInstallerName(), sizeof Settings.Installer);
  PrepareChooser(owner, Settings.Installer,
                 Settings.TargetSystem == TargetLinux ? "Linux Installers|*.run|" : "Executable Files|*.exe|",
                 "Save Installer As:", SaveFlags);
  if (!GetSaveFileName(&FileRequest)) return;
  if (PathFits(owner, PathFileName)) CopyText(Settings.Installer, PathFileName, sizeof Settings.Installer);
}

// Returns 1 only when a path was stored, which lets PageCommand select the readme action.
int BrowseReadme(HWND owner) {
  PrepareChooser(owner, Settings.ReadMe, "All Files|*.*|", "Open File:", OpenChooserFlags);
  if (!GetOpenFileName(&FileRequest)) return 0;
  if (!PathFits(owner, PathFileName)) return 0;
  CopyText(Settings.ReadMe, PathFileName, sizeof Settings.ReadMe);
  return 1;
}

INT_PTR PageCommand(HWND page, int id, unsigned code) {
  int number = PageOf(page);
  char text[FieldRead];
  switch (number) {
    case PageWelcome:
      if (id == IdHomePage) OpenDocument(HomePageUrl);
      return 0;
    case PageProjector:
      if (id == IdProjectorPath) {
        // The field sends other notifications while it is typed in; only leaving it takes the text
        // over.
        if (code != EN_KILLFOCUS) return 0;
        // Set even if the text is unchanged, so the next use of Next checks the file again.
        ProjectorNeedsCheck = 1;
        GetDlgItemText(page, IdProjectorPath, text, sizeof text);
        if (PathFits(page, text)) CopyText(Settings.ProjectorFile, text, sizeof Settings.ProjectorFile);
        ApplyPageState(page);
      } else if (id == IdBrowseProjector) {
        BrowseProjector(page);
        ApplyPageState(page);
      } else if (id == IdPreviewWindow) {
        // The copy must be filled before the page opens, because its first repaint shows the copy.
        BeginPreviewEdit();
        GoToPage(PageTemplate(PagePreview));
      } else if (id == IdSettingsWindow) {
        BeginSettingsScreenEdit();
        GoToPage(PageTemplate(PageSettingsScreen));
      }
      return 0;
    case PageInstaller:
      if (id == IdInstallerPath) {
        if (code != EN_KILLFOCUS) return 0;
        GetDlgItemText(page, IdInstallerPath, text, sizeof text);
        char before[sizeof Settings.Installer];
        // Kept because CompleteInstallerPath works on Settings.Installer itself, so the new text
        // has to go in before it is known to fit.
        std::strcpy(before, Settings.Installer);
        if (PathFits(page, text)) {
          CopyText(Settings.Installer, text, sizeof Settings.Installer);
          // A completed path that would not fit is refused: the old one stays.
          if (!CompleteInstallerPath(page)) std::strcpy(Settings.Installer, before);
        }
        ApplyPageState(page);
      } else if (id == IdBrowseInstaller) {
        SaveInstallerAs(page);
        ApplyPageState(page);
      } else if (id == IdMessages) {
        BeginMessagesEdit();
        GoToPage(PageTemplate(PageMessages));
      } else if (id == IdCompress) {
        Settings.CompressInstaller = IsDlgButtonChecked(page, IdCompress) ? 1 : 0;
        ApplyPageState(page);
      } else if (id == IdInteractive) {
        Settings.InteractiveSaver = IsDlgButtonChecked(page, IdInteractive) ? 1 : 0;
        ApplyPageState(page);
      } else if (id == IdWindowsTarget) {
        int target = IsDlgButtonChecked(page, IdWindowsTarget) ? TargetWindows : TargetLinux;
        // Done while TargetSystem still holds the old target, whose extension is the one to look
        // for.
        if (target != Settings.TargetSystem) SwitchInstallerExtension(Settings.TargetSystem, target);
        Settings.TargetSystem = target;
        ApplyPageState(page);
      }
      return 0;
    case PageAction:
      // Relies on the four action ids being consecutive, since the value stored is the distance
      // from IdActionFirst.
      if (id >= IdActionNothing && id <= IdActionReadme) {
        if (IsDlgButtonChecked(page, id)) {
          int value = id - IdActionFirst;
          // A click on the action already chosen needs no repaint.
          if (value != Settings.PostInstall) {
            Settings.PostInstall = value;
            ApplyPageState(page);
          }
        }
      } else if (id == IdBrowseReadme) {
        if (BrowseReadme(page)) {
          // Choosing a file implies the readme action, so its radio button is selected and the
          // path field enabled.
          Settings.PostInstall = 3;
          ApplyPageState(page);
        }
      } else if (id == IdReadmePath && code == EN_KILLFOCUS) {
        GetDlgItemText(page, IdReadmePath, text, sizeof text);
        if (FileExists(text) && PathFits(page, text)) {
          CopyText(Settings.ReadMe, text, sizeof Settings.ReadMe);
        } else {
          ReportError(CurrentPageWindow, "Error opening file");
          // Puts the stored path back in place of the refused one.
          ApplyPageState(page);
        }
      }
      return 0;
    case PageReady:
      if (id == IdTestAfterCreate) Settings.TestAfterCreate = IsDlgButtonChecked(page, IdTestAfterCreate) ? 1 : 0;
      return 0;
    default:
      return EditorCommand(page, number, id, code);
  }
}

void ResetPagesState() {
  ProjectorNeedsCheck = 1;
  // Makes the next chooser fill FileRequest again; without this the emptied request below would be
  // used with no buffers.
  FileRequestPrepared = false;
  FileRequest = OPENFILENAME();
  FileTitle[0] = '\0';
  std::memset(FilterBuffer, 0, sizeof FilterBuffer);
}
