// FLTK set up for the programs an installer carries. FLTK reads its options
// from a preferences file the first time one is asked for, and writes an
// empty one into ~/.fltk when there is none; these programs run on other
// people's machines and leave nothing of their own in the home folder, so
// the options are read once with no home to write to.
#pragma once

#include <FL/Fl.H>
#include <FL/x.H>
#include <cmath>
#include <cstdlib>
#include <string>

#include "os/desktop/display_scale.h"

// The desktop's scale for the windows (LUMIVERT_SCALE, GDK_SCALE, Xft.dpi):
// their sizes, fonts and pictures are this many times those at 1x.
inline double WindowScale = 1.0;

// A length at 1x, on the screen.
inline int Scaled(int length) { return static_cast<int>(std::lround(length * WindowScale)); }

// Once the display is open: the scale, and FLTK's text size with it.
inline void ApplyDesktopScale() {
  WindowScale = ui::DisplayScale(std::getenv("LUMIVERT_SCALE"), std::getenv("GDK_SCALE"),
                                 XResourceManagerString(fl_display));
  FL_NORMAL_SIZE = static_cast<Fl_Fontsize>(std::floor(14 * WindowScale));
}

inline void SetUpFltk() {
  const char* home = std::getenv("HOME");
  std::string saved = home != nullptr ? home : "";
  setenv("HOME", "/nonexistent/lumivert", 1);
  Fl::option(Fl::OPTION_SHOW_TOOLTIPS);
  if (home != nullptr) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  Fl::scheme("gtk+");
}
