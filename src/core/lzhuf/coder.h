// LZHUF: LZSS with adaptive Huffman coding, with the published parameters,
// tables, tie-breaks and bit layout (Yoshizaki/Okumura, 1988). A stream coded
// here is bit for bit the stream the published encoder makes from the same
// bytes: the uncompressed length as 4 bytes, low byte first, then the coded
// bits, most significant first, padded with zero bits to a whole byte.
//
// The coder does no I/O of its own and knows nothing of blocks or files: it
// takes source bytes from and gives its bytes to an LzhufChannel that its
// caller (the block stream) fills, and the caller writes and reads the
// 4-byte size prefix itself. One coder exists for the whole program; it is
// not re-entrant.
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
inline constexpr unsigned LzhufEnd = 0xFFFF;  // a channel's read: no more source bytes

// How the coder takes source bytes and gives its own. Its provider keeps a
// window of source bytes (ReadNext..ReadEnd) and of room for output bytes
// (WriteNext up to and including WriteFast) that the coder uses directly,
// each byte taken or given counting one off Countdown, as long as Countdown
// stays above 1 and the windows last. Every other byte goes through the
// slow paths, which move the windows on and do whatever the provider does
// between them; the coder does the same for any provider.
struct LzhufChannel {
  const uint8_t* ReadNext = nullptr;  // the next source byte the coder may take
  const uint8_t* ReadEnd = nullptr;   // the end of those bytes
  uint8_t* WriteNext = nullptr;       // where the next output byte goes
  uint8_t* WriteFast = nullptr;       // the last place a byte fills without the slow path
  int Countdown = 1;                  // counted bytes until a slow path is due, plus one
  // Set by the provider when the coding is to end: the decoder stops after
  // the symbol in progress.
  bool Stopped = false;

  // The next source byte, 0..255, or LzhufEnd; one byte given; `count` bytes
  // given, as that many single ones would be.
  unsigned (*ReadSlow)(LzhufChannel& channel) = nullptr;
  void (*WriteSlow)(LzhufChannel& channel, unsigned byte) = nullptr;
  void (*WriteBytes)(LzhufChannel& channel, const uint8_t* bytes, int32_t count) = nullptr;
  // The decoder needed coded bits beyond its look-ahead past the last coded
  // byte: the coded data ended before the size prefix was reached.
  void (*CodedDataEnded)(LzhufChannel& channel) = nullptr;
};

// Codes the source into the channel, after the size prefix that the caller
// has written: `length` is the length it states. An empty source (0) gives
// nothing more.
void LzhufEncode(LzhufChannel& channel, uint32_t length);

// Expands the coded bits that follow the size prefix, which the caller has
// read (`length`), until that many bytes have been given or the channel is
// stopped.
void LzhufDecode(LzhufChannel& channel, uint32_t length);
