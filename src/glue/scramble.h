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
