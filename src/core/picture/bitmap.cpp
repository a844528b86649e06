/*
 * Checks a whole bitmap held in memory against its own header, then unpacks it into RGB rows, top
 * row first. All refusals come before the first output is touched, so a 0 leaves the caller's
 * values as they were. The pixel loops have no bounds checks and depend on those tests.
 */
#include "core/picture/bitmap.h"

#include "os/bytes.h"

namespace ui::detail {

int DecodeBmp(const unsigned char* data, size_t size, int* width, int* height, std::vector<uint8_t>* rgb) {
  if (data == nullptr || size < 54 || data[0] != 'B' || data[1] != 'M') return 0;
  uint32_t offset = LoadU32(data + 10);
  uint32_t header = LoadU32(data + 14);
  if (header < 40) return 0;
  int32_t w = LoadI32(data + 18);
  int32_t h = LoadI32(data + 22);
  int bits = LoadU16(data + 28);
  // A negative height marks top-down rows; bounding it at -8192 also keeps the negation below from
  // overflowing.
  if (LoadU32(data + 30) != 0 || w <= 0 || w > 8192 || h == 0 || h > 8192 || h < -8192) return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
  bool top_down = h < 0;
  int rows = top_down ? -h : h;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, giving 16 bytes.
  size_t row_bytes = ((static_cast<size_t>(w) * static_cast<size_t>(bits) + 31) / 32) * 4;
  // The offset is tested first, so the subtraction cannot wrap.
  if (offset > size || row_bytes * static_cast<size_t>(rows) > size - offset) return 0;
  const unsigned char* palette = data + 14 + header;
  uint32_t colours = bits <= 8 ? LoadU32(data + 46) : 0;
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  if (bits <= 8 && static_cast<size_t>(palette - data) + colours * 4 > offset) return 0;
  rgb->assign(static_cast<size_t>(w) * static_cast<size_t>(rows) * 3, 0);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* row = data + offset + row_bytes * static_cast<size_t>(top_down ? y : rows - 1 - y);
    uint8_t* out = rgb->data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
    for (int x = 0; x < w; ++x) {
      const unsigned char* c;
      unsigned char direct[3];
      if (bits >= 24) {
        const unsigned char* p = row + x * (bits / 8);
        direct[0] = p[2], direct[1] = p[1], direct[2] = p[0];
        out[x * 3] = direct[0], out[x * 3 + 1] = direct[1], out[x * 3 + 2] = direct[2];
        continue;
      }
      unsigned index;
      if (bits == 8) {
        index = row[x];
      } else if (bits == 4) {
        // Even pixels sit in the high nibble.
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
      } else {
        index = (row[x / 8] >> (7 - x % 8)) & 1;
      }
      // With 16 colours at 8 bits, index 200 takes entry 0.
      if (index >= colours) index = 0;
      c = palette + index * 4;
      out[x * 3] = c[2], out[x * 3 + 1] = c[1], out[x * 3 + 2] = c[0];
    }
  }
  *width = w;
  *height = rows;
  return 1;
}

}  // namespace ui::detail
