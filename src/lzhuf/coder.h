// LZHUF: LZSS with adaptive Huffman coding, with the published parameters,
// tables, tie-breaks and bit layout (Yoshizaki/Okumura, 1988). A stream coded
// here is bit for bit the stream the published encoder makes from the same
// bytes: the uncompressed length as 4 bytes, low byte first, then the coded
// bits, most significant first, padded with zero bits to a whole byte.
//
// The coder does no I/O of its own: it pulls source bytes with StreamReadByte
// and pushes coded or expanded bytes with StreamWriteByte, and the block
// stream (lzhuf/stream.h) supplies and stores the 4-byte size prefix. One
// coder exists for the whole program; it is not re-entrant.
#pragma once

#include <cstdint>

inline constexpr int LzhufRingSize = 4096;     // sliding dictionary
inline constexpr int LzhufMaxMatch = 60;       // longest match and look-ahead size
inline constexpr int LzhufThreshold = 2;       // matches of 2 bytes or fewer go as literals
inline constexpr int LzhufSymbols = 256 - LzhufThreshold + LzhufMaxMatch;  // 314
inline constexpr int LzhufNodes = 2 * LzhufSymbols - 1;                     // 627
inline constexpr int LzhufRoot = LzhufNodes - 1;                            // 626
inline constexpr unsigned LzhufMaxFrequency = 0x8000;  // rebuild the tree at this root frequency
inline constexpr int LzhufStart = LzhufRingSize - LzhufMaxMatch;  // 4036, first position written
inline constexpr uint8_t LzhufFill = 0x20;  // ring positions before the start hold spaces

// Codes the whole source into the output. Writes the size prefix first; an
// empty source gives the prefix alone.
void LzhufEncode();

// Expands the whole source into the output, until as many bytes as the size
// prefix states have been written or LzhufTargetLength has dropped to 0.
void LzhufDecode();

// Clears the bit buffers and their counts; the block stream calls it first in
// each of its entry points.
void LzhufResetBits();

// The number of bytes the decoder is to produce. The decoder reads it afresh
// before every symbol; the stream sets it to 0 after a failure, which ends the
// decoding after the symbol in progress.
extern uint32_t LzhufTargetLength;
