// Whether a file may serve as the projector or as one of the two pictures.
//
// A projector is refused when it is an uncompressed Flash movie (it starts
// with "FWS"), a Flash projector (0xFA123456 eight bytes before its end) or,
// when checked by path, already an installer (it carries a glue archive).
// A picture must be an uncompressed Windows bitmap of 8 bits per pixel; the
// preview picture must also fit in 153 x 113 pixels.
#pragma once

#include <cstdint>

#include "os/file.h"
#include "ui/ui.h"

enum BmpCheckResult : int {
  BmpAccepted = 0,
  BmpTooBig = 1,         // wider than 153 or higher than 113 pixels
  BmpNot256Colors = 2,   // not 8 bits per pixel
  BmpCompressed = 3,
  BmpNotBmp = 4,         // no "BM" signature
  BmpCannotOpen = 5,
  BmpEmptyPath = 6,
  BmpCoreHeader = 7,     // OS/2 12-byte header
};

inline constexpr int PreviewMaxWidth = 153;
inline constexpr int PreviewMaxHeight = 113;

extern int LastBmpResult;
extern const char* BmpCheckMessage;  // the message of LastBmpResult ("" for none)
// What the last projector that CheckProjector refused is ("a Flash movie",
// "a Flash projector", "an installer made by Lumivert"), for a line that
// names its file.
extern const char* ProjectorRefusal;

int CheckBmpFile(const char* path);
// Shows the dialog for LastBmpResult, then brings the owner to the front.
void ReportBmpError(ui::HWND owner);

// 1 accepted, 0 refused (the user has been told). With a path the file is
// opened and closed here and the archive test is made; with an open file the
// caller keeps it and there is no archive test.
int CheckProjector(ui::HWND owner, FileHandle file, const char* path);
bool IsFlashMovie(const uint8_t first[4]);
bool HasFlashTrailer(const uint8_t tail[4]);
// True when the file can be opened for reading (a folder cannot).
bool FileExists(const char* path);

void ResetCheckState();
