// The blocks of a compressed block stream: what a block header holds, what
// makes a block sound, and which block is the last. The stream writes and
// checks its blocks with these; so does every reader that walks a stored
// stream without expanding it (the archive check).
//
//   offset 0  2  BlockTag       0x4352 (bytes 52 43)
//          2  2  BlockChecksum  26789 + every payload byte, modulo 65536
//          4  2  BlockLength    the whole block, header included: 6..10240
//          6     payload
//
// The first block carries the 4-byte size prefix alone (BlockLength 10); the
// coded bytes follow in payloads of 10234 bytes, every data block but the
// last being 10240 bytes long and the last 6..10239 (6 = no payload).
#pragma once

#include <cstdint>

#include "os/bytes.h"

inline constexpr int StreamBlockSize = 10240;
inline constexpr int BlockHeaderSize = 6;
inline constexpr int StreamPayloadSize = StreamBlockSize - BlockHeaderSize;
inline constexpr uint16_t BlockTag = 0x4352;
inline constexpr uint16_t BlockChecksumSeed = 26789;
inline constexpr int SizePrefixBlockLength = BlockHeaderSize + 4;

// The BlockLength field of the header at `block`.
inline int BlockLengthOf(const uint8_t* block) { return LoadU16(block + 4); }

// The checksum of a block of `length` bytes (header included) over its payload.
inline uint16_t BlockPayloadSum(const uint8_t* block, int length) {
  unsigned sum = BlockChecksumSeed;
  for (int i = BlockHeaderSize; i < length; ++i) sum += block[i];
  return static_cast<uint16_t>(sum);
}

// 1 when the header at `block` can open a block: the tag, and a length of
// 6..10240, exactly 10 for the first block of a stream.
inline bool BlockHeaderHolds(const uint8_t* block, bool first) {
  int length = BlockLengthOf(block);
  return LoadU16(block) == BlockTag && length >= BlockHeaderSize && length <= StreamBlockSize &&
         (!first || length == SizePrefixBlockLength);
}

// 1 when the whole block at `block`, as long as its header says, carries the
// checksum of its payload.
inline bool BlockChecksumHolds(const uint8_t* block) {
  return BlockPayloadSum(block, BlockLengthOf(block)) == LoadU16(block + 2);
}

// A data block shorter than a full block is the stream's last.
inline bool BlockEndsStream(const uint8_t* block, bool first) {
  return !first && BlockLengthOf(block) < StreamBlockSize;
}

// Writes the header of the `length`-byte block at `block` (its payload in place).
inline void SealBlock(uint8_t* block, int length) {
  StoreU16(block, BlockTag);
  StoreU16(block + 2, BlockPayloadSum(block, length));
  StoreU16(block + 4, static_cast<uint16_t>(length));
}
