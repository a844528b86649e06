// The compressed block stream: the LZHUF coder connected to files.
//
// A stream is a sequence of blocks (core/lzhuf/block.h): a block with the 4-byte
// size prefix alone, then the coded bytes in blocks of 10240 bytes up to a
// shorter last one. Joining the payloads gives the published LZHUF layout.
// An empty source is the 16 bytes 52 43 A5 68 0A 00 00 00 00 00 52 43 A5 68
// 06 00.
//
// Source and destination are read and written through two fixed 10240-byte
// buffers, one system call per block. The stream is module-level and not
// re-entrant. The hooks of an operation are handed to it with the call and
// are dropped when it returns: through them the archive code injects
// settings records and the build shows progress and keeps its windows alive.
#pragma once

#include <cstdint>

#include "core/lzhuf/block.h"
#include "os/file.h"

inline constexpr int StreamTickBytes = 1024;  // the tick hook every this many bytes

using TickHookFunction = void (*)();
using BlockReadHookFunction = void (*)(int32_t bytes_read);
using DataHookFunction = int (*)(uint8_t* block, int32_t length);

// What shows the progress of an operation and keeps a caller's windows alive.
struct StreamProgress {
  // Every 1024 bytes moved through the buffers, once after every source read
  // and once before every destination write.
  TickHookFunction Tick = nullptr;
  // After every read from the source, with the number of bytes read
  // (bytes read beyond the length to compress included).
  BlockReadHookFunction BlockRead = nullptr;
};

// The hooks of one operation. Empty ones are skipped.
struct StreamHooks {
  StreamProgress Progress;
  // Raw data on its way, where it can be changed in place: the source blocks
  // as read when compressing (all bytes read, those beyond the length
  // included), the expanded blocks before they are written when expanding.
  // Once it returns 0 it is not called again in that operation.
  DataHookFunction Data = nullptr;
  // XORed into every byte read from the source, before the data hook sees it.
  uint8_t XorByte = 0;
};

// Bytes written to the destination by the current or last operation.
extern int32_t StreamBytesWritten;
// Set when the current or last operation failed, and why.
extern int StreamFailed;
enum class StreamFault { None, SourceEnded, Damaged, WriteFailed };
extern StreamFault StreamFailure;

// Compresses exactly `length` bytes read from the source's current position
// and writes the stream at the destination's current position. Returns 1 on
// success; 0 when a write came up short or the source ended before `length`
// bytes (the stream would otherwise promise bytes it does not hold).
int CompressStream(FileHandle source, FileHandle destination, int32_t length, const StreamHooks& hooks = {});

// Reads one stream from the source's current position and writes its bytes at
// the destination's current position. Returns 1 on success; 0 when a block
// fails its check, the coded data ends before the size prefix is reached, or
// a write comes up short. The bytes decoded before a failure are written and
// counted. The source is left after the last byte read, which may lie beyond
// the stream's last block.
int ExpandStream(FileHandle source, FileHandle destination, const StreamHooks& hooks = {});

// As ExpandStream, but for the first `limit` bytes of the data: the decoder
// stops once it has made them (its last match may make a few more) and reads
// no more of the source than they need, whatever size the stream states.
int ExpandStreamPart(FileHandle source, FileHandle destination, uint32_t limit, const StreamHooks& hooks = {});
