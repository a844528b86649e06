#include "platform/ui/select.h"

#include "platform/ui/headless.h"

namespace ui {

BackendKind StartUserInterface() {
  headless::Reset();
  headless::UseConsole(true);
  return BackendKind::Headless;
}

}  // namespace ui
