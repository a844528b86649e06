// The wizard: the page frame and its navigation, the main pages, the editor
// pages, help and web links.
//
// Every page is a modal dialog opened by the hidden main window from a
// template (PageTemplateBase + page + SkinOffset, app/shell/ids.h); all pages
// share PageDialogProc. The bitmap skin's templates hold only pictures and
// the program makes their controls; the plain skin's templates hold
// everything.
#pragma once

#include <string>

#include "app/shell/ids.h"
#include "ui/ui.h"

// Moves to another page: -99..99 steps along the main sequence 0, 2, 3, 4, 5
// (0 reopens the current page, +1 is Next, -1 is Back); any other value names
// the target by its bitmap-skin template id (PageTemplate). Posts the request
// to open it.
void GoToPage(int move);

// The one dialog procedure of every page.
ui::INT_PTR PageDialogProc(ui::HWND page, ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam);

// PagePlacement <- left 100, top 160 and the first page's size, once a run.
void PlacePageWindow(ui::HWND page);
// Bitmap skin: moves the text pictures (IdTextPicture + 0 .. 2) into place.
void PlacePagePictures();

// The rows of PictureLayout: the page's bitmap-skin template id, x, y, width,
// height; a row whose dialog id is 0 ends it.
struct PictureRow {
  int16_t DialogId, X, Y, Width, Height;
};
extern const PictureRow PictureLayout[];

extern int PageCancelCommand;  // what Escape does on the current page (0 nothing)
extern int WizardClosing;      // set by Cancel or the close box; never cleared
extern int PageInitializing;
extern int PageInitFocus;

// Help and web links.
void ShowPageHelp(int dialog_id);
void ShowControlHelp(const ui::HELPINFO* info);
// Tells the help viewer to close at the end of the run, when page help was
// opened.
void CloseHelp();
// Opens a document (or a web address) with the program associated with its
// kind; 1 when a program was started.
int OpenDocument(const char* text);
// The command line OpenDocument starts for a text; "" when none.
std::string DocumentCommand(const char* text);
// The help file: the program's path as it was started, .exe made .hlp.
const char* HelpFileName();
extern ui::HWND HelpOwner;

void ResetWizardState();
