#include "lzhuf/parallel.h"

#include <cstdlib>
#include <cstring>
#include <version>

#include "lzhuf/channel.h"
#include "lzhuf/search.h"

// Worker threads need the platform's threads and C++20 waiting on atomics;
// without them (a Windows tool chain of the win32 thread model) every encode
// runs on the calling thread.
#if defined(__cpp_lib_atomic_wait) && defined(_GLIBCXX_HAS_GTHREADS) && __has_include(<pthread.h>)
#define LZHUF_WORKER_THREADS 1
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#else
#define LZHUF_WORKER_THREADS 0
#endif

namespace {

constexpr int N = LzhufRingSize;
constexpr int F = LzhufMaxMatch;
constexpr int MaxThreads = 8;
// Below this, starting threads costs more than they save.
constexpr uint32_t ThreadedLength = 256 * 1024;

}  // namespace

int LzhufEncodeThreads(uint32_t length) {
  if (const char* text = std::getenv("LUMIVERT_THREADS")) {
    char* end = nullptr;
    long wanted = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && wanted >= 1 && wanted <= MaxThreads) {
      return LZHUF_WORKER_THREADS ? static_cast<int>(wanted) : 1;
    }
  }
#if LZHUF_WORKER_THREADS
  if (length < ThreadedLength) return 1;
  auto cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, MaxThreads);
#else
  (void)length;
  return 1;
#endif
}

#if LZHUF_WORKER_THREADS

namespace {

// One chunk as published: the positions to process, and the source length
// once it is known.
struct ChunkInfo {
  int64_t Begin = 0;
  int64_t End = 0;
  int64_t Total = INT64_MAX;
  bool Last = false;
};

struct Worker {
  MatchPipeline::Shared* State = nullptr;
  int Self = 0;
  pthread_t Thread{};
  LzhufSearch Search;
  // Chunks this worker has finished; its own cache line.
  alignas(64) std::atomic<int64_t> Done{0};
  // Results of its strings in the chunk of each slot, in position order.
  uint32_t* Results[MatchPipeline::InFlight] = {};
};

}  // namespace

static_assert(MatchPipeline::SourceSize >= MatchPipeline::InFlight * MatchPipeline::ChunkSize + F,
              "the source buffer holds every chunk in flight and the look-ahead after it");

struct MatchPipeline::Shared {
  uint8_t Source[SourceSize];
  uint8_t Owner[256];  // the worker of each first byte
  ChunkInfo Chunks[InFlight];
  alignas(64) std::atomic<int64_t> Published{0};  // chunks the workers may process
  Worker Workers[MaxWorkers];
  uint32_t Results[MaxWorkers][InFlight][ChunkSize];
};

namespace {

uint32_t Packed(const LzhufSearch& search) {
  return static_cast<uint32_t>(search.MatchLength) << 12 | static_cast<uint32_t>(search.MatchPosition);
}

// The first position: the ring as the encoder starts it, its first bytes,
// and the strings before the start position (all beginning with a space)
// inserted in the published order before the first source string.
uint32_t* StartSearch(Worker& w, const ChunkInfo& chunk, uint32_t* out) {
  MatchPipeline::Shared& shared = *w.State;
  LzhufSearch& search = w.Search;
  int64_t first = chunk.Total < F ? chunk.Total : F;
  for (int64_t i = 0; i < first; ++i) search.Ring[LzhufStart + i] = shared.Source[i];
  if (shared.Owner[LzhufFill] == w.Self) {
    for (int i = 1; i <= F; ++i) search.Insert(static_cast<size_t>(LzhufStart - i));
  }
  if (shared.Owner[search.Ring[LzhufStart]] == w.Self) {
    search.Insert(LzhufStart);
    *out++ = Packed(search);
  }
  return out;
}

// Replays the positions of one chunk: each deletes the oldest string and
// stores the byte that enters the look-ahead; the strings of this worker's
// first bytes are inserted and their results kept.
void ReplayChunk(Worker& w, const ChunkInfo& chunk, uint32_t* out) {
  MatchPipeline::Shared& shared = *w.State;
  LzhufSearch& search = w.Search;
  const uint8_t* owner = shared.Owner;
  const auto self = static_cast<uint8_t>(w.Self);
  int64_t j = chunk.Begin;
  if (j == 0) {
    out = StartSearch(w, chunk, out);
    ++j;
  }
  for (; j < chunk.End; ++j) {
    auto s = static_cast<size_t>(j - 1) & (N - 1);
    search.Delete(s);
    if (j + F - 1 < chunk.Total) {
      search.Put(s, shared.Source[static_cast<size_t>(j + F - 1) & MatchPipeline::SourceMask]);
    }
    auto r = static_cast<size_t>(j + LzhufStart) & (N - 1);
    if (owner[search.Ring[r]] == self) {
      search.Insert(r);
      *out++ = Packed(search);
    }
  }
}

void* RunWorker(void* argument) {
  Worker& w = *static_cast<Worker*>(argument);
  MatchPipeline::Shared& shared = *w.State;
  w.Search.Start();
  for (int64_t chunk = 0;; ++chunk) {
    int64_t published = shared.Published.load(std::memory_order_acquire);
    while (published <= chunk) {
      if (published < 0) return nullptr;  // let go without work
      shared.Published.wait(published, std::memory_order_acquire);
      published = shared.Published.load(std::memory_order_acquire);
    }
    const ChunkInfo& info = shared.Chunks[chunk % MatchPipeline::InFlight];
    ReplayChunk(w, info, w.Results[chunk % MatchPipeline::InFlight]);
    bool last = info.Last;
    w.Done.store(chunk + 1, std::memory_order_release);
    w.Done.notify_one();
    if (last) return nullptr;
  }
}

// The first bytes' counts, for sharing the trees out: a worker's work
// follows the strings it inserts. The heaviest bytes go first, each to the
// worker with the least so far.
void ShareOutTrees(const uint8_t* bytes, size_t count, int workers, uint8_t* owner) {
  uint64_t weight[256] = {};
  for (size_t i = 0; i < count; ++i) ++weight[bytes[i]];
  int order[256];
  for (int b = 0; b < 256; ++b) order[b] = b;
  std::stable_sort(order, order + 256, [&](int a, int b) { return weight[a] > weight[b]; });
  uint64_t load[MatchPipeline::MaxWorkers] = {};
  for (int b : order) {
    int least = 0;
    for (int k = 1; k < workers; ++k) {
      if (load[k] < load[least]) least = k;
    }
    owner[b] = static_cast<uint8_t>(least);
    load[least] += weight[b] + 1;
  }
}

}  // namespace

bool MatchPipeline::Begin(LzhufChannel& io, int workers) {
  Io = &io;
  Workers = std::clamp(workers, 1, MaxWorkers);
  State = new (std::nothrow) Shared;
  if (State == nullptr) return false;
  Shared& shared = *State;
  Source = shared.Source;
  Owner = shared.Owner;
  int started = 0;
  for (; started < Workers; ++started) {
    Worker& w = shared.Workers[started];
    w.State = State;
    w.Self = started;
    for (int slot = 0; slot < InFlight; ++slot) w.Results[slot] = shared.Results[started][slot];
    if (pthread_create(&w.Thread, nullptr, RunWorker, &w) != 0) break;
  }
  if (started < Workers) {
    Workers = started;
    End();
    return false;
  }
  // The first chunks, and from their bytes the owner of each tree.
  Known = 0;
  Chunk = 0;
  for (;;) {
    size_t room = SourceSize - static_cast<size_t>(Known);
    size_t want = static_cast<size_t>(InFlight * ChunkSize + F - 1);
    if (static_cast<size_t>(Known) >= want) break;
    size_t got = ChannelReadBytes(io, shared.Source + Known, std::min(room, want - static_cast<size_t>(Known)));
    Known += static_cast<int64_t>(got);
    if (got == 0) break;
  }
  ShareOutTrees(shared.Source, static_cast<size_t>(Known), Workers, shared.Owner);
  Feed();
  ChunkEnd = std::min(ChunkSize, Known);
  Ready = false;
  for (int k = 0; k < Workers; ++k) {
    Results[k] = shared.Workers[k].Results[0];
    Cursor[k] = 0;
  }
  return true;
}

// Reads as far as the free slots allow and publishes the chunks whose bytes
// are all there: a chunk's positions need the 59 bytes after it too.
void MatchPipeline::Feed() {
  Shared& shared = *State;
  int64_t published = shared.Published.load(std::memory_order_relaxed);
  bool more = false;
  while (published < Chunk + InFlight) {
    int64_t begin = published * ChunkSize;
    int64_t end = begin + ChunkSize;
    bool ended = false;
    // The bytes this overwrites belong to chunks before the coder's own,
    // which nobody reads any more.
    while (Known < end + F - 1) {
      size_t at = static_cast<size_t>(Known) & SourceMask;
      size_t count = std::min(static_cast<size_t>(end + F - 1 - Known), SourceSize - at);
      size_t got = ChannelReadBytes(*Io, shared.Source + at, count);
      Known += static_cast<int64_t>(got);
      if (got < count) {
        ended = true;
        break;
      }
    }
    if (begin >= Known) break;  // nothing left to publish
    ChunkInfo& info = shared.Chunks[published % InFlight];
    info.Begin = begin;
    info.End = std::min(end, Known);
    info.Total = ended ? Known : INT64_MAX;
    info.Last = ended && info.End == Known;
    ++published;
    more = true;
    if (info.Last) break;
  }
  if (more) {
    shared.Published.store(published, std::memory_order_release);
    shared.Published.notify_all();
  }
}

void MatchPipeline::WaitForChunk() {
  Shared& shared = *State;
  for (int k = 0; k < Workers; ++k) {
    std::atomic<int64_t>& done = shared.Workers[k].Done;
    int64_t now = done.load(std::memory_order_acquire);
    while (now <= Chunk) {
      done.wait(now, std::memory_order_acquire);
      now = done.load(std::memory_order_acquire);
    }
  }
  Ready = true;
}

uint32_t MatchPipeline::Match(int64_t j) {
  if (!Ready) WaitForChunk();
  size_t w = Owner[Byte(j)];
  return Results[w][Cursor[w]];
}

void MatchPipeline::NextChunk() {
  ++Chunk;
  Ready = false;
  int slot = static_cast<int>(Chunk % InFlight);
  for (int k = 0; k < Workers; ++k) {
    Results[k] = State->Workers[k].Results[slot];
    Cursor[k] = 0;
  }
  Feed();
  ChunkEnd = std::min((Chunk + 1) * ChunkSize, Known);
}

void MatchPipeline::Pass(int64_t j, int count) {
  for (int64_t end = j + count; j < end; ++j) {
    ++Cursor[Owner[Byte(j)]];
    if (j + 1 == ChunkEnd) NextChunk();
  }
}

void MatchPipeline::End() {
  if (State == nullptr) return;
  Shared& shared = *State;
  // Workers that have not reached the last chunk are let go without work.
  shared.Published.store(-1, std::memory_order_release);
  shared.Published.notify_all();
  for (int k = 0; k < Workers; ++k) pthread_join(shared.Workers[k].Thread, nullptr);
  delete State;
  State = nullptr;
  Workers = 0;
}

#else

struct MatchPipeline::Shared {};
bool MatchPipeline::Begin(LzhufChannel&, int) { return false; }
uint32_t MatchPipeline::Match(int64_t) { return 0; }
void MatchPipeline::Pass(int64_t, int) {}
void MatchPipeline::End() {}
void MatchPipeline::Feed() {}
void MatchPipeline::NextChunk() {}
void MatchPipeline::WaitForChunk() {}

#endif
