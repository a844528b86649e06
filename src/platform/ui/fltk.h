// The FLTK backend's entry points; the choice of backend is in select.cpp.
#pragma once

namespace ui::detail {

class Backend;

// Whether an X display can be opened (FLTK would end the process otherwise).
bool FltkDisplayAvailable();
// Opens the display and returns the backend.
Backend* StartFltkBackend();

}  // namespace ui::detail
