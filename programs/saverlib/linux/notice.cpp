/*
 * Blackens a window and writes a message centred on it in white, in the largest tried font that
 * keeps each line of the text whole. If even the smallest size is too wide, the lines are wrapped
 * at blanks instead. Nothing is remembered between calls, so a repaint repeats the measuring and
 * the drawing.
 */
#include "programs/saverlib/linux/notice.h"

#include <X11/Xft/Xft.h>
#include <algorithm>
#include <vector>

namespace {

// The advance width, blanks at the end included, not the extent of the inked pixels.
int TextWidth(Display* d, XftFont* font, const std::string& text) {
  XGlyphInfo extents;
  XftTextExtentsUtf8(d, font, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()), &extents);
  return extents.xOff;
}

// The text's lines, each paragraph wrapped at blanks to fit `room`; a word
// longer than that stays whole.
std::vector<std::string> Wrapped(Display* d, XftFont* font, const std::string& text, int room) {
  std::vector<std::string> lines;
  size_t at = 0;
  // The test is <= so that an empty text, or the end after a final newline, still gives one empty
  // line.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string paragraph = text.substr(at, end - at), line;
    size_t word = 0;
    while (word < paragraph.size()) {
      size_t blank = paragraph.find(' ', word);
      if (blank == std::string::npos) blank = paragraph.size();
      std::string next = line.empty() ? paragraph.substr(word, blank - word) : line + " " + paragraph.substr(word, blank - word);
      // A word is measured together with the line it would join. An empty line takes its word
      // unmeasured, which is why an overlong word stays whole and the loop moves on.
      if (!line.empty() && TextWidth(d, font, next) > room) {
        lines.push_back(line);
        line = paragraph.substr(word, blank - word);
      } else {
        line = next;
      }
      word = blank + 1;
    }
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace

void DrawNotice(Display* d, Window window, int width, int height, const std::string& text) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return;
  GC gc = XCreateGC(d, window, 0, nullptr);
  XSetForeground(d, gc, BlackPixel(d, DefaultScreen(d)));
  XFillRectangle(d, window, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(d, gc);
  // A size that suits the window, made smaller (to a point) until each
  // line fits whole: a command to type reads best on one line.
  int size = std::clamp(std::min(width / 42, height / 20), 9, 26);
  // In a 640 x 480 window size starts at min(15, 24) = 15 and may shrink to 10.
  int smallest = std::max(9, size * 2 / 3);
  int screen = XScreenNumberOfScreen(a.screen);
  XftFont* font = nullptr;
  for (;; --size) {
    std::string pattern = "sans-serif:pixelsize=" + std::to_string(size);
    font = XftFontOpenName(d, screen, pattern.c_str());
    // The smallest size is accepted unmeasured. Leaving the loop by a break keeps the font open
    // for the drawing; only a rejected one is closed below.
    if (font == nullptr || size <= smallest) break;
    bool fits = true;
    size_t at = 0;
    while (fits && at <= text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      fits = TextWidth(d, font, text.substr(at, end - at)) <= width * 9 / 10;
      at = end + 1;
    }
    if (fits) break;
    XftFontClose(d, font);
  }
  if (font == nullptr) return;
  XftDraw* draw = XftDrawCreate(d, window, a.visual, a.colormap);
  XftColor white;
  if (draw != nullptr && XftColorAllocName(d, a.visual, a.colormap, "white", &white)) {
    std::vector<std::string> lines = Wrapped(d, font, text, width * 9 / 10);
    int step = font->ascent + font->descent + size / 3;
    // y is a baseline, hence the added ascent. When the block is taller than the window, the first
    // line stays visible and the last ones run off the bottom.
    int y = std::max(font->ascent, (height - step * static_cast<int>(lines.size())) / 2 + font->ascent);
    for (const std::string& line : lines) {
      int x = std::max(0, (width - TextWidth(d, font, line)) / 2);
      XftDrawStringUtf8(draw, &white, font, x, y, reinterpret_cast<const FcChar8*>(line.data()),
                        static_cast<int>(line.size()));
      y += step;
    }
    XftColorFree(d, a.visual, a.colormap, &white);
  }
  if (draw != nullptr) XftDrawDestroy(draw);
  XftFontClose(d, font);
  XFlush(d);
}
