// The three windows of the Windows screensaver.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct SaverContext {
  HINSTANCE Instance = nullptr;
  const uint8_t* Record = nullptr;  // the saver record, unscrambled
  std::wstring Folder;              // the saver's own folder
  std::wstring Name;                // the screensaver's name
  HMODULE Library = nullptr;        // kvst.dll
};

// What the run-time library says about a window: the text after "key: " on
// the line that starts with it (empty when there is none).
std::string LibraryLine(const SaverContext& context, const char* function, const char* key);

// /s: the movie over the whole screen until the user ends it. Exit status.
int RunSaver(const SaverContext& context);
// /p HWND: the preview picture in a child of that window, until it goes.
int RunPreview(const SaverContext& context, HWND parent);
// /c: the settings window, owned by owner when given.
int RunSettings(const SaverContext& context, HWND owner);
