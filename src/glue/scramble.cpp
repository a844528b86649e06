#include "glue/scramble.h"

#include <cstring>

#include "glue/format.h"

namespace {

// Key buffer: the first 10 of its 14 bytes form the five 16-bit key words.
uint8_t Key[14];
uint16_t S;
uint16_t T;

// One keystream byte from the current key and the words S and T.
uint8_t KeystreamByte() {
  uint16_t w = 0;
  uint16_t x = 0;
  for (int i = 0; i < 5; ++i) {
    x = static_cast<uint16_t>(x ^ (Key[2 * i] << 8 | Key[2 * i + 1]));
    auto next_t = static_cast<uint16_t>(S + (T + i) * 20021 + x * 346);
    S = static_cast<uint16_t>(x * 346);
    x = static_cast<uint16_t>(x * 20021 + 1);
    T = next_t;
    w = static_cast<uint16_t>(w ^ (x ^ T));
  }
  return static_cast<uint8_t>((w & 0xFF) ^ (w >> 8));
}

void MixKey(uint8_t plain) {
  for (int j = 0; j < 10; ++j) Key[j] ^= plain;
}

}  // namespace

void XorBytes(uint8_t* buffer, size_t length, uint8_t value) {
  if (value == 0) return;
  for (size_t i = 0; i < length; ++i) buffer[i] ^= value;
}

void Pc1SetKey(const char* key) {
  if (key == nullptr) key = DefaultKey;
  std::memset(Key, 0, sizeof Key);
  for (size_t i = 0; i < sizeof Key && key[i] != '\0'; ++i) Key[i] = static_cast<uint8_t>(key[i]);
  S = 0;
  T = 0;
}

void Pc1Transform(uint8_t* buffer, size_t length, int scramble) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t k = KeystreamByte();
    if (scramble) {
      uint8_t plain = buffer[i];
      MixKey(plain);
      buffer[i] = static_cast<uint8_t>(plain ^ k);
    } else {
      auto plain = static_cast<uint8_t>(buffer[i] ^ k);
      MixKey(plain);
      buffer[i] = plain;
    }
  }
}
