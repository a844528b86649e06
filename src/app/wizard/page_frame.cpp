// The page frame: opening pages, placing them, the navigation buttons, the
// system menu, and what every page shares.
#include <cstring>

#include "app/shell/controls.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "app/shell/message_dialog.h"
#include "app/settings/builtin_texts.h"
#include "app/wizard/pages.h"
#include "app/wizard/wizard.h"

using namespace ui;

// Moves the wizard from page to page and handles the messages its pages share. GoToPage picks the
// next page and posts WM_OPEN_PAGE to MainWindow; the new dialog then gets WM_INITDIALOG, where
// InitializePage places it, creates its controls and lets ApplyPageState fill them. Commands go
// through FrameCommand first, and those it does not know go on to PageCommand. The previous window
// is kept as PendingPageWindow while the next one opens, and PagePlacement carries the screen
// position from page to page.
int PageCancelCommand;
int WizardClosing;
int PageInitializing;
// Becomes the result of WM_INITDIALOG: 1 lets the dialog choose the first focus, 0 says that
// ApplyPageState has already set it.
int PageInitFocus = 1;

// Each row gives a page's template id, then position and size of one picture. The order within a
// page matters: its first row places IdTextPicture, its second IdTextPicture + 1. The row with id
// 0 ends the table.
const PictureRow PictureLayout[] = {
    {PageTemplate(PageWelcome), 188, 25, 250, 113},
    {PageTemplate(PageProjector), 188, 45, 248, 30},
    {PageTemplate(PagePreview), 201, 25, 249, 53},
    {PageTemplate(PagePreview), 202, 154, 168, 13},
    {PageTemplate(PageSettingsScreen), 190, 43, 164, 13},
    {PageTemplate(PageSettingsScreen), 214, 110, 115, 13},
    {PageTemplate(PageSettingsScreen), 189, 165, 210, 13},
    {PageTemplate(PageTextSettings), 189, 46, 237, 33},
    {PageTemplate(PageInstaller), 189, 45, 225, 33},
    {PageTemplate(PageInstaller), 212, 158, 170, 31},
    {PageTemplate(PageInstaller), 292, 130, 124, 15},
    {PageTemplate(PageMessages), 203, 14, 245, 33},
    {PageTemplate(PageAction), 189, 45, 203, 103},
    {PageTemplate(PageReady), 188, 46, 244, 114},
    {0, 0, 0, 0, 0},
};

namespace {

constexpr int MainSequence[] = {PageWelcome, PageProjector, PageInstaller, PageAction, PageReady};
constexpr int MainSequenceLength = 5;
constexpr int AboutCommand = 1;

bool FirstPlacement = true;

// A page outside the sequence counts as index 0, so a relative move from an editor page would
// start at the welcome page. The editors therefore return by template id.
int SequenceIndex(int page) {
  for (int i = 0; i < MainSequenceLength; ++i) {
    if (MainSequence[i] == page) return i;
  }
  return 0;
}

bool IsMainPage(int number) { return number <= PageReady; }

// Bitmap skin: the frame's buttons around the page's own controls.
void CreateFrameControls(HWND page, int number) {
  if (PageFont == 0) CopyDialogFont(page);
  // Must be set before the first control is created, since it is the parent that new controls get.
  ControlParent = page;
  bool main_page = IsMainPage(number);
  if (main_page) {
    if (number == PageReady) {
      CreatePageButton("&Finish", IdFinish, 289, 204);
    } else {
      CreatePageButton("&Next >", IdNext, 289, 204);
    }
    CreatePageButton("&Cancel", IdCancelWizard, 371, 204);
  }
  CreatePageControls(page, number);
  if (main_page) {
    NextButtonWidth = 26;
    CreatePageButton("?", IdPageHelp, 182, 204);
    CreatePageButton("< &Back", IdBack, 218, 204);
  }
}

void InitializePage(HWND page) {
  CurrentPageWindow = page;
  SendMessage(page, WM_SETICON, ICON_SMALL, SmallIcon);
  PlacePageWindow(page);
  MoveWindow(page, PagePlacement.Left, PagePlacement.Top, PagePlacement.Width, PagePlacement.Height, 1);
  // The old page's label areas must go before the new controls register theirs, or clicks could
  // hit labels no longer shown.
  ClearLabelAreas();
  int number = PageOf(page);
  if (SkinOffset == 0) CreateFrameControls(page, number);
  if (number == PageWelcome) SetDlgItemText(page, IdHomePage, HomePageUrl);
  PageInitializing = 1;
  // Set before ApplyPageState, which may clear it when Next is disabled.
  PageInitFocus = 1;
  ApplyPageState(page);
  PageInitializing = 0;
  HMENU menu = GetSystemMenu(page, 0);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, AboutCommand, "About Lumivert...");
  PlacePagePictures();
}

// WizardClosing is set first, so that an IDCANCEL arriving during the shutdown does not post the
// page's Cancel command.
void Close(HWND page) {
  WizardClosing = 1;
  PostMessage(MainWindow, WM_DESTROY, 0, 0);
  EndDialog(page, IDOK);
}

INT_PTR FrameCommand(HWND page, int id, unsigned code) {
  switch (id) {
    case IdCancelWizard:
      Close(page);
      return 1;
    case IDCANCEL:
      // Escape arrives as IDCANCEL. On an editor page it is turned into that page's own Cancel
      // button; on the main pages the command is 0 and nothing happens.
      if (!WizardClosing && PageCancelCommand != 0) {
        PostMessage(page, WM_COMMAND, static_cast<WPARAM>(PageCancelCommand), 0);
      }
      return 0;
    case IdBack:
      GoToPage(-1);
      return 1;
    case IdNext:
      if (PageMayLeave(page)) GoToPage(1);
      return 1;
    case IdFinish: {
      RECT r;
      if (GetWindowRect(page, &r)) {
        PagePlacement.Left = r.left;
        PagePlacement.Top = r.top;
      }
      // The message number is the dialog's result, which tells the code that ran the dialog to go
      // on with building.
      EndDialog(page, WM_BUILD_INSTALLER);
      return 1;
    }
    case IdPageHelp:
      ShowPageHelp(PageTemplate(CurrentPage));
      return 0;
    default:
      return PageCommand(page, id, code);
  }
}

}  // namespace

// Undoes the sum used when a page is opened: template base plus page number plus skin offset.
int PageOf(HWND page) { return DialogTemplateId(page) - PageTemplateBase - SkinOffset; }

// A move from -99 to 99 counts steps in MainSequence; other values are template ids, which must
// therefore lie outside that range.
void GoToPage(int move) {
  RECT r;
  if (CurrentPageWindow != 0 && GetWindowRect(CurrentPageWindow, &r)) {
    PagePlacement.Left = r.left;
    PagePlacement.Top = r.top;
  }
  if (PendingPageWindow != 0) EndDialog(PendingPageWindow, IDOK);
  // The current window is not closed yet. Only a page still waiting from an earlier move is ended
  // at once.
  PendingPageWindow = CurrentPageWindow;
  if (move >= -99 && move <= 99) {
    int index = SequenceIndex(CurrentPage) + move;
    // Clamped at both ends: Back on the welcome page gives 0 - 1 = -1 and stays at 0.
    if (index < 0) index = 0;
    if (index >= MainSequenceLength) index = MainSequenceLength - 1;
    CurrentPage = MainSequence[index];
  } else {
    CurrentPage = move - PageTemplateBase;
  }
  PostMessage(MainWindow, WM_OPEN_PAGE, 0, PageTemplate(CurrentPage) + SkinOffset);
}

void PlacePageWindow(HWND page) {
  // Size and start position are worked out for the first page alone; later pages open where the
  // last one was left.
  if (!FirstPlacement) return;
  FirstPlacement = false;
  RECT r;
  if (SkinOffset == 0) {
    r = RECT{0, 0, 470, 245};
    AdjustWindowRect(&r, WS_CAPTION, 0);
  } else {
    GetWindowRect(page, &r);
  }
  PagePlacement = Placement{100, 160, r.right - r.left + 1, r.bottom - r.top + 1};
}

void PlacePagePictures() {
  if (SkinOffset != 0) return;
  int k = 0;
  // k advances on matching rows only, so the three rows of PageInstaller place pictures 0, 1 and
  // 2.
  for (const PictureRow* row = PictureLayout; row->DialogId != 0; ++row) {
    if (row->DialogId != PageTemplate(CurrentPage)) continue;
    MoveWindow(GetDlgItem(CurrentPageWindow, IdTextPicture + k), row->X, row->Y, row->Width, row->Height, 1);
    ++k;
  }
}

INT_PTR PageDialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Activating the page dismisses a message dialog still shown over it.
  if (message == WM_ACTIVATE && wparam != WA_INACTIVE && MessageDialogOpen) CloseMessageDialog();
  switch (message) {
    case WM_INITDIALOG:
      InitializePage(page);
      return PageInitFocus;
    case WM_PAINT:
      PostMessage(MainWindow, WM_CLOSE_PREVIOUS_PAGE, 0, 0);
      return 0;
    case WM_COMMAND:
      return FrameCommand(page, static_cast<int>(LowWord(wparam)), HighWord(wparam));
    case WM_SYSCOMMAND:
      if (wparam == AboutCommand) {
        RunMessageDialog(page, MessageAbout);
        return 0;
      }
      if (wparam == SC_CLOSE) {
        Close(page);
        return 1;
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ClickLabelArea(static_cast<int>(LowWord(static_cast<uintptr_t>(lparam))),
                     static_cast<int>(HighWord(static_cast<uintptr_t>(lparam))));
      return 0;
    case WM_HELP:
      ShowControlHelp(reinterpret_cast<const HELPINFO*>(lparam));
      return 0;
    default:
      return 0;
  }
}

void ResetWizardState() {
  PageCancelCommand = 0;
  WizardClosing = 0;
  PageInitializing = 0;
  PageInitFocus = 1;
  // Makes the next page compute PagePlacement afresh.
  FirstPlacement = true;
  HelpOwner = 0;
  ResetPagesState();
  ResetEditorsState();
}
