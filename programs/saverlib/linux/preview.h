// The preview: the preview picture (PREVIEW.bmp, when the installer carried
// one), else the settings picture, else a plain frame, scaled to fit the
// host's window (-p -window-id, or XSCREENSAVER_WINDOW) or a small window of
// its own, and drawn again whenever the window is uncovered or resized.
#pragma once

#include <cstdint>
#include <string>

// Until the window goes away, the user closes the saver's own window, or a
// signal ends the saver; the exit status.
int ShowPreview(const uint8_t* record, const std::string& folder, unsigned long window, const std::string& display);

// The picture the preview shows: the file's path, or "" for the plain frame.
std::string PreviewPicturePath(const uint8_t* record, const std::string& folder);
