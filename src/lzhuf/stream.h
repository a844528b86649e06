// The compressed block stream: the LZHUF coder connected to files.
//
// A stream is a sequence of blocks, each a 6-byte header and a payload:
//
//   offset 0  2  BlockTag       0x4352 (bytes 52 43)
//          2  2  BlockChecksum  26789 + every payload byte, modulo 65536
//          4  2  BlockLength    the whole block, header included: 6..10240
//          6     payload
//
// The first block carries the 4-byte size prefix alone (BlockLength 10); the
// coded bytes follow in payloads of 10234 bytes, every data block but the
// last being 10240 bytes long and the last 6..10239 (6 = no payload). Joining
// the payloads gives the published LZHUF layout. An empty source is the 16
// bytes 52 43 A5 68 0A 00 00 00 00 00 52 43 A5 68 06 00.
//
// Source and destination are read and written through two fixed 10240-byte
// buffers, one system call per block. The stream is module-level and not
// re-entrant; its hook slots let the archive code inject settings records
// and the build show progress and keep its windows alive.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/file.h"

inline constexpr int StreamBlockSize = 10240;
inline constexpr int BlockHeaderSize = 6;
inline constexpr int StreamPayloadSize = StreamBlockSize - BlockHeaderSize;
inline constexpr uint16_t BlockTag = 0x4352;
inline constexpr uint16_t BlockChecksumSeed = 26789;
inline constexpr int SizePrefixBlockLength = BlockHeaderSize + 4;
inline constexpr unsigned StreamEnd = 0xFFFF;  // StreamReadByte: no more bytes
inline constexpr int StreamTickBytes = 1024;   // TickHook every this many bytes

// Hook slots. Empty slots are skipped. The hooks stay installed between
// operations; the switches are reset by the entry points as described.
using TickHookFunction = void (*)();
using BlockReadHookFunction = void (*)(int32_t bytes_read);
using DataHookFunction = int (*)(uint8_t* block, int32_t length);

// Every 1024 bytes moved through the buffers, once after every source read
// and once before every destination write.
extern TickHookFunction TickHook;
// After every read from the source, with the number of bytes read.
extern BlockReadHookFunction BlockReadHook;
// Raw data on its way: source blocks as read while ReadHookOn is set (when
// compressing), expanded blocks before they are written while WriteHookOn is
// set (when expanding). Its result becomes the new value of that switch.
extern DataHookFunction DataHook;
extern int ReadHookOn;   // cleared by ExpandStream at its start, CompressStream at its end
extern int WriteHookOn;  // cleared by CompressStream at its start, ExpandStream at its end
// XORed into every byte read from the source; cleared at the end of both
// entry points.
extern uint8_t StreamXorByte;

// Bytes written to the destination by the current or last operation.
extern int32_t StreamBytesWritten;
// Bytes of blocks read by the last ExpandStream, headers included: the stored
// size of the stream when it ended well.
extern int32_t StreamBytesConsumed;
// Set when the current or last operation failed, and why.
extern int StreamFailed;
enum class StreamFault { None, SourceEnded, Damaged, WriteFailed };
extern StreamFault StreamFailure;

// Compresses exactly `length` bytes read from the source's current position
// and writes the stream at the destination's current position. Returns 1 on
// success; 0 when a write came up short or the source ended before `length`
// bytes (the stream would otherwise promise bytes it does not hold).
int CompressStream(FileHandle source, FileHandle destination, int32_t length);

// Reads one stream from the source's current position and writes its bytes at
// the destination's current position. Returns 1 on success; 0 when a block
// fails its check, the coded data ends before the size prefix is reached, or
// a write comes up short. The bytes decoded before a failure are written and
// counted. The source is left after the last byte read, which may lie beyond
// the stream's last block.
int ExpandStream(FileHandle source, FileHandle destination);

// As ExpandStream, but for the first `limit` bytes of the data: the decoder
// stops once it has made them (its last match may make a few more) and reads
// no more of the source than they need, whatever size the stream states.
int ExpandStreamPart(FileHandle source, FileHandle destination, uint32_t limit);

// For the coder.
uint32_t WriteSizePrefix();  // writes the source length, returns it
// The uncompressed length (at most the limit of ExpandStreamPart); 0 when
// the stream failed (a prefix block that does not hold four bytes fails it).
uint32_t ReadSizePrefix();
// Puts `count` bytes into the output, as that many StreamWriteByte calls
// would (blocks, hooks and the tick count alike).
void StreamWriteBytes(const uint8_t* bytes, int32_t count);
// The decoder needed coded bits beyond its look-ahead past the last coded
// byte: the data ended before the size prefix was reached. Fails the stream.
void StreamCodedDataEnded();

// The coder's byte interface. Every byte that goes through it counts towards
// the next tick, except the first byte after a source read and a byte that
// completes an output block (those reads and writes call TickHook
// themselves). The inline fast paths take a byte from the current source
// block, or put one into the current output block, while no block boundary
// and no tick is due; the out-of-line functions do everything else.
namespace stream_window {
extern const uint8_t* ReadNext;  // the next byte the coder may take
extern const uint8_t* ReadEnd;   // the end of those bytes
extern uint8_t* WriteNext;       // where the next output byte goes
extern uint8_t* WriteFast;       // the last place a byte fills without a flush
extern int TickCountdown;        // counted bytes until the next tick: 1..StreamTickBytes
unsigned ReadByteSlow();
void WriteByteSlow(unsigned byte);
}  // namespace stream_window

// The next source byte, 0..255, or StreamEnd.
inline unsigned StreamReadByte() {
  using namespace stream_window;
  if (ReadNext < ReadEnd && TickCountdown > 1) {
    --TickCountdown;
    return *ReadNext++;
  }
  return ReadByteSlow();
}

// Takes `count` (1..8) source bytes at once, as `count` StreamReadByte calls
// would, when the current block holds eight more and no tick falls due
// among them: true, with the next eight bytes in *bytes as a big-endian
// number (the first byte on top; only `count` of them are taken). Else
// false, and nothing is taken.
inline bool StreamTakeBytes(int count, uint64_t* bytes) {
  using namespace stream_window;
  if (ReadEnd - ReadNext < 8 || TickCountdown <= count) return false;
  uint64_t word;
  std::memcpy(&word, ReadNext, sizeof word);
  static_assert(std::endian::native == std::endian::little, "source words are read little-endian");
  *bytes = __builtin_bswap64(word);
  ReadNext += count;
  TickCountdown -= count;
  return true;
}

inline void StreamWriteByte(unsigned byte) {
  using namespace stream_window;
  if (WriteNext < WriteFast && TickCountdown > 1) {
    --TickCountdown;
    *WriteNext++ = static_cast<uint8_t>(byte);
    return;
  }
  WriteByteSlow(byte);
}
