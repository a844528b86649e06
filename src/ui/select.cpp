#include "ui/select.h"

#include <cstdlib>
#include <cstring>

#include "ui/backend.h"
#include "ui/headless/headless.h"

#ifdef LUMIVERT_HAVE_FLTK
#include "ui/fltk/fltk.h"
#endif

namespace ui {

BackendKind StartUserInterface() {
  headless::Reset();
  // LUMIVERT_UI=headless keeps a run off the display even where there is one.
  const char* wanted = std::getenv("LUMIVERT_UI");
  bool headless_wanted = wanted != nullptr && std::strcmp(wanted, "headless") == 0;
#ifdef LUMIVERT_HAVE_FLTK
  if (!headless_wanted && detail::FltkDisplayAvailable()) {
    detail::UseBackend(detail::StartFltkBackend());
    return BackendKind::Fltk;
  }
#else
  (void)headless_wanted;
#endif
  headless::UseConsole(true);
  return BackendKind::Headless;
}

}  // namespace ui
