// Between the page frame and the pages: what the frame calls in the main
// pages and the editors.
#pragma once

#include "ui/ui.h"

// The page number of a page window (its template id less 101 and the skin).
int PageOf(ui::HWND page);

// Bitmap skin: the page's own controls, between the frame's buttons.
void CreatePageControls(ui::HWND page, int number);
// Shows the settings of the page in its controls; sets PageCancelCommand.
void ApplyPageState(ui::HWND page);
// A page command (anything the frame does not handle itself); returns what
// the dialog procedure returns.
ui::INT_PTR PageCommand(ui::HWND page, int id, unsigned code);
// The leave check of Next: only the projector page has one.
bool PageMayLeave(ui::HWND page);

// Main pages.
extern int ProjectorNeedsCheck;
// Adds .exe (for a Linux installer .run, which it also takes as it is) and
// the projector's folder to a bare installer name; 0 when the result would
// not fit its field (then nothing changes).
int CompleteInstallerPath(ui::HWND page);
// The installer's name when none is given, for the project's target system.
const char* DefaultInstallerName();
// When the target system changes, an installer path that ends in the old
// system's extension gets the new one's.
void SwitchInstallerExtension(int from, int to);
void BrowseProjector(ui::HWND owner);
void SaveInstallerAs(ui::HWND owner);
int BrowseReadme(ui::HWND owner);

// The file dialogs' one request record, and its set-up.
extern ui::OPENFILENAME FileRequest;
void PrepareFileRequest();
void SetFileFilter(const char* text);
// FileRequest set up for one chooser: the current path's folder and name as
// the start, the filter ("Name|pattern|"), the title and the flags.
void PrepareChooser(ui::HWND owner, const char* current, const char* filter, const char* title, uint32_t flags);
// The flags of the choosers that open an existing file.
inline constexpr uint32_t OpenChooserFlags = ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST | ui::OFN_FILEMUSTEXIST;

// Editors.
void BeginSettingsScreenEdit();
void BeginPreviewEdit();
void BeginMessagesEdit();
void CommitSettingsScreenEdit();
void CommitPreviewEdit();
void CommitMessagesEdit(ui::HWND page);
void ShowSettingsScreenState(ui::HWND page);
void ShowPreviewState(ui::HWND page);
void ShowMessagesState(ui::HWND page);
void BrowseSettingsPicture(ui::HWND owner);
void BrowsePreviewPicture(ui::HWND owner);
void ResetMessages(ui::HWND page);
void ToggleMessageSlot(ui::HWND page, int slot);
void ReadMessageFields(ui::HWND page);
void CreateEditorControls(ui::HWND page, int number);
ui::INT_PTR EditorCommand(ui::HWND page, int number, int id, unsigned code);

struct SettingsScreenCopyRecord {
  char Picture[256];
  char Address[128];
  int X, Y, Width, Height;
};
struct PreviewCopyRecord {
  char Picture[256];
  int HasPicture;
};
struct MessagesCopyRecord {
  char Texts[5][64];
  int Flags[5];
};
extern SettingsScreenCopyRecord SettingsScreenCopy;
extern PreviewCopyRecord PreviewCopy;
extern MessagesCopyRecord MessagesCopy;

// A path typed or chosen that does not fit a 255-character field is refused
// with a message; 1 when it fits.
int PathFits(ui::HWND owner, const char* path);

void ResetPagesState();
void ResetEditorsState();
