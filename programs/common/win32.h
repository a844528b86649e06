// What the Windows programs an installer carries share: their settings
// record, their own folder, the command line, pictures, and messages.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/wide.h"  // QuoteArgument

// The record the build wrote at the program's marker: 1 read (unscrambled
// into record, `length` bytes), 0 never written (the marker is still there),
// -1 damaged.
int ReadOwnRecord(const volatile unsigned char* area, size_t area_size, int length, uint8_t* record);

// A text field of a record as a wide text (UTF-8, else the ANSI code page).
std::wstring RecordWide(const uint8_t* record, int offset, int width);

// Where an install for all users tells its screensaver, which lies in the
// system folder, where its pieces are: HKEY_LOCAL_MACHINE, this key + NAME,
// value InstallLocation.
inline const wchar_t* const AllUsersSaversKey = L"Software\\Lumivert\\Screensavers\\";

// The folder of the program's own file, without a trailing backslash.
std::wstring OwnFolder();
std::wstring OwnFile();

// The command line's arguments after the program's name.
std::vector<std::wstring> CommandArguments();

// ASCII letters compared without regard to case.
bool SameText(const std::wstring& a, const wchar_t* b);

// A picture from an uncompressed BMP file (1, 4, 8, 24 or 32 bits), checked
// so that no size in it reaches outside the file.
struct Picture {
  std::vector<uint8_t> Bytes;
  const BITMAPINFO* Info = nullptr;
  const void* Bits = nullptr;
  int Width = 0;
  int Height = 0;
};
bool LoadPicture(const std::wstring& path, Picture* picture);
// Draws the picture scaled into the rectangle.
void DrawPicture(HDC dc, const Picture& picture, const RECT& into);

// The screen's dots per inch (96 at 100 %), and a size at 96 dots per inch
// scaled to it. The programs' manifests say they are aware of it, so the
// system does not scale their windows as pictures.
int ScreenDpi();
int ScaleForDpi(int pixels_at_96);

// The system's message font, made at the first call and kept.
HFONT MessageFont();

// A line on the standard error handle when there is one (a GUI program
// started from a console or a script), for scripted installs.
void TellStdErr(const std::string& text);

// Starts a program with a command line, from a folder; returns its process
// (to be closed by the caller) or nullptr. flags go to CreateProcessW.
HANDLE StartProcess(const std::wstring& program, const std::wstring& command_line, const std::wstring& folder,
                    DWORD flags, HANDLE* thread);
