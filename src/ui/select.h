// The choice of the user-interface backend, made once at start: FLTK when a
// display can be opened, else headless (message dialogs on stderr); on
// Windows the system's own windows.
#pragma once

namespace ui {

enum class BackendKind { Headless, Fltk, Win32 };

BackendKind StartUserInterface();

}  // namespace ui
