// The installer's windows: the question with the record's button texts, the
// progress window, and messages.
#pragma once

#include <windows.h>

#include <string>

// Asks the question, with a box for an install for all users (checked as
// *all_users comes in, and as the user left it when it returns); true when
// the first button (yes) was chosen. Return chooses yes, Escape or the close
// box no. Sizes follow the screen's dots per inch.
bool AskQuestion(const std::wstring& title, const std::wstring& question, const std::wstring& yes,
                 const std::wstring& no, bool* all_users);

// A window with a text and a progress bar, kept alive while work goes on.
void ProgressOpen(const std::wstring& title, const std::wstring& text);
// done of total (any unit); serves the window's waiting messages.
void ProgressSet(int64_t done, int64_t total);
void ProgressClose();
// Serves waiting window messages (called from long work).
void PumpWindowMessages();

// A message box above the progress window, when there is one.
void ShowMessage(const std::wstring& title, const std::wstring& text, UINT icon);
