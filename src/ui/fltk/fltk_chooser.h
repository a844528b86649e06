// The FLTK backend's file dialogs: the desktop's chooser where it can be
// had, else FLTK's own. Both open in the folder of the request with its name
// filled in (and, in a chooser to open, that file selected), under the
// request's title and filters. LUMIVERT_FILE_CHOOSER=fltk keeps FLTK's own
// chooser (tests).
#pragma once

#include <X11/X.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/ui.h"

namespace ui::detail {

// Runs the chooser for a file dialog request over the window `over` (its X
// window, or None); 1 with the chosen path in the request's file buffer (and
// its name in the title buffer), 0 when the user cancelled or the path does
// not fit.
int RunFileChooser(bool save, OPENFILENAME* ofn, ::Window over);

// Called for every keyboard event while FLTK's own chooser is open: a '/'
// typed where the name field's text starts begins a path from the root
// folder (FLTK's chooser would go to its list of file systems, empty the
// field and lose the slash). True when the key was taken.
bool OwnChooserTakesKey();

// While the desktop's chooser is open, the program's own windows take no
// input, as under any modal dialog.
bool DesktopChooserOpen();

// A file dialog request in the choosers' terms.
struct ChooserRequest {
  bool Save = false;
  std::string Title;
  std::vector<std::pair<std::string, std::string>> Filters;  // name, patterns ("*" is every file)
  std::string Folder;  // where the chooser opens
  std::string Start;   // the folder and the name filled in
};

// The desktop's chooser, a program of the desktop's own toolkit (GTK 3's
// zenity), run over the window `over`: 1 chosen, 0 cancelled, -1 there is
// none or it could not be run.
int RunDesktopChooser(const ChooserRequest& request, ::Window over, std::string* chosen);
bool DesktopChooserAvailable();

}  // namespace ui::detail
