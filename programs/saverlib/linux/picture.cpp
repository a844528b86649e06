/*
 * Reads a BMP file into 24-bit RGB rows, scales them and puts them into an X window in the pixel
 * layout of its visual. LoadPicture fills a Picture; DrawFitted then asks FitInto for the size,
 * ScalePicture for the pixels, and packs each one by the visual's colour masks. A Picture that was
 * never filled has zero sides, which FitInto passes on as a zero size and DrawFitted shows as a
 * plain frame.
 */
#include "programs/saverlib/linux/picture.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "os/file.h"
#include "core/picture/bitmap.h"

namespace {

// Larger files are no pictures a screensaver carries (8192 x 8192 at 32 bits
// is the decoder's limit).
constexpr int64_t PictureFileLimit = 64 * 1024 * 1024;

// The position of a mask's lowest bit and its width, for TrueColor pixels.
void MaskShape(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // Without this the search for the lowest set bit would never end.
  if (mask == 0) return;
  while ((mask & 1) == 0) mask >>= 1, ++*shift;
  while (mask & 1) mask >>= 1, ++*bits;
}

// Fits an 8-bit value to the mask's width. With 5 bits at shift 11, 200 becomes 25 << 11; with 10
// bits at shift 20 it is shifted by 22, leaving the two lowest bits of the field zero.
unsigned long Channel(uint8_t value, int shift, int bits) {
  return bits >= 8 ? static_cast<unsigned long>(value) << (shift + bits - 8)
                   : static_cast<unsigned long>(value >> (8 - bits)) << shift;
}

}  // namespace

int LoadPicture(const std::string& path, Picture* picture) {
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return 0;
  int64_t size = FileSize(f);
  // Checked before the buffer is allocated, so a huge file costs no memory; an empty file or a
  // failed size query ends here too.
  if (size <= 0 || size > PictureFileLimit) {
    FileClose(f);
    return 0;
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  bool read = FileRead(f, bytes.data(), bytes.size()) == size;
  FileClose(f);
  if (!read) return 0;
  return ui::detail::DecodeBmp(bytes.data(), bytes.size(), &picture->Width, &picture->Height, &picture->Rgb);
}

// The side that limits the scale is filled and the other follows from it: 640 x 480 into 1920 x
// 1080 gives 1440 x 1080. A very flat picture keeps one row: 1000 x 2 into 100 x 100 gives 100 x
// 1.
void FitInto(int picture_width, int picture_height, int width, int height, int* fitted_width, int* fitted_height) {
  // A zero size is the sign for "nothing to draw" that DrawFitted tests for; otherwise both
  // results are at least 1.
  if (picture_width <= 0 || picture_height <= 0 || width <= 0 || height <= 0) {
    *fitted_width = *fitted_height = 0;
    return;
  }
  // Compare width / picture_width with height / picture_height without rounding.
  if (static_cast<int64_t>(width) * picture_height <= static_cast<int64_t>(height) * picture_width) {
    *fitted_width = width;
    *fitted_height = std::max(1, static_cast<int>(static_cast<int64_t>(picture_height) * width / picture_width));
  } else {
    *fitted_height = height;
    *fitted_width = std::max(1, static_cast<int>(static_cast<int64_t>(picture_width) * height / picture_height));
  }
}

namespace {

// Larger: each pixel between the four it lies among, weighed by how near.
void Enlarge(const Picture& source, Picture* out) {
  int width = out->Width, height = out->Height;
  for (int y = 0; y < height; ++y) {
    // Pixel centres are mapped, not corners, which keeps the picture from shifting. From 2 rows to
    // 4 the positions are 0 (clamped from -0.25), 0.25, 0.75 and 1.25. At the last one y0 and y1
    // are both row 1, so the edge row is repeated and nothing past it is read.
    double sy = std::max(0.0, (y + 0.5) * source.Height / height - 0.5);
    int y0 = std::min(static_cast<int>(sy), source.Height - 1), y1 = std::min(y0 + 1, source.Height - 1);
    double fy = sy - y0;
    for (int x = 0; x < width; ++x) {
      double sx = std::max(0.0, (x + 0.5) * source.Width / width - 0.5);
      int x0 = std::min(static_cast<int>(sx), source.Width - 1), x1 = std::min(x0 + 1, source.Width - 1);
      double fx = sx - x0;
      auto at = [&](int px, int py, int c) {
        return source.Rgb[(static_cast<size_t>(py) * source.Width + px) * 3 + c];
      };
      uint8_t* o = out->Rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        double top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
        double bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
        // The 0.5 rounds to nearest, as the cast alone would cut off the fraction.
        o[c] = static_cast<uint8_t>(top * (1 - fy) + bottom * fy + 0.5);
      }
    }
  }
}

}  // namespace

Picture ScalePicture(const Picture& source, int width, int height) {
  Picture out;
  if (source.Width <= 0 || source.Height <= 0 || width <= 0 || height <= 0) return out;
  out.Width = width;
  out.Height = height;
  out.Rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // Both sides must be at least the source's. At equal size the weights come out as 0 and the
  // pixels are copied unchanged; if either side shrinks, the averaging below is used for both.
  if (width >= source.Width && height >= source.Height) {
    Enlarge(source, &out);
    return out;
  }
  for (int y = 0; y < height; ++y) {
    int y0 = static_cast<int>(static_cast<int64_t>(y) * source.Height / height);
    // Each block ends where the next begins: 5 rows to 2 gives rows 0-1 and 2-4. Where this side
    // grows instead, the block could be empty, and the max keeps one row in it, so n is never 0.
    int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * source.Height / height));
    for (int x = 0; x < width; ++x) {
      int x0 = static_cast<int>(static_cast<int64_t>(x) * source.Width / width);
      int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * source.Width / width));
      unsigned sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* p = source.Rgb.data() + (static_cast<size_t>(sy) * source.Width + x0) * 3;
        for (int sx = x0; sx < x1; ++sx, p += 3) sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
      }
      unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      uint8_t* o = out.Rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      // Adding n / 2 rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

int DrawFitted(Display* display, Window window, const Picture& picture) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.width <= 0 || a.height <= 0) return 0;
  int screen = XScreenNumberOfScreen(a.screen);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, screen));
  // The whole window is cleared first, since the fitted picture may leave bars at two sides.
  XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
  int w = 0, h = 0;
  FitInto(picture.Width, picture.Height, a.width, a.height, &w, &h);
  Visual* visual = a.visual;
  bool true_colour = visual->c_class == TrueColor || visual->c_class == DirectColor;
  // The masks give a pixel's colour directly only in these visual classes; others, and depths not
  // listed, get the frame as well.
  if (w == 0 || !true_colour || (a.depth != 24 && a.depth != 32 && a.depth != 16 && a.depth != 15)) {
    // No picture: a plain frame, inset from the window's edges.
    XSetForeground(display, gc, WhitePixel(display, screen));
    int inset = std::min(a.width, a.height) / 10;
    if (a.width > 2 * inset + 2 && a.height > 2 * inset + 2) {
      // XDrawRectangle covers one pixel more than the width it is given, hence the - 1: 200 wide
      // with inset 10 passes 179, covers 10 to 189 and leaves 10 on either side.
      XDrawRectangle(display, window, gc, inset, inset, static_cast<unsigned>(a.width - 2 * inset - 1),
                     static_cast<unsigned>(a.height - 2 * inset - 1));
    }
    XFreeGC(display, gc);
    return 1;
  }
  Picture scaled = ScalePicture(picture, w, h);
  // Created without data and with 0 bytes per line, so that Xlib works out the row length that the
  // allocation below needs.
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
  if (image == nullptr) {
    XFreeGC(display, gc);
    return 0;
  }
  // Must come from malloc, because XDestroyImage frees the data along with the image.
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(h)));
  if (image->data == nullptr) {
    XDestroyImage(image);
    XFreeGC(display, gc);
    return 0;
  }
  int rs, rb, gs, gb, bs, bb;
  MaskShape(visual->red_mask, &rs, &rb);
  MaskShape(visual->green_mask, &gs, &gb);
  MaskShape(visual->blue_mask, &bs, &bb);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = scaled.Rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
      // XPutPixel takes care of the image's byte order and bits per pixel, so the loop serves all
      // the accepted depths.
      XPutPixel(image, x, y, Channel(p[0], rs, rb) | Channel(p[1], gs, gb) | Channel(p[2], bs, bb));
    }
  }
  // An odd leftover pixel goes to the right or bottom bar. Nothing is flushed here; that is left
  // to the caller.
  XPutImage(display, window, gc, image, 0, 0, (a.width - w) / 2, (a.height - h) / 2, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
  XDestroyImage(image);
  XFreeGC(display, gc);
  return 1;
}
