#include "core/lzhuf/parallel.h"

#include <cstdlib>
#include <cstring>
#include <version>

#include "core/lzhuf/channel.h"
#include "core/lzhuf/search.h"

// Worker threads need the platform's threads and C++20 waiting on atomics;
// without them (a Windows tool chain of the win32 thread model) every encode
// runs on the calling thread.
#if defined(__cpp_lib_atomic_wait) && defined(_GLIBCXX_HAS_GTHREADS) && __has_include(<pthread.h>)
#define LZHUF_WORKER_THREADS 1
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// The source buffer's first bytes again after its end, so that every string
// and every word read near the end lies in one piece; and its last bytes
// again before its start, so that a string near the start finds the older
// strings straight before it, as far back as the ring reaches.
constexpr size_t Tail = 128;
constexpr size_t Head = LzhufRingSize + 128;
// The strings of a chunk's positions reach this many bytes past its end
// (the comparisons read whole words).
constexpr int64_t ChunkReach = F + 8;
// A worker reads the source as far as 4036 positions back (the oldest
// string it deletes) and its strings up to 4095 back; the coder keeps this
// many bytes before the chunk it codes.
constexpr int64_t History = 4224;
// The ring before the first source byte: strings that begin before the
// start position, all spaces.
constexpr int64_t Before = F;
// Shorter sources keep what the ring held before them in a form no straight
// copy shows: the last 59 ring bytes' mirror then still holds its zero
// bytes where the ring holds spaces.
constexpr int64_t SmallSource = 2 * F - 1;

// One chunk as published: the positions to process.
struct ChunkInfo {
  int64_t Begin = 0;
  int64_t End = 0;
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

static_assert(MatchPipeline::InFlight >= 3, "a sleeping worker is woken for every second chunk");
static_assert(MatchPipeline::SourceSize >= MatchPipeline::InFlight * MatchPipeline::ChunkSize + ChunkReach + History,
              "the source buffer holds every chunk in flight, the bytes after them and the history before them");

struct MatchPipeline::Shared {
  // Source byte i at Source()[i & SourceMask] (from -60 on: spaces before
  // the first), and the worker of the string at position i in OwnerOf.
  uint8_t Buffer[Head + SourceSize + Tail];
  uint8_t OwnerOf[SourceSize + Tail];
  uint8_t* Source() { return Buffer + Head; }
  uint8_t Owner[256];  // the worker of each first byte
  ChunkInfo Chunks[InFlight];
  alignas(64) std::atomic<int64_t> Published{0};  // chunks the workers may process; -1: stop
  Worker Workers[MaxWorkers];
  uint32_t Results[MaxWorkers][InFlight][ChunkSize];
};

namespace {

uint32_t Packed(const LzhufSearch& search) {
  return static_cast<uint32_t>(search.MatchLength) << 12 | static_cast<uint32_t>(search.MatchPosition);
}

size_t Slot(int64_t i) { return static_cast<size_t>(i) & MatchPipeline::SourceMask; }

// Bit k set when the k-th of the 32 bytes at `at` is `self`.
uint32_t Owned(const uint8_t* at, uint8_t self) {
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(self));
  auto low = static_cast<uint32_t>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), pattern)));
  auto high = static_cast<uint32_t>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), pattern)));
  return low | high << 16;
#else
  uint32_t bits = 0;
  for (int k = 0; k < 32; ++k) bits |= static_cast<uint32_t>(at[k] == self) << k;
  return bits;
#endif
}

// Replays the positions of one chunk. At each position the oldest string
// leaves and the string at the position enters; this worker does both for
// the strings that begin with its bytes, in that order, and keeps the
// results of its insertions.
void ReplayChunk(Worker& w, const ChunkInfo& chunk, uint32_t* out) {
  MatchPipeline::Shared& shared = *w.State;
  LzhufSearch& search = w.Search;
  const uint8_t* source = shared.Source();
  const uint8_t* owner_of = shared.OwnerOf;
  const auto self = static_cast<uint8_t>(w.Self);
  int64_t j = chunk.Begin;
  const int64_t end = chunk.End;
  uint32_t skip = 0;  // positions of the first group that were done before
  if (j == 0) {
    // The strings before the start position, in the published order, then
    // the first source string; nothing leaves yet. Those strings go in
    // before strings that lie after them, which the straight copy does not
    // show where the search looks for them: they are inserted from the
    // worker's own ring, filled as the encoder fills it.
    if (shared.Owner[LzhufFill] == self) {
      std::memcpy(search.Ring + LzhufStart, source, LzhufMaxMatch);
      for (int i = 1; i <= Before; ++i) search.Insert(static_cast<size_t>(LzhufStart - i));
    }
    if (shared.Owner[source[0]] == self) {
      search.InsertFrom(LzhufStart, &source[0]);
      *out++ = Packed(search);
    }
    skip = 1;
  }
  // 32 positions at a time. The string that leaves at position j began at
  // j - 4037 (ring position j - 1).
  constexpr int64_t Leaves = LzhufStart + 1;
  for (; j < end; j += 32) {
    uint32_t keep = ~skip;
    skip = 0;
    if (end - j < 32) keep &= (uint32_t{1} << (end - j)) - 1;
    const uint32_t enters = Owned(&owner_of[Slot(j)], self) & keep;
    const uint32_t leaves = Owned(&owner_of[Slot(j - Leaves)], self) & keep;
    for (uint32_t any = enters | leaves; any != 0; any &= any - 1) {
      const int k = __builtin_ctz(any);
      const int64_t at = j + k;
      if ((leaves >> k) & 1) search.Delete(static_cast<size_t>(at - 1) & (N - 1));
      if ((enters >> k) & 1) {
        search.InsertFrom(static_cast<size_t>(at + LzhufStart) & (N - 1), &source[Slot(at)]);
        *out++ = Packed(search);
      }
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

MatchPipeline::Start MatchPipeline::Begin(LzhufChannel& io, int workers) {
  Io = &io;
  Workers = std::clamp(workers, 1, MaxWorkers);
  State = new (std::nothrow) Shared;
  if (State == nullptr) return Start::Failed;
  Shared& shared = *State;
  Source = shared.Source();
  OwnerOf = shared.OwnerOf;
  // The first positions look back at owners of positions that never were.
  std::memset(shared.OwnerOf, 0, sizeof shared.OwnerOf);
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
    return Start::Failed;
  }
  // The first chunk, and from its bytes the owner of each tree.
  Known = 0;
  Chunk = 0;
  const auto first = static_cast<size_t>(ChunkSize + ChunkReach);
  uint8_t* source = shared.Source();
  size_t got = ChannelReadBytes(io, source, first);
  Ended = got < first;
  if (Ended && static_cast<int64_t>(got) < SmallSource) {
    Known = static_cast<int64_t>(got);
    StopWorkers();
    return Start::Small;
  }
  ShareOutTrees(source, got, Workers, shared.Owner);
  for (int64_t g = -Before; g < 0; ++g) {
    source[Slot(g)] = LzhufFill;
    *(source + Slot(g) - SourceSize) = LzhufFill;
    shared.OwnerOf[Slot(g)] = shared.Owner[LzhufFill];
  }
  Store(got);
  if (Ended) StoreAfterEnd();
  Feed();
  ChunkEnd = std::min(ChunkSize, Known);
  Ready = false;
  for (int k = 0; k < Workers; ++k) {
    Results[k] = shared.Workers[k].Results[0];
    Cursor[k] = 0;
  }
  return Start::Running;
}

// Takes the `count` bytes just read at position Known: their owners, and
// the copies after the buffers' end.
void MatchPipeline::Store(size_t count) {
  Shared& shared = *State;
  uint8_t* source = shared.Source();
  size_t at = Slot(Known);
  for (size_t i = at; i < at + count; ++i) shared.OwnerOf[i] = shared.Owner[source[i]];
  if (at < Tail) {
    size_t n = std::min(count, Tail - at);
    std::memcpy(source + SourceSize + at, source + at, n);
    std::memcpy(shared.OwnerOf + SourceSize + at, shared.OwnerOf + at, n);
  }
  if (at + count > SourceSize - Head) {
    size_t from = std::max(at, SourceSize - Head);
    std::memcpy(source + from - SourceSize, source + from, at + count - from);
  }
  Known += static_cast<int64_t>(count);
}

// After the end of the source the ring still holds what it held before:
// spaces where no byte has come yet, else the bytes 4096 back. The strings
// near the end read them.
void MatchPipeline::StoreAfterEnd() {
  Shared& shared = *State;
  uint8_t* source = shared.Source();
  for (int64_t g = Known; g < Known + ChunkReach; ++g) {
    uint8_t byte = g < LzhufRingSize ? LzhufFill : source[Slot(g - LzhufRingSize)];
    size_t at = Slot(g);
    source[at] = byte;
    if (at < Tail) source[SourceSize + at] = byte;
    if (at >= SourceSize - Head) *(source + at - SourceSize) = byte;
  }
}

// Reads as far as the chunks in flight allow and publishes those whose
// bytes are all there: a chunk's strings reach past its end. The bytes
// this overwrites lie before the history of the coder's chunk, which nobody
// reads any more.
void MatchPipeline::Feed() {
  Shared& shared = *State;
  int64_t published = shared.Published.load(std::memory_order_relaxed);
  while (published < Chunk + InFlight) {
    int64_t begin = published * ChunkSize;
    int64_t end = begin + ChunkSize;
    while (!Ended && Known < end + ChunkReach) {
      size_t at = Slot(Known);
      size_t count = std::min(static_cast<size_t>(end + ChunkReach - Known), SourceSize - at);
      size_t got = ChannelReadBytes(*Io, shared.Source() + at, count);
      Store(got);
      if (got < count) {
        Ended = true;
        StoreAfterEnd();
      }
    }
    if (begin >= Known) break;  // nothing left to publish
    ChunkInfo& info = shared.Chunks[published % InFlight];
    info.Begin = begin;
    info.End = std::min(end, Known);
    info.Last = Ended && info.End == Known;
    // Each chunk goes out at once, so that a worker that looks finds it; a
    // worker that sleeps is woken for every second one (and the last). It
    // never waits on more than that: while the coder needs a chunk, the
    // chunks after it are published too.
    shared.Published.store(++published, std::memory_order_release);
    if (published % 2 == 0 || info.Last || published == 1) shared.Published.notify_all();
    if (info.Last) break;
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
  size_t w = OwnerOf[Slot(j)];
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
  const int64_t end = j + count;
  for (;;) {
    const int64_t stop = std::min(end, ChunkEnd);
    for (; j < stop; ++j) ++Cursor[OwnerOf[Slot(j)]];
    if (j != ChunkEnd) return;
    NextChunk();
    if (j == end) return;
  }
}

void MatchPipeline::StopWorkers() {
  if (State == nullptr) return;
  Shared& shared = *State;
  // Workers that have not reached the last chunk are let go without work.
  shared.Published.store(-1, std::memory_order_release);
  shared.Published.notify_all();
  for (int k = 0; k < Workers; ++k) pthread_join(shared.Workers[k].Thread, nullptr);
  Workers = 0;
}

void MatchPipeline::End() {
  StopWorkers();
  delete State;
  State = nullptr;
}

#else

struct MatchPipeline::Shared {};
MatchPipeline::Start MatchPipeline::Begin(LzhufChannel&, int) { return Start::Failed; }
uint32_t MatchPipeline::Match(int64_t) { return 0; }
void MatchPipeline::Pass(int64_t, int) {}
void MatchPipeline::End() {}
void MatchPipeline::StopWorkers() {}
void MatchPipeline::Feed() {}
void MatchPipeline::Store(size_t) {}
void MatchPipeline::StoreAfterEnd() {}
void MatchPipeline::NextChunk() {}
void MatchPipeline::WaitForChunk() {}

#endif
