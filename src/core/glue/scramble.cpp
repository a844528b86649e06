#include "core/glue/scramble.h"

#include "core/glue/format.h"

namespace {
Pc1State State;
}  // namespace

void XorBytes(uint8_t* buffer, size_t length, uint8_t value) {
  if (value == 0) return;
  for (size_t i = 0; i < length; ++i) buffer[i] ^= value;
}

void Pc1SetKey(const char* key) { Pc1Start(State, key != nullptr ? key : DefaultKey); }

void Pc1Transform(uint8_t* buffer, size_t length, int scramble) {
  for (size_t i = 0; i < length; ++i) buffer[i] = Pc1Byte(State, buffer[i], scramble);
}
