#include "programs/saverlib/linux/preview.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "core/records/records.h"
#include "programs/saverlib/linux/frame.h"
#include "programs/saverlib/linux/picture.h"

namespace {

// The saver's own preview window, when the host gives none: a screen's
// preview area, as large as the largest preview picture.
constexpr int OwnWidth = 153;
constexpr int OwnHeight = 113;

}  // namespace

std::string PreviewPicturePath(const uint8_t* record, const std::string& folder) {
  Picture ignored;
  if (record[SaverHasPreview] != 0 && LoadPicture(folder + "/PREVIEW.bmp", &ignored)) return folder + "/PREVIEW.bmp";
  if (LoadPicture(folder + "/SETTING.bmp", &ignored)) return folder + "/SETTING.bmp";
  return "";
}

namespace {

// The picture, fitted to the window whenever it needs drawing; Escape or Q
// in the saver's own window close it.
class PreviewMode : public FrameMode {
 public:
  explicit PreviewMode(const Picture& picture) : picture_(picture) {}

 private:
  bool Start(Frame& frame) override {
    if (!frame.OwnWindow()) DrawFitted(frame.Connection(), frame.Target(), picture_);
    return true;
  }
  void Draw(Frame& frame) override { DrawFitted(frame.Connection(), frame.Target(), picture_); }
  void Event(Frame& frame, XEvent& e) override {
    if (e.type != KeyPress || e.xkey.window != frame.Target()) return;
    KeySym key = XLookupKeysym(&e.xkey, 0);
    if (key == XK_Escape || key == XK_q) frame.End();
  }

  const Picture& picture_;
};

}  // namespace

int ShowPreview(const uint8_t* record, const std::string& folder, unsigned long window, const std::string& display) {
  Picture picture;
  std::string path = PreviewPicturePath(record, folder);
  if (!path.empty()) LoadPicture(path, &picture);
  FrameRequest request;
  request.Display = display;
  request.Window = window;
  request.Who = "the preview";
  request.Title = RecordText(record + SaverName, SaverNameWidth) + " - preview";
  request.OwnEvents = KeyPressMask;
  request.Width = OwnWidth, request.Height = OwnHeight;
  if (picture.Width > 0 && picture.Width <= OwnWidth && picture.Height <= OwnHeight) {
    request.Width = picture.Width, request.Height = picture.Height;
  }
  PreviewMode mode(picture);
  Frame frame;
  return frame.Run(request, mode);
}
