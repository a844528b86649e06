// The small modal message dialogs (About box, build results, input errors).
//
// A message has two templates: the bitmap kind (its MessageId), whose
// picture bears the text and which the program sizes and gives an "OK"
// button, and the plain kind (MessageId + PlainSkin), complete as it stands.
// The plain kind is used on the NT family whatever the page skin, and
// otherwise with the plain skin. Every message dialog centres itself on the last page's
// place and is never placed off the left or top of the screen.
#pragma once

#include "ui/ui.h"

// When not empty, the title of the next message dialog, which empties it.
extern char MessageCaption[48];
extern int MessageDialogOpen;
extern ui::HWND MessageDialogWindow;
extern ui::HWND MessageOwner;
extern int TemplateSizedMessage;

// Runs the message dialog of a MessageId modally; owner may be 0.
void RunMessageDialog(ui::HWND owner, int base);
ui::INT_PTR MessageDialogProc(ui::HWND dialog, ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam);
// Ends the open message dialog, if any.
void CloseMessageDialog();
// PagePlacement left and top <- the window's, when it is visible.
void RememberPagePosition(ui::HWND window);

void ResetMessageDialogState();
