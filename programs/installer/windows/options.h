// The installer's command line, as NSIS users know it:
//
//   /S             silent: no window; exit 0 installed, 1 failure, 2 declined
//   /ALLUSERS      install for all users (administrator rights; the .scr in
//                  the system folder, the files in %ProgramFiles%\Lumivert\NAME)
//   /LOG=FILE      write what the run does into FILE, one line per step
//   /D=DIR         install into DIR; the last option, it takes the rest of
//                  the line as written, so a folder with blanks needs no quotes
//   /uninstall     remove the screensaver this uninstaller belongs to
//   /ELEVATED      (given by the installer's own window when it restarts
//                  itself with administrator rights: its question was answered)
#pragma once

#include <string>

struct Options {
  bool Silent = false;
  bool Uninstall = false;
  bool AllUsers = false;
  bool Elevated = false;
  std::wstring Target;  // empty: the default folder
  std::wstring Log;
  std::wstring Problem;  // why the command line is refused, or empty
};

// Reads the options from a whole command line (the program's name first).
Options ReadOptions(const std::wstring& line);

// The options again as a command line after the program's name, for the
// same program started elevated.
std::wstring OptionsLine(const Options& options);
