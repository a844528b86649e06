// The coder's side of its channel (core/lzhuf/coder.h): a byte from or into the
// channel's windows while no slow path is due, everything else through the
// slow paths, so that every byte counts exactly once whichever way it goes.
// For the coder's own files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lzhuf/coder.h"

// The next source byte, 0..255, or LzhufEnd.
inline unsigned ChannelRead(LzhufChannel& io) {
  if (io.ReadNext < io.ReadEnd && io.Countdown > 1) {
    --io.Countdown;
    return *io.ReadNext++;
  }
  return io.ReadSlow(io);
}

inline void ChannelWrite(LzhufChannel& io, unsigned byte) {
  if (io.WriteNext < io.WriteFast && io.Countdown > 1) {
    --io.Countdown;
    *io.WriteNext++ = static_cast<uint8_t>(byte);
    return;
  }
  io.WriteSlow(io, byte);
}

// Takes `count` (1..8) source bytes at once, as `count` ChannelRead calls
// would, when the window holds eight more and no slow path falls due among
// them: true, with the next eight bytes in *bytes as a big-endian number
// (the first byte on top; only `count` of them are taken). Else false, and
// nothing is taken.
inline bool ChannelTakeWord(LzhufChannel& io, int count, uint64_t* bytes) {
  if (io.ReadEnd - io.ReadNext < 8 || io.Countdown <= count) return false;
  uint64_t word;
  std::memcpy(&word, io.ReadNext, sizeof word);
  static_assert(std::endian::native == std::endian::little, "source words are read little-endian");
  *bytes = __builtin_bswap64(word);
  io.ReadNext += count;
  io.Countdown -= count;
  return true;
}

// Reads up to `count` source bytes into `to`, as that many ChannelRead calls
// would, stopping at the end of the source: the number read.
inline size_t ChannelReadBytes(LzhufChannel& io, uint8_t* to, size_t count) {
  size_t done = 0;
  while (done < count) {
    auto window = static_cast<size_t>(io.ReadEnd - io.ReadNext);
    size_t free = io.Countdown > 1 ? static_cast<size_t>(io.Countdown - 1) : 0;
    size_t take = count - done;
    if (take > window) take = window;
    if (take > free) take = free;
    if (take > 0) {
      std::memcpy(to + done, io.ReadNext, take);
      io.ReadNext += take;
      io.Countdown -= static_cast<int>(take);
      done += take;
      continue;
    }
    unsigned byte = io.ReadSlow(io);
    if (byte == LzhufEnd) break;
    to[done++] = static_cast<uint8_t>(byte);
  }
  return done;
}
