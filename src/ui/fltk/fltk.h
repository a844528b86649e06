// The FLTK backend's entry points; the choice of backend is in select.cpp.
#pragma once

#include "ui/ui.h"

namespace ui::detail {

class Backend;

// Whether an X display can be opened (FLTK would end the process otherwise).
bool FltkDisplayAvailable();
// Opens the display and returns the backend.
Backend* StartFltkBackend();

// How far a control's text runs past the room the backend draws it in,
// measured with the face and size that draw it, in pixels across and down;
// 0 and 0 when it fits, and for controls that show no text of their own
// (edits scroll, pictures). Needs the backend started.
struct TextOverflow {
  int Across = 0;
  int Down = 0;
};
TextOverflow MeasureTextOverflow(HWND control);

}  // namespace ui::detail
