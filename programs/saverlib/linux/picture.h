// The screensaver's pictures (SETTING.bmp, PREVIEW.bmp): read from its
// folder, scaled, and put into an X window of any TrueColor visual.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // Width * Height * 3, top row first
};

// 1 with the picture, 0 when the file is missing, too large or not a BMP
// the screensaver can show.
int LoadPicture(const std::string& path, Picture* picture);

// The picture scaled to width x height, each pixel the average of the
// source pixels it covers; enlarged, smoothly (between the four nearest).
Picture ScalePicture(const Picture& source, int width, int height);

// The largest size of the picture's proportions within width x height.
void FitInto(int picture_width, int picture_height, int width, int height, int* fitted_width, int* fitted_height);

// Fills the window black and draws the picture scaled to fit, centred; a
// picture with no pixels draws a plain frame instead. 1 when drawn.
int DrawFitted(Display* display, Window window, const Picture& picture);
