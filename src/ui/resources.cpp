/*
 * Looks up embedded pictures and icons by id and hands out integer handles for them and for fonts,
 * each handle being a table position plus one, so that 0 can mean failure. Pictures and icons
 * share one table and one run of numbers; fonts have their own. A reset empties both, after which
 * numbering starts at 1 again and an old handle may name something new.
 */
#include "ui/resources.h"

#include <cstring>

#include "os/bytes.h"

namespace ui::detail {

namespace {

std::vector<Image> Images;    // handle h is Images[h - 1]
std::vector<LOGFONT> Fonts;   // handle h is Fonts[h - 1]

HANDLE Load(const EmbeddedFile* files, size_t count, int id, bool icon) {
  for (size_t i = 0; i < count; ++i) {
    if (files[i].Id != id) continue;
    const EmbeddedFile& f = files[i];
    // The height is the last field read, four bytes at offset 22, so 22 + 4 = 26 bytes are needed.
    if (f.Size < 26 || f.Data[0] != 'B' || f.Data[1] != 'M') return 0;
    Image image;
    image.ResourceId = id;
    image.IsIcon = icon;
    image.Data = f.Data;
    image.Size = f.Size;
    image.Width = LoadI32(f.Data + 18);
    int32_t height = LoadI32(f.Data + 22);
    // A BMP stored top row first has a negative height: -32 becomes 32.
    image.Height = height < 0 ? -height : height;
    Images.push_back(image);
    return static_cast<HANDLE>(Images.size());
  }
  return 0;
}

}  // namespace

// The result points into a vector, so a later load may leave it dangling.
const Image* FindImage(HANDLE handle) {
  if (handle <= 0 || static_cast<size_t>(handle) > Images.size()) return nullptr;
  return &Images[static_cast<size_t>(handle) - 1];
}

HFONT StoreFont(const LOGFONT& font) {
  Fonts.push_back(font);
  return static_cast<HFONT>(Fonts.size());
}

const LOGFONT* FindFont(HFONT font) {
  if (font <= 0 || static_cast<size_t>(font) > Fonts.size()) return nullptr;
  return &Fonts[static_cast<size_t>(font) - 1];
}

// Asking again for the same size and face gives the same handle, so repeated requests don't grow
// the table.
HFONT DialogFont(int points, const char* face) {
  for (size_t i = 0; i < Fonts.size(); ++i) {
    if (Fonts[i].lfHeight == -points && std::strcmp(Fonts[i].lfFaceName, face) == 0) {
      return static_cast<HFONT>(i + 1);
    }
  }
  LOGFONT f;
  f.lfHeight = -points;
  std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
  return StoreFont(f);
}

const char* DialogTemplateText() { return reinterpret_cast<const char*>(LumivertDialogText); }

void ResetResources() {
  Images.clear();
  Fonts.clear();
}

}  // namespace ui::detail

namespace ui {

HANDLE LoadImage(void* /*instance*/, int id, UINT type, int /*width*/, int /*height*/, UINT /*flags*/) {
  if (type == IMAGE_ICON) return detail::Load(LumivertIcons, LumivertIconCount, id, true);
  return detail::Load(LumivertPictures, LumivertPictureCount, id, false);
}

HANDLE LoadIcon(void* instance, int id) { return LoadImage(instance, id, IMAGE_ICON, 0, 0, 0); }

int GetBitmapSize(HANDLE image, int* width, int* height) {
  const detail::Image* i = detail::FindImage(image);
  if (i == nullptr) return 0;
  if (width) *width = i->Width;
  if (height) *height = i->Height;
  return 1;
}

int ImageResourceId(HANDLE image) {
  const detail::Image* i = detail::FindImage(image);
  return i ? i->ResourceId : 0;
}

}  // namespace ui
