// The encoder's match search on worker threads.
//
// Each worker owns a set of first-byte values and keeps a whole search of
// its own (core/lzhuf/search.h), on which it replays the encoder's sequence of
// positions, deleting and inserting only the strings that start with its
// bytes. The trees never touch each other and every position is inserted
// whatever the coder does with the results, so each worker's results are
// those of the one search of the single-thread encoder. The workers read
// the strings from a straight copy of the source that holds what the ring
// would hold around each position.
//
// The calling thread reads the source through its channel (every read, and
// with it every hook and tick, stays on it), hands the bytes to the workers a
// chunk at a time, and takes the results of the positions it codes. A few
// chunks are in flight at a time: memory does not grow with the source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lzhuf/coder.h"

// The threads an encode of `length` bytes uses, the calling thread included:
// LUMIVERT_THREADS when it holds a number (1..8), else the machine's cores,
// at most 8, for a source large enough to gain from them, else 1.
int LzhufEncodeThreads(uint32_t length);

class MatchPipeline {
 public:
  enum class Start {
    Running,  // the workers search; code with LookAhead, Byte, Match and Pass
    Small,    // the whole source is in hand (Known bytes), too short for them
    Failed,   // the workers cannot be started; nothing has been read
  };
  // Starts `workers` threads and reads the first chunks of the source.
  Start Begin(LzhufChannel& io, int workers);

  // The source bytes read so far: the source's length once it has ended.
  int64_t Known = 0;

  // The number of source bytes from position j on, at most 60: 0 at the
  // end of the source. j lies in the chunk of the last Match or Pass.
  int LookAhead(int64_t j) const {
    int64_t left = Known - j;
    return left < LzhufMaxMatch ? static_cast<int>(left) : LzhufMaxMatch;
  }
  // The source byte at position j (of the current chunk).
  uint8_t Byte(int64_t j) const { return Source[static_cast<size_t>(j) & SourceMask]; }
  // The match of the string at position j, (length << 12) | (distance - 1),
  // when j is the next position the coder has not passed.
  uint32_t Match(int64_t j);
  // The coder has coded positions j .. j + count - 1.
  void Pass(int64_t j, int count);

  // Waits for the workers to end and lets them go.
  void End();

  ~MatchPipeline() { End(); }

  static constexpr int ChunkBits = 15;
  static constexpr int64_t ChunkSize = int64_t{1} << ChunkBits;  // positions a chunk
  static constexpr int InFlight = 4;  // chunks published and not yet coded, at most
  static constexpr size_t SourceSize = size_t{8} << ChunkBits;
  static constexpr size_t SourceMask = SourceSize - 1;
  static constexpr int MaxWorkers = 7;

  struct Shared;

 private:
  void Feed();
  void Store(size_t count);
  void StoreAfterEnd();
  void StopWorkers();
  void NextChunk();
  void WaitForChunk();

  LzhufChannel* Io = nullptr;
  Shared* State = nullptr;
  const uint8_t* Source = nullptr;
  const uint8_t* OwnerOf = nullptr;  // the worker of each position's string
  int Workers = 0;
  bool Ended = false;  // the source has ended (Known is its length)
  int64_t Chunk = 0;   // the chunk the coder is in
  int64_t ChunkEnd = 0;
  bool Ready = false;  // the workers are done with it
  const uint32_t* Results[MaxWorkers] = {};
  size_t Cursor[MaxWorkers] = {};
};
