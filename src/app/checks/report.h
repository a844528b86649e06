// Reporting to the user. Every error reaches the user through one small
// modal message dialog; checks tell the user themselves and return a result.
#pragma once

#include "ui/ui.h"

// Set by every ShowMessageDialog; the build clears it first and tests it last.
extern int MessageShown;

// Called before a message dialog opens, so that no progress window stands
// over it; the build installs the progress window's end here.
extern void (*BeforeMessageDialog)();

// Runs the message dialog of a MessageId (app/shell/ids.h).
void ShowMessageDialog(ui::HWND owner, int base);
// MessageReadError ("Error reading input file.") titled with the text.
void ReportError(ui::HWND owner, const char* text);
// In a run without a user (an automatic build in a terminal or a batch), a
// line naming the file and what is wrong with it, on stderr: the message
// dialogs' short titles do not name files.
void TellAboutFile(const char* path, const char* reason);
// The same for a text that names its file itself.
void TellProblem(const char* text);

// The title of the next message dialog; an empty text leaves it as it is,
// a text of 48 characters or more is cut to 47.
void SetMessageCaption(const char* text);
