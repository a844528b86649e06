/*
 * Turns up to three texts into one drawing factor. Factor and XftDpi answer 0 for a text that is
 * missing or unreadable, and DisplayScale takes that 0 as the sign to try its next source. The
 * first positive value is clamped by Within and ends the search. Nothing is kept between calls.
 */
#include "os/desktop/display_scale.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace ui {

namespace {

constexpr double Smallest = 1.0;
constexpr double Largest = 4.0;

// A factor read whole from the text ("1.5", "2", "150%"); 0 when it is none.
double Factor(const char* text, bool whole_only) {
  if (text == nullptr || text[0] == '\0') return 0;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text) return 0;
  if (*end == '%') {
    value /= 100;
    ++end;
  }
  while (*end == ' ' || *end == '\t') ++end;
  // The negated comparison also refuses NaN, which strtod accepts as a number; a plain "value <=
  // 0" would let it through.
  if (*end != '\0' || !(value > 0)) return 0;
  // The percentage is already divided here, so "200%" passes as 2 while "150%" and "1.5" give 0.
  if (whole_only && value != static_cast<int>(value)) return 0;
  return value;
}

// The value of Xft.dpi in the resource text, 0 when it has none.
double XftDpi(const char* resources) {
  if (resources == nullptr) return 0;
  const char* p = resources;
  double dpi = 0;
  while (*p != '\0') {
    const char* end = std::strchr(p, '\n');
    std::string line(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    p = end ? end + 1 : p + line.size();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name != "Xft.dpi" && name != "*Xft.dpi") continue;
    std::string value = line.substr(colon + 1);
    size_t first = value.find_first_not_of(" \t");
    double v = first == std::string::npos ? 0 : Factor(value.c_str() + first, false);
    if (v > 0) dpi = v;  // the last one counts, as the resource manager reads them
  }
  return dpi;
}

double Within(double scale) { return scale < Smallest ? Smallest : scale > Largest ? Largest : scale; }

}  // namespace

double DisplayScale(const char* lumivert_scale, const char* gdk_scale, const char* x_resources) {
  if (double f = Factor(lumivert_scale, false); f > 0) return Within(f);
  if (double f = Factor(gdk_scale, true); f > 0) return Within(f);
  // 96 dpi is 1x: 144 gives 1.5, and 72 gives 0.75, which Within raises to 1.
  if (double dpi = XftDpi(x_resources); dpi > 0) return Within(dpi / 96);
  return 1;
}

}  // namespace ui
