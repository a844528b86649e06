// Application control: the process entry, the hidden main window that owns
// every dialog of the run, start-up, the command line, and the end of the run.
//
// A run has one of two shapes. In the wizard the start-up opens the first
// page and Finish requests the build; in an automatic run (-a, -q, -r) the
// start-up requests the build at once and no page is shown. Either way the
// run ends right after the build attempt: the settings are saved, another
// window is brought to the front and, when asked for, the new installer is
// started.
#pragma once

#include <string>

#include "ui/ui.h"

// 199: the settings were not loaded and are not saved at the end (the initial
// value, and after a failed start); 0 wizard running; 1 build requested.
extern int RunState;

// Runs Lumivert with a command-line text (the arguments joined by single
// blanks); returns the exit code. The user-interface backend is chosen by the
// caller.
int RunLumivert(const char* command_line);

ui::LRESULT MainWindowProc(ui::HWND window, ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam);
void StartUp(ui::HWND window);

// Reads the command-line text into AutoMode, ProjectorFile, ExtraFile and
// Installer. Returns 1, or 0 when a value was refused (CommandLineError says
// which and why; the stored settings must then stay as they were).
int ParseCommandLine();
// Copies one option value starting at text; returns where parsing goes on.
const char* ReadOptionValue(const char* text, char* destination);
void SetCommandLine(const char* text);
extern std::string CommandLineError;
// Whether the options asked for an automatic build (-a, -q or -r), also when
// the projector path was too short to make it one.
extern int AutomaticAsked;

void ActivateNextWindow(ui::HWND main_window, ui::HWND page_window);

// Every module's run state back to its start, for a new run in one process.
void ResetRunState();
