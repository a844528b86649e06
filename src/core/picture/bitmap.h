// Decoding the program's BMP resources into RGB pixels for drawing:
// uncompressed Windows bitmaps of 1, 4, 8, 24 or 32 bits per pixel, bottom-up
// or top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ui::detail {

// 1 with width, height and width * height * 3 bytes of RGB; 0 for anything
// else (damaged, compressed, an OS/2 header).
int DecodeBmp(const unsigned char* data, size_t size, int* width, int* height, std::vector<uint8_t>* rgb);

}  // namespace ui::detail
