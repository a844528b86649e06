// The wizard: the page frame and its navigation, the main pages, the editor
// pages, help and web links.
#pragma once

#include "platform/ui/ui.h"

// Moves to another page: -99..99 steps along the main sequence 0, 2, 3, 4, 5
// (0 reopens the current page, +1 is Next, -1 is Back); any other value names
// the target by its bitmap-skin template id (103, 104, 108, 109, 110). Posts
// the request to open it.
void GoToPage(int move);

// The one dialog procedure of every page.
ui::INT_PTR PageDialogProc(ui::HWND page, ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam);

// Tells the help viewer to close at the end of the run, when page help was
// opened.
void CloseHelp();

void ResetWizardState();
