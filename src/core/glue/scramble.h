// The two scramblers of the archive format.
//
// XorBytes hides the data of plain entries with one byte. Pc1 is a variant of
// the published PC1 stream cipher (Pukall Cipher 1, multipliers 346 and 20021)
// with an 80-bit key, used for the directory and the settings records. There
// is one Pc1 state for the whole program: a stream that spans several calls
// relies on nobody setting a key in between.
#pragma once

#include <cstddef>
#include <cstdint>

// XORs every byte with value; value 0 leaves the buffer as it is.
void XorBytes(uint8_t* buffer, size_t length, uint8_t value);

// Sets the key from a text (the DefaultKey when key is null): the text is cut
// at 14 bytes or padded with zero bytes; only its first 10 bytes take part.
// Starts a new stream.
void Pc1SetKey(const char* key);

// Scrambles (scramble != 0) or unscrambles the buffer in place, continuing the
// current stream. Unscrambling with the same key restores the data, and
// scrambling again what was just unscrambled, from the same key, restores the
// scrambled bytes.
void Pc1Transform(uint8_t* buffer, size_t length, int scramble);

// The cipher itself, usable at compile time too (records built into the
// program are scrambled when it is compiled).
struct Pc1State {
  uint8_t Key[14] = {};  // the first 10 bytes are the five 16-bit key words
  uint16_t S = 0;
  uint16_t T = 0;
};

constexpr void Pc1Start(Pc1State& state, const char* key) {
  state = Pc1State();
  for (int i = 0; i < 14 && key[i] != '\0'; ++i) state.Key[i] = static_cast<uint8_t>(key[i]);
}

// One byte through the cipher: the keystream byte comes from the key and S and
// T, then every key byte is mixed with the plain byte.
constexpr uint8_t Pc1Byte(Pc1State& state, uint8_t byte, int scramble) {
  uint16_t w = 0;
  uint16_t x = 0;
  for (int i = 0; i < 5; ++i) {
    x = static_cast<uint16_t>(x ^ (state.Key[2 * i] << 8 | state.Key[2 * i + 1]));
    auto next_t = static_cast<uint16_t>(state.S + (state.T + i) * 20021 + x * 346);
    state.S = static_cast<uint16_t>(x * 346);
    x = static_cast<uint16_t>(x * 20021 + 1);
    state.T = next_t;
    w = static_cast<uint16_t>(w ^ (x ^ state.T));
  }
  auto k = static_cast<uint8_t>((w & 0xFF) ^ (w >> 8));
  auto plain = static_cast<uint8_t>(scramble ? byte : byte ^ k);
  for (int j = 0; j < 10; ++j) state.Key[j] ^= plain;
  return static_cast<uint8_t>(scramble ? plain ^ k : plain);
}
