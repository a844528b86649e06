// Pictures, icons and fonts on the system. The pictures and icons are the
// BMP files of resources/ built into the program (the same bytes as on
// every system); a picture becomes a device bitmap as LoadImage makes one
// from a resource, with its load options, and an icon a system icon whose
// background (the colour of its corner) is transparent.
#include <cstring>
#include <map>
#include <vector>

#include "os/bytes.h"
#include "ui/resources.h"
#include "ui/win32/native.h"

namespace ui::detail {

const char* DialogTemplateText() { return reinterpret_cast<const char*>(LumivertDialogText); }

}  // namespace ui::detail

namespace ui::win32 {

namespace {

// An uncompressed BMP file's parts: its header with the colour table (copied,
// so that load options can change colours) and its pixel rows.
struct Dib {
  std::vector<uint8_t> Info;  // BITMAPINFOHEADER and colour table
  const uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;
  int Colors = 0;
  BITMAPINFO* Header() { return reinterpret_cast<BITMAPINFO*>(Info.data()); }
  RGBQUAD* Table() { return reinterpret_cast<RGBQUAD*>(Info.data() + sizeof(BITMAPINFOHEADER)); }
};

const detail::EmbeddedFile* FindFile(const detail::EmbeddedFile* files, size_t count, int id) {
  for (size_t i = 0; i < count; ++i) {
    if (files[i].Id == id) return &files[i];
  }
  return nullptr;
}

bool ParseDib(const detail::EmbeddedFile& f, Dib* dib) {
  constexpr size_t FileHeader = 14;
  if (f.Size < FileHeader + sizeof(BITMAPINFOHEADER) || f.Data[0] != 'B' || f.Data[1] != 'M') return false;
  uint32_t offset = LoadU32(f.Data + 10);
  uint32_t header_size = LoadU32(f.Data + FileHeader);
  dib->Width = LoadI32(f.Data + 18);
  int32_t height = LoadI32(f.Data + 22);
  dib->Height = height < 0 ? -height : height;
  dib->BitsPerPixel = LoadU16(f.Data + 28);
  uint32_t compression = LoadU32(f.Data + 30);
  uint32_t used = LoadU32(f.Data + 46);
  if (header_size < sizeof(BITMAPINFOHEADER) || compression != BI_RGB || dib->Width <= 0 || dib->Height <= 0) return false;
  dib->Colors = dib->BitsPerPixel <= 8 ? (used != 0 ? static_cast<int>(used) : 1 << dib->BitsPerPixel) : 0;
  size_t table = static_cast<size_t>(dib->Colors) * sizeof(RGBQUAD);
  size_t row = (static_cast<size_t>(dib->Width) * dib->BitsPerPixel + 31) / 32 * 4;
  if (FileHeader + header_size + table > f.Size || offset > f.Size || row * dib->Height > f.Size - offset) return false;
  // The header as BITMAPINFOHEADER (a longer one's first part), then the colours.
  const uint8_t* header = f.Data + FileHeader;
  dib->Info.assign(header, header + sizeof(BITMAPINFOHEADER));
  dib->Info.insert(dib->Info.end(), header + header_size, header + header_size + table);
  dib->Header()->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  dib->Bits = f.Data + offset;
  return true;
}

bool SameColor(const RGBQUAD& c, int r, int g, int b) { return c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b; }

void SetColor(RGBQUAD* c, int system_color) {
  COLORREF v = GetSysColor(system_color);
  *c = RGBQUAD{GetBValue(v), GetGValue(v), GetRValue(v), 0};
}

// The colour-table index of the first pixel of the rows.
int FirstPixelIndex(const Dib& dib) {
  uint8_t first = dib.Bits[0];
  switch (dib.BitsPerPixel) {
    case 1:
      return first >> 7;
    case 4:
      return first >> 4;
    default:
      return first;
  }
}

// The load options of LoadImage: the grey shades of the three-dimensional
// look become the system's, and the first pixel's colour the background's.
void ApplyLoadOptions(Dib* dib, UINT flags) {
  if (dib->Colors == 0) return;
  if (flags & ui::LR_LOADMAP3DCOLORS) {
    for (int i = 0; i < dib->Colors; ++i) {
      RGBQUAD& c = dib->Table()[i];
      if (SameColor(c, 128, 128, 128)) SetColor(&c, COLOR_3DSHADOW);
      else if (SameColor(c, 192, 192, 192)) SetColor(&c, COLOR_3DFACE);
      else if (SameColor(c, 223, 223, 223)) SetColor(&c, COLOR_3DLIGHT);
    }
  }
  if (flags & ui::LR_LOADTRANSPARENT) {
    int index = FirstPixelIndex(*dib);
    if (index < dib->Colors) {
      SetColor(&dib->Table()[index], (flags & ui::LR_LOADMAP3DCOLORS) ? COLOR_3DFACE : COLOR_WINDOW);
    }
  }
}

HBITMAP MakeBitmap(Dib* dib) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &dib->Header()->bmiHeader, CBM_INIT, dib->Bits, dib->Header(), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// The picture at the screen's scale (Scaled), each pixel a block of pixels,
// so the skins' painted labels stay where the layer's controls are.
HBITMAP ScaledBitmap(HBITMAP bitmap, int width, int height) {
  if (bitmap == nullptr || !Scaling()) return bitmap;
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HBITMAP scaled = CreateCompatibleBitmap(screen, Scaled(width), Scaled(height));
  if (scaled != nullptr) {
    HGDIOBJ old_from = SelectObject(from, bitmap);
    HGDIOBJ old_to = SelectObject(to, scaled);
    SetStretchBltMode(to, COLORONCOLOR);
    StretchBlt(to, 0, 0, Scaled(width), Scaled(height), from, 0, 0, width, height, SRCCOPY);
    SelectObject(from, old_from);
    SelectObject(to, old_to);
    DeleteObject(bitmap);
  }
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return scaled != nullptr ? scaled : bitmap;
}

// An icon from a picture: opaque except where the picture has its corner's
// colour.
HICON MakeIcon(Dib* dib, int width, int height) {
  HBITMAP color = MakeBitmap(dib);
  if (color == nullptr) return nullptr;
  // The mask, one bit a pixel, rows top-down; 1 = transparent.
  int w = dib->Width, h = dib->Height;
  size_t mask_row = (static_cast<size_t>(w) + 15) / 16 * 2;
  std::vector<uint8_t> mask(mask_row * h, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, color);
  COLORREF corner = GetPixel(dc, 0, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (GetPixel(dc, x, y) != corner) continue;
      mask[y * mask_row + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      SetPixel(dc, x, y, RGB(0, 0, 0));
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  HBITMAP mask_bitmap = CreateBitmap(w, h, 1, 1, mask.data());
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmMask = mask_bitmap;
  info.hbmColor = color;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask_bitmap);
  // The size asked for, or the picture's, at the screen's scale.
  int want_w = Scaled(width > 0 ? width : w), want_h = Scaled(height > 0 ? height : h);
  if (icon != nullptr && (want_w != w || want_h != h)) {
    icon = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, want_w, want_h, LR_COPYDELETEORG));
  }
  return icon;
}

struct Loaded {
  int ResourceId;
  bool Icon;
};
std::map<int32_t, Loaded> LoadedImages;  // by handle
std::map<std::pair<int, bool>, ui::HANDLE> TemplateImages;

ui::HANDLE Load(int id, bool icon, int width, int height, UINT flags) {
  const detail::EmbeddedFile* f = icon ? FindFile(LumivertIcons, LumivertIconCount, id)
                               : FindFile(LumivertPictures, LumivertPictureCount, id);
  Dib dib;
  if (f == nullptr || !ParseDib(*f, &dib)) return 0;
  int32_t handle;
  if (icon) {
    handle = HandleValue(MakeIcon(&dib, width, height));
  } else {
    ApplyLoadOptions(&dib, flags);
    handle = HandleValue(ScaledBitmap(MakeBitmap(&dib), dib.Width, dib.Height));
  }
  if (handle != 0) LoadedImages[handle] = Loaded{id, icon};
  return handle;
}

// The logical font's fields but its face name, which the two records hold
// in texts of different kinds; the names of the fields are the same.
template <typename From, typename To>
void CopyFontFields(const From& from, To* to) {
  to->lfHeight = from.lfHeight;
  to->lfWidth = from.lfWidth;
  to->lfEscapement = from.lfEscapement;
  to->lfOrientation = from.lfOrientation;
  to->lfWeight = from.lfWeight;
  to->lfItalic = from.lfItalic;
  to->lfUnderline = from.lfUnderline;
  to->lfStrikeOut = from.lfStrikeOut;
  to->lfCharSet = from.lfCharSet;
  to->lfOutPrecision = from.lfOutPrecision;
  to->lfClipPrecision = from.lfClipPrecision;
  to->lfQuality = from.lfQuality;
  to->lfPitchAndFamily = from.lfPitchAndFamily;
}

}  // namespace

// Every dialog of a kind shows the same pictures: each is made once.
ui::HANDLE TemplateImage(int resource, bool icon) {
  auto key = std::make_pair(resource, icon);
  auto found = TemplateImages.find(key);
  if (found != TemplateImages.end()) return found->second;
  ui::HANDLE image = Load(resource, icon, 0, 0, 0);
  TemplateImages[key] = image;
  return image;
}

}  // namespace ui::win32

namespace ui {

using namespace win32;

HANDLE LoadImage(void* /*instance*/, int id, UINT type, int width, int height, UINT flags) {
  return Load(id, type == IMAGE_ICON, width, height, flags);
}

HANDLE LoadIcon(void* instance, int id) { return LoadImage(instance, id, IMAGE_ICON, 0, 0, 0); }

int GetBitmapSize(HANDLE image, int* width, int* height) {
  auto found = LoadedImages.find(image);
  if (found == LoadedImages.end()) return 0;
  int w = 0, h = 0;
  if (found->second.Icon) {
    ICONINFO info;
    if (!GetIconInfo(NativeHandle<HICON>(image), &info)) return 0;
    BITMAP b;
    GetObjectW(info.hbmMask, sizeof b, &b);
    w = b.bmWidth;
    h = info.hbmColor ? b.bmHeight : b.bmHeight / 2;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  } else {
    BITMAP b;
    if (!GetObjectW(NativeHandle<HBITMAP>(image), sizeof b, &b)) return 0;
    w = b.bmWidth;
    h = b.bmHeight;
  }
  if (width) *width = Unscaled(w);
  if (height) *height = Unscaled(h);
  return 1;
}

int ImageResourceId(HANDLE image) {
  auto found = LoadedImages.find(image);
  return found == LoadedImages.end() ? 0 : found->second.ResourceId;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return 0;
  LOGFONTW native = {};
  CopyFontFields(*font, &native);
  native.lfHeight = Scaled(native.lfHeight);
  native.lfWidth = Scaled(native.lfWidth);
  std::wstring face = Widen(std::string(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName)));
  face.copy(native.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
  return HandleValue(CreateFontIndirectW(&native));
}

int GetObject(HFONT font, int size, LOGFONT* out) {
  LOGFONTW native;
  if (out == nullptr || size < static_cast<int>(sizeof(LOGFONT)) ||
      GetObjectW(NativeHandle<::HFONT>(font), sizeof native, &native) == 0) {
    return 0;
  }
  *out = LOGFONT();
  CopyFontFields(native, out);
  out->lfHeight = Unscaled(out->lfHeight);
  out->lfWidth = Unscaled(out->lfWidth);
  CopyNarrow(native.lfFaceName, out->lfFaceName, sizeof out->lfFaceName);
  return static_cast<int>(sizeof(LOGFONT));
}

}  // namespace ui
