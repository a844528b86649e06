// FLTK set up for the programs an installer carries. FLTK reads its options
// from a preferences file the first time one is asked for, and writes an
// empty one into ~/.fltk when there is none; these programs run on other
// people's machines and leave nothing of their own in the home folder, so
// the options are read once with no home to write to.
#pragma once

#include <FL/Fl.H>
#include <cstdlib>
#include <string>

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
