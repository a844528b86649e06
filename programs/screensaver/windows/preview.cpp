// /p HWND: the preview picture, scaled to the client area of a child window
// of the given window (the display settings' little monitor). It ends when
// that window goes.
#include "os/wide.h"
#include "core/records/records.h"
#include "programs/common/win32.h"
#include "programs/screensaver/windows/frame.h"
#include "programs/screensaver/windows/saver.h"

namespace {

// The picture, or black without one, over the whole child window.
class PreviewMode : public FrameMode {
 public:
  explicit PreviewMode(const Picture& picture) : picture_(picture) {}

 private:
  bool Message(Frame&, UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != WM_ERASEBKGND) return false;
    *result = 1;
    return true;
  }
  void Paint(Frame&, HDC dc, const RECT& client) override {
    if (picture_.Info != nullptr) {
      DrawPicture(dc, picture_, client);
    } else {
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }

  const Picture& picture_;
};

Picture Shown;

}  // namespace

int RunPreview(const SaverContext& context, HWND parent) {
  if (parent == nullptr || !IsWindow(parent)) return 1;
  // The preview picture; without one, the settings picture; else black.
  std::string path = LibraryLine(context, "kvst_preview_window", "preview");
  if (path.empty() || path == "none" || !LoadPicture(Widen(path), &Shown)) {
    std::string setting = LibraryLine(context, "kvst_settings_window", "picture");
    if (!setting.empty()) LoadPicture(Widen(setting), &Shown);
  }
  FrameRequest request;
  request.Target = FrameTarget::Child;
  request.Host = parent;
  request.Class = L"LumivertPreview";
  request.Cursor = LoadCursorW(nullptr, IDC_ARROW);
  PreviewMode mode(Shown);
  Frame frame;
  return frame.Run(context.Instance, request, mode);
}
