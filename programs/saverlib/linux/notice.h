// A short message in the screensaver's window when the movie cannot play
// (what is missing, what to install) or while it is being prepared, as
// screensaver hacks write their trouble into their window instead of
// leaving it black: white lines on black, centred, wrapped to the window's
// width, in a size that suits the window.
#pragma once

#include <X11/Xlib.h>
#include <string>

// Draws the text (lines split at '\n') into the window of that size; again
// after each Expose.
void DrawNotice(Display* display, Window window, int width, int height, const std::string& text);
