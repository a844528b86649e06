// The choice of the user-interface backend, made once at start: FLTK when a
// display can be opened, else headless (message dialogs on stderr).
#pragma once

namespace ui {

enum class BackendKind { Headless, Fltk };

BackendKind StartUserInterface();

}  // namespace ui
