#include "core/lzhuf/coder.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "core/lzhuf/channel.h"
#include "core/lzhuf/parallel.h"
#include "core/lzhuf/search.h"

namespace {

constexpr int N = LzhufRingSize;
constexpr int F = LzhufMaxMatch;
constexpr int T = LzhufNodes;
constexpr int R = LzhufRoot;

// ---------------------------------------------------------------------------
// Position code: the upper 6 bits of a match's distance - 1 get a fixed prefix
// code of 3..8 bits, the canonical code for these lengths in increasing order
// of value; the lower 6 bits follow as they are.

constexpr int PositionCodeLength(int upper) {
  return upper < 1 ? 3 : upper < 4 ? 4 : upper < 12 ? 5 : upper < 24 ? 6 : upper < 48 ? 7 : 8;
}

struct PositionTables {
  std::array<uint8_t, 64> Code{};         // code, left-aligned in 8 bits
  std::array<uint8_t, 64> Length{};       // code length
  std::array<uint8_t, 256> DecodeUpper{};  // upper bits whose code prefixes this byte
  std::array<uint8_t, 256> DecodeLength{};
};

constexpr PositionTables MakePositionTables() {
  PositionTables t;
  unsigned code = 0;  // canonical code, grows by one and shifts with the length
  int length = 3;
  for (int upper = 0; upper < 64; ++upper) {
    int want = PositionCodeLength(upper);
    code <<= (want - length);
    length = want;
    t.Code[upper] = static_cast<uint8_t>(code << (8 - length));
    t.Length[upper] = static_cast<uint8_t>(length);
    for (int low = 0; low < (1 << (8 - length)); ++low) {
      t.DecodeUpper[t.Code[upper] | low] = static_cast<uint8_t>(upper);
      t.DecodeLength[t.Code[upper] | low] = static_cast<uint8_t>(length);
    }
    ++code;
  }
  return t;
}

constexpr PositionTables Position = MakePositionTables();
static_assert(Position.Code[0] == 0x00 && Position.Code[1] == 0x20 && Position.Code[3] == 0x40 &&
                  Position.Code[4] == 0x50 && Position.Code[63] == 0xFF,
              "the published position code");

// ---------------------------------------------------------------------------
// State, with the published array sizes.

uint16_t Frequency[T + 1];     // Frequency[T] is a sentinel fixed at 0xFFFF
uint16_t NodeParent[T + LzhufSymbols];  // the last 314 give each symbol's leaf
uint16_t Child[T];  // >= T: a leaf of symbol value - T; else children value, value + 1

uint64_t PutBuffer;  // pending output bits, right-aligned
int PutCount;       // how many: always below 8 between calls
// Decoding reads the coded bits through a 64-bit window: the unread bits at
// the top, the next one first, then a single 1 bit that marks where they end,
// then zero bits. Before each symbol it holds at least SymbolBits bits: a
// code takes at most 22 (a Huffman tree of weights below 2^15 is no deeper),
// a position 14.
uint64_t Window;
constexpr int SymbolBits = 36;
// The marker lies in the low bits exactly when fewer than SymbolBits are left.
constexpr uint64_t FewBitsLeft = (uint64_t{1} << (64 - SymbolBits)) - 1;
constexpr uint64_t EmptyWindow = uint64_t{1} << 63;

int WindowBits() { return 63 - __builtin_ctzll(Window); }

// Past the end of the coded data the window holds zero bits, as the
// published reader reads them; a symbol that takes any of them is not the
// data's. Once the end is in the window, these count the bits read since
// then against the coded bits it held.
bool EndInWindow;
int CodedBitsLeft;  // coded bits the window held when the end came in
int BitsSinceEnd;

// ---------------------------------------------------------------------------
// Adaptive Huffman model.

void StartHuffman() {
  for (int i = 0; i < LzhufSymbols; ++i) {
    Frequency[i] = 1;
    Child[i] = static_cast<uint16_t>(i + T);
    NodeParent[i + T] = static_cast<uint16_t>(i);
  }
  for (int i = 0, j = LzhufSymbols; j <= R; i += 2, ++j) {
    Frequency[j] = static_cast<uint16_t>(Frequency[i] + Frequency[i + 1]);
    Child[j] = static_cast<uint16_t>(i);
    NodeParent[i] = NodeParent[i + 1] = static_cast<uint16_t>(j);
  }
  Frequency[T] = 0xFFFF;
  NodeParent[R] = 0;
}

// The decoder's first steps down the tree, all at once: for each value of
// the next TableBits bits, the symbol when its code is no longer (and the
// code's length), else the child pair reached after those bits. It reads
// the children of the nodes near the root; it is rebuilt before its next use
// once any of them has moved (a rebuild of the tree moves them all).
constexpr int TableBits = 5;
struct FirstSteps {
  uint16_t Reached[1 << TableBits];  // >= T: a leaf of symbol value - T; else a child pair
  uint8_t Bits[1 << TableBits];      // bits used
  size_t Lowest = 0;  // the lowest node whose children it read
  bool Valid = false;
};
FirstSteps Steps;

[[gnu::noinline]] void BuildFirstSteps() {
  Steps.Lowest = T;
  for (unsigned prefix = 0; prefix < (1u << TableBits); ++prefix) {
    unsigned c = Child[R];
    int used = 0;
    do {
      unsigned node = c + ((prefix >> (TableBits - 1 - used)) & 1);
      if (node < Steps.Lowest) Steps.Lowest = node;
      c = Child[node];
      ++used;
    } while (c < static_cast<unsigned>(T) && used < TableBits);
    Steps.Reached[prefix] = static_cast<uint16_t>(c);
    Steps.Bits[prefix] = static_cast<uint8_t>(used);
  }
  Steps.Valid = true;
}

// Halves the leaf frequencies and rebuilds the tree. Rare: out of line, so
// that Update stays small.
[[gnu::noinline]] void Rebuild() {
  Steps.Valid = false;
  int j = 0;
  for (int i = 0; i < T; ++i) {
    if (Child[i] >= T) {
      Frequency[j] = static_cast<uint16_t>((Frequency[i] + 1) / 2);
      Child[j] = Child[i];
      ++j;
    }
  }
  for (int i = 0, node = LzhufSymbols; node < T; i += 2, ++node) {
    unsigned f = static_cast<unsigned>(Frequency[i]) + Frequency[i + 1];
    Frequency[node] = static_cast<uint16_t>(f);
    int k = node - 1;
    while (f < Frequency[k]) --k;
    ++k;
    // Insert the new node at k, moving nodes k .. node-1 up by one.
    for (int m = node; m > k; --m) {
      Frequency[m] = Frequency[m - 1];
      Child[m] = Child[m - 1];
    }
    Frequency[k] = static_cast<uint16_t>(f);
    Child[k] = static_cast<uint16_t>(i);
  }
  for (int i = 0; i < T; ++i) {
    int k = Child[i];
    if (k >= T) {
      NodeParent[k] = static_cast<uint16_t>(i);
    } else {
      NodeParent[k] = NodeParent[k + 1] = static_cast<uint16_t>(i);
    }
  }
}

// Node c, of new frequency k, outgrew the node after it: it trades places
// with the last node of a lower frequency than k. Returns c's new place.
[[gnu::noinline]] size_t MoveUp(size_t c, unsigned k) {
  size_t l = c + 1;
  while (k > Frequency[l + 1]) ++l;
  if (l >= Steps.Lowest) Steps.Valid = false;
  Frequency[c] = Frequency[l];
  Frequency[l] = static_cast<uint16_t>(k);

  size_t i = Child[c];
  NodeParent[i] = static_cast<uint16_t>(l);
  if (i < static_cast<size_t>(T)) NodeParent[i + 1] = static_cast<uint16_t>(l);

  size_t j = Child[l];
  Child[l] = static_cast<uint16_t>(i);

  NodeParent[j] = static_cast<uint16_t>(c);
  if (j < static_cast<size_t>(T)) NodeParent[j + 1] = static_cast<uint16_t>(c);
  Child[c] = static_cast<uint16_t>(j);
  return l;
}

// Counts one more occurrence of symbol c and keeps the frequencies in
// non-decreasing index order by moving nodes.
[[gnu::always_inline]] inline void Update(int symbol) {
  if (Frequency[R] == LzhufMaxFrequency) [[unlikely]] Rebuild();
  size_t c = NodeParent[symbol + T];
  do {
    unsigned k = ++Frequency[c];
    if (k > Frequency[c + 1]) [[unlikely]] c = MoveUp(c, k);
    c = NodeParent[c];
  } while (c != 0);
}

// ---------------------------------------------------------------------------
// Bits.

// Appends `count` bits (at most 32; `bits` holds nothing above them), most
// significant first; whole bytes go out as soon as they are complete.
void PutBits(LzhufChannel& io, int count, uint32_t bits) {
  PutBuffer = (PutBuffer << count) | bits;
  PutCount += count;
  while (PutCount >= 8) {
    PutCount -= 8;
    ChannelWrite(io, static_cast<uint8_t>(PutBuffer >> PutCount));
  }
}

void FlushBits(LzhufChannel& io) {
  if (PutCount > 0) ChannelWrite(io, static_cast<uint8_t>(PutBuffer << (8 - PutCount)));
  PutCount = 0;
}

// Tops the window up with as many whole bytes as fit beside the marker, at
// once when the stream can hand them over so; past the end of the coded data
// it reads zero bits.
[[gnu::always_inline]] inline void FillWindow(LzhufChannel& io) {
  int bits = WindowBits();
  uint64_t window = Window & (Window - 1);  // without the marker
  int take = (63 - bits) / 8;
  uint64_t word;
  if (ChannelTakeWord(io, take, &word)) {
    window |= (word & (~uint64_t{0} << (64 - 8 * take))) >> bits;
    bits += 8 * take;
  } else {
    for (; take > 0; --take) {
      unsigned byte = ChannelRead(io);
      if (byte == LzhufEnd) {
        if (!EndInWindow) {
          EndInWindow = true;
          CodedBitsLeft = bits;
          BitsSinceEnd = 0;
        }
        Window = window | 1;  // zero bits from here on
        return;
      }
      window |= static_cast<uint64_t>(byte) << (56 - bits);
      bits += 8;
    }
  }
  Window = window | (uint64_t{1} << (63 - bits));
}

unsigned TakeBits(int count) {
  auto bits = static_cast<unsigned>(Window >> (64 - count));
  Window <<= count;
  return bits;
}

// ---------------------------------------------------------------------------
// Symbols.

void EncodeChar(LzhufChannel& io, int c) {
  // Walk from the leaf to the root; an odd node is the second child (bit 1).
  // The bit nearest the root goes out first. A code may exceed 16 bits in a
  // badly skewed tree, which PutBits takes in pieces.
  uint64_t code = 0;
  int length = 0;
  int k = NodeParent[c + T];
  do {
    code |= static_cast<uint64_t>(k & 1) << length;
    ++length;
    k = NodeParent[k];
  } while (k != R);
  if (length > 32) {
    PutBits(io, length - 32, static_cast<uint32_t>(code >> 32));
    length = 32;
  }
  PutBits(io, length, static_cast<uint32_t>(code));
  Update(c);
}

void EncodePosition(LzhufChannel& io, unsigned position) {
  unsigned upper = position >> 6;
  int length = Position.Length[upper];
  PutBits(io, length + 6, (static_cast<unsigned>(Position.Code[upper] >> (8 - length)) << 6) | (position & 0x3F));
}

[[gnu::always_inline]] inline int DecodeChar() {
  // From the root, the next bit picks the first (0) or second (1) child:
  // the first steps from the table, the rest bit by bit.
  if (!Steps.Valid) [[unlikely]] BuildFirstSteps();
  uint64_t window = Window;
  size_t prefix = window >> (64 - TableBits);
  unsigned c = Steps.Reached[prefix];
  window <<= Steps.Bits[prefix];
  while (c < static_cast<unsigned>(T)) {
    // Doubling the window shifts its top bit out as the carry.
    unsigned bit = __builtin_add_overflow(window, window, &window);
    c = Child[c + bit];
  }
  Window = window;
  int symbol = static_cast<int>(c) - T;
  Update(symbol);
  return symbol;
}

[[gnu::always_inline]] inline unsigned DecodePosition() {
  unsigned i = TakeBits(8);
  unsigned upper = static_cast<unsigned>(Position.DecodeUpper[i]) << 6;
  int extra = Position.DecodeLength[i] - 2;  // 1..6 more bits
  i = (i << extra) | TakeBits(extra);
  return upper | (i & 0x3F);
}

// Every operation starts with empty bit buffers.
void ResetBits() {
  PutBuffer = 0;
  PutCount = 0;
  Window = EmptyWindow;
  EndInWindow = false;
}

}  // namespace

namespace {

// The one search of the single-thread encoder.
LzhufSearch Search;

// The published encoder's loop, the search on the calling thread. Its
// source bytes come from next(): a byte, or LzhufEnd at the end.
template <class NextByte>
void EncodeAlone(LzhufChannel& io, NextByte next) {
  LzhufSearch& search = Search;
  search.Start();
  size_t r = LzhufStart;  // the oldest position s is always r + F
  int len = 0;
  while (len < F) {
    unsigned c = next();
    if (c == LzhufEnd) break;
    search.Ring[r + static_cast<size_t>(len)] = static_cast<uint8_t>(c);
    ++len;
  }
  for (size_t i = 1; i <= F; ++i) search.Insert(r - i);
  search.Insert(r);
  do {
    int length = search.MatchLength < len ? search.MatchLength : len;
    if (length <= LzhufThreshold) {
      length = 1;
      EncodeChar(io, search.Ring[r]);
    } else {
      EncodeChar(io, 255 - LzhufThreshold + length);
      EncodePosition(io, static_cast<unsigned>(search.MatchPosition));
    }
    for (; length > 0; --length) {
      unsigned c = next();
      if (c == LzhufEnd) break;
      size_t s = (r + F) & (N - 1);
      search.Delete(s);
      search.Put(s, static_cast<uint8_t>(c));
      r = (r + 1) & (N - 1);
      search.Insert(r);
    }
    for (; length > 0; --length) {
      search.Delete((r + F) & (N - 1));
      r = (r + 1) & (N - 1);
      if (--len) search.Insert(r);
    }
  } while (len > 0);
}

// The same loop with the search on worker threads: the match of each
// position comes from the pipeline, and the look-ahead is what the source
// still holds from there, at most 60 bytes.
void EncodeWithPipeline(LzhufChannel& io, MatchPipeline& pipeline) {
  int64_t j = 0;
  int len = pipeline.LookAhead(0);
  do {
    uint32_t match = pipeline.Match(j);
    auto length = static_cast<int>(match >> 12);
    if (length > len) length = len;
    if (length <= LzhufThreshold) {
      length = 1;
      EncodeChar(io, pipeline.Byte(j));
    } else {
      EncodeChar(io, 255 - LzhufThreshold + length);
      EncodePosition(io, match & (N - 1));
    }
    pipeline.Pass(j, length);
    j += length;
    len = pipeline.LookAhead(j);
  } while (len > 0);
}

}  // namespace

void LzhufEncode(LzhufChannel& io, uint32_t length) {
  ResetBits();
  if (length == 0) return;
  StartHuffman();
  int threads = LzhufEncodeThreads(length);
  MatchPipeline pipeline;
  switch (threads > 1 ? pipeline.Begin(io, threads - 1) : MatchPipeline::Start::Failed) {
    case MatchPipeline::Start::Running:
      EncodeWithPipeline(io, pipeline);
      pipeline.End();
      break;
    case MatchPipeline::Start::Small: {
      // The whole source was read before the workers had anything to do.
      int64_t at = 0;
      EncodeAlone(io, [&] { return at < pipeline.Known ? unsigned{pipeline.Byte(at++)} : LzhufEnd; });
      break;
    }
    case MatchPipeline::Start::Failed:
      EncodeAlone(io, [&] { return ChannelRead(io); });
      break;
  }
  FlushBits(io);
}

// Decoding writes into a straight history rather than the ring: the bytes
// produced so far, after HistoryBefore bytes that start out as the ring's
// first contents seen from the start position (60 zero bytes, then spaces),
// so that a match at distance d is the bytes d back, as in the ring.
namespace {
constexpr int HistoryBefore = N;
constexpr int HistoryChunk = 16384;  // bytes handed to the channel at a time
uint8_t History[HistoryBefore + HistoryChunk + 2 * F + 16];

// Copies a match of `length` bytes from `from` to `out`, from being 1..4096
// bytes before out; it may write up to 15 bytes past the match.
[[gnu::always_inline]] inline void CopyMatch(uint8_t* out, const uint8_t* from, int length) {
  if (out - from < 8) {
    // A match that overlaps the bytes it is making repeats its first
    // out - from bytes. The first eight go byte by byte; after them the
    // pattern lies again a multiple of its period back that is at least
    // eight, and the rest goes eight bytes at a time from there.
    auto period = static_cast<int>(out - from);
    for (int k = 0; k < 8; ++k) out[k] = from[k];
    if (length <= 8) return;
    int back = period * ((8 + period - 1) / period);
    from = out + 8 - back;
    out += 8;
    length -= 8;
  }
  // Eight bytes at a time, each word read before it is overwritten; the
  // last may run past the match into the slack at the end.
  for (int k = 0; k < length; k += 8) std::memcpy(out + k, from + k, 8);
}

// The decoding loop. While the end of the coded data is not in the window
// (AtEnd false) no bits need counting; once it is, the loop goes on
// counting them.
template <bool AtEnd>
[[gnu::always_inline]] inline uint8_t* DecodeSymbols(LzhufChannel& io, uint8_t* out, uint32_t& count,
                                                     uint32_t& target) {
  uint8_t* const flush_at = History + HistoryBefore + HistoryChunk;
  while (count < target) {
    if ((Window & FewBitsLeft) == 0) {
      FillWindow(io);
      if (io.Stopped) target = 0;
      if (!AtEnd && EndInWindow) return out;
    }
    int marker_before = AtEnd ? __builtin_ctzll(Window) : 0;
    int c = DecodeChar();
    unsigned position = c < 256 ? 0 : DecodePosition();
    if (AtEnd) {
      BitsSinceEnd += __builtin_ctzll(Window) - marker_before;
      // A symbol that took bits past the last coded byte was made of the
      // zeros read there, not of the data: the stream was cut. Nothing of it
      // is written.
      if (BitsSinceEnd > CodedBitsLeft) {
        io.CodedDataEnded(io);
        target = 0;
        break;
      }
    }
    if (c < 256) {
      *out++ = static_cast<uint8_t>(c);
      ++count;
    } else {
      const uint8_t* from = out - position - 1;
      int length = c - 255 + LzhufThreshold;
      CopyMatch(out, from, length);
      out += length;
      count += static_cast<uint32_t>(length);
    }
    if (out >= flush_at) {
      io.WriteBytes(io, History + HistoryBefore, static_cast<int32_t>(out - (History + HistoryBefore)));
      if (io.Stopped) target = 0;
      std::memmove(History, out - HistoryBefore, HistoryBefore);
      out = History + HistoryBefore;
    }
  }
  return out;
}

}  // namespace

void LzhufDecode(LzhufChannel& io, uint32_t size) {
  ResetBits();
  if (size == 0) return;
  StartHuffman();
  Steps.Valid = false;
  std::memset(History, 0, N - LzhufStart);
  std::memset(History + (N - LzhufStart), LzhufFill, LzhufStart);
  uint8_t* out = History + HistoryBefore;
  uint32_t count = 0;
  // The channel can only be stopped inside one of its slow paths: after
  // each call that may reach one, a stop ends the loop after this symbol.
  uint32_t target = size;
  out = DecodeSymbols<false>(io, out, count, target);
  out = DecodeSymbols<true>(io, out, count, target);
  io.WriteBytes(io, History + HistoryBefore, static_cast<int32_t>(out - (History + HistoryBefore)));
}
