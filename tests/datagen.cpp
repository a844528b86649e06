/*
 * Makes repeatable test data from a kind, a size and a seed. All random choices come from one
 * small generator of bytes, so the number and order of its draws decide the output, and changing
 * either changes all that follows. The mixed kind calls the function again for its pieces, each
 * with a seed drawn from the outer generator. Loops may overshoot the size; the end of the
 * function trims them. An unknown kind gives no bytes.
 */
#include "datagen.h"

#include <string>

namespace {

// The state wraps modulo 2^32. The top byte is returned because the low bits of such a generator
// repeat after short periods.
struct Lcg {
  uint32_t x;
  uint8_t Next() {
    x = x * 1664525u + 1013904223u;
    return static_cast<uint8_t>(x >> 24);
  }
};

const char* const Words[] = {
    "the", "installer", "screensaver", "picture", "preview", "window", "settings", "message",
    "archive", "entry", "block", "stream", "compress", "expand", "record", "marker",
    "projector", "movie", "director", "file", "folder", "path", "name", "size",
    "offset", "kind", "data", "link", "of", "and", "to", "in",
    "is", "it", "for", "on", "with", "as", "by", "at",
    "from", "this", "that", "a", "an"};
constexpr size_t WordCount = sizeof Words / sizeof Words[0];

}  // namespace

Bytes Generate(const std::string& kind, size_t size, uint32_t seed) {
  Lcg r{seed};
  Bytes out;
  if (kind == "random") {
    while (out.size() < size) out.push_back(r.Next());
  } else if (kind == "text") {
    while (out.size() < size) {
      std::string w = Words[r.Next() % WordCount];
      out.insert(out.end(), w.begin(), w.end());
      out.push_back(r.Next() % 13 == 0 ? '\n' : ' ');
    }
  } else if (kind == "run") {
    out.assign(size, 'a');
  } else if (kind == "spaces") {
    std::string s = "     leading spaces, then some text";
    out.assign(s.begin(), s.end());
  } else if (kind == "allbytes") {
    // The step grows by one with each 256 bytes: first 0, 1, 2 up to 255, then 0, 2, 4 and so on.
    for (size_t i = 0; out.size() < size; ++i) out.push_back(static_cast<uint8_t>(i * (1 + i / 256)));
  } else if (kind == "mixed") {
    const char* parts[] = {"random", "text", "run", "zeros", "allbytes"};
    while (out.size() < size) {
      std::string p = parts[r.Next() % 5];
      // Each draw is a statement of its own, since C++ leaves the order of operands within one
      // expression open. Two draws make a 12-bit number: 0x12 and 0x34 give 0x123, so n is 292.
      unsigned a = r.Next();
      unsigned b = r.Next();
      size_t n = 1 + ((a << 4) | (b >> 4)) % 9000;
      unsigned hi = r.Next();
      unsigned lo = r.Next();
      uint32_t s = hi << 8 | lo;
      Bytes piece = p == "zeros" ? Bytes(n, 0) : Generate(p, n, s);
      out.insert(out.end(), piece.begin(), piece.end());
    }
  } else if (kind == "sparse") {
    while (out.size() < size) {
      // Both draws happen for each byte, also when the value is dropped. About 8 in 256 bytes keep
      // theirs.
      uint8_t v = r.Next();
      out.push_back(r.Next() < 8 ? v : 0);
    }
  }
  if (out.size() > size) out.resize(size);
  return out;
}

