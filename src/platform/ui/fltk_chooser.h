// The FLTK backend's file dialogs: the desktop's chooser (GTK's, loaded at
// run time) where GTK is there, else FLTK's own. Both open in the folder of
// the request with its name filled in, under the request's title and
// filters. LUMIVERT_FILE_CHOOSER=fltk keeps FLTK's own chooser (tests).
#pragma once

#include "platform/ui/ui.h"

namespace ui::detail {

// Runs the chooser for a file dialog request; 1 with the chosen path in the
// request's file buffer (and its name in the title buffer), 0 when the user
// cancelled or the path does not fit.
int RunFileChooser(bool save, OPENFILENAME* ofn);

// Called for every keyboard event while FLTK's own chooser is open: a '/'
// typed where the name field's text starts begins a path from the root
// folder (FLTK's chooser would go to its list of file systems, empty the
// field and lose the slash). True when the key was taken.
bool OwnChooserTakesKey();

}  // namespace ui::detail
