// The progress window of a compressed build, and the two hooks that keep the
// program alive while the build runs on the only thread: AdvanceProgress
// moves the bar as the block stream reads input, PumpMessages dispatches
// waiting window messages on every 128th tick of the block stream.
#pragma once

#include <cstdint>

#include "ui/ui.h"

extern ui::HWND ProgressWindow;  // the open progress window, or 0
extern ui::HWND ProgressBar;     // its bar; kept after the window ended
// Set when the program starts, cleared when the build starts: the progress
// window starts at most one build per run, whatever the paints.
extern int BuildPending;
extern int32_t BytesDone;     // bytes the block stream read in this run
extern int32_t PumpCounter;   // block stream ticks in this run
extern ui::HWND BuildOwner;   // the window handed to StartBuild

ui::INT_PTR ProgressWindowProc(ui::HWND dialog, ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam);
void EndProgressWindow();
void AdvanceProgress(int32_t bytes);
void PumpMessages();

void ResetProgressState();
