// The Win32 backend of the user-interface layer, and the start of the user
// interface on Windows. The system itself runs the windows, their messages
// and the dialogs (native.cpp, messages.cpp, dialogs.cpp); the backend
// object answers what the layer asks of a backend: the file dialogs, the
// message box, the display's colour depth and the help viewer (help.cpp).
// There is no choice to make: the system's windows are always there, as
// select.cpp chooses between FLTK and headless on Linux.
#include "ui/backend.h"
#include "ui/select.h"
#include "ui/win32/native.h"

namespace ui::win32 {

namespace {

class Win32Backend : public detail::Backend {
 public:
  const char* Name() const override { return "win32"; }
  // The system runs the windows; the layer never waits for input here.
  bool WaitForInput() override { return false; }
  int FileDialog(bool save, ui::OPENFILENAME* ofn) override {
    return save ? ui::GetSaveFileName(ofn) : ui::GetOpenFileName(ofn);
  }
  int MessageBox(ui::HWND owner, const char* text, const char* caption) override {
    return ui::MessageBox(owner, text, caption, ui::MB_OK);
  }
  int ColorDepth() override { return ui::DisplayColorDepth(); }
  void ShowHelpTopic(ui::HWND owner, int, const std::string& title, const std::string& text) override {
    win32::ShowHelpTopic(Native(owner), title, text);
  }
  void ShowHelpPopup(ui::HWND, int, const std::string& text, ui::POINT at) override { win32::ShowHelpPopup(text, at); }
  void CloseHelpViewer() override { win32::CloseHelpViewer(); }
};

Win32Backend SystemBackend;

}  // namespace

}  // namespace ui::win32

namespace ui::detail {

Backend& CurrentBackend() { return win32::SystemBackend; }
void UseBackend(Backend*) {}

}  // namespace ui::detail

namespace ui {

BackendKind StartUserInterface() {
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  return BackendKind::Win32;
}

}  // namespace ui
