#include "lzhuf/coder.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace {

constexpr int N = LzhufRingSize;
constexpr int F = LzhufMaxMatch;
constexpr int Nil = N;  // empty link of the search trees
constexpr int T = LzhufNodes;
constexpr int R = LzhufRoot;

// ---------------------------------------------------------------------------
// The channel's fast paths: a byte from or into its windows while no slow
// path is due.

unsigned ReadByte(LzhufChannel& io) {
  if (io.ReadNext < io.ReadEnd && io.Countdown > 1) {
    --io.Countdown;
    return *io.ReadNext++;
  }
  return io.ReadSlow(io);
}

void WriteByte(LzhufChannel& io, unsigned byte) {
  if (io.WriteNext < io.WriteFast && io.Countdown > 1) {
    --io.Countdown;
    *io.WriteNext++ = static_cast<uint8_t>(byte);
    return;
  }
  io.WriteSlow(io, byte);
}

// Takes `count` (1..8) source bytes at once, as `count` ReadByte calls
// would, when the window holds eight more and no slow path falls due among
// them: true, with the next eight bytes in *bytes as a big-endian number
// (the first byte on top; only `count` of them are taken). Else false, and
// nothing is taken.
bool TakeBytes(LzhufChannel& io, int count, uint64_t* bytes) {
  if (io.ReadEnd - io.ReadNext < 8 || io.Countdown <= count) return false;
  uint64_t word;
  std::memcpy(&word, io.ReadNext, sizeof word);
  static_assert(std::endian::native == std::endian::little, "source words are read little-endian");
  *bytes = __builtin_bswap64(word);
  io.ReadNext += count;
  io.Countdown -= count;
  return true;
}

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

// 59 bytes past the end mirror positions 0..58, so that every string of F
// bytes lies in one piece; 8 more let the match search read whole words.
constexpr int RingPadding = 8;
uint8_t Ring[N + F - 1 + RingPadding];
int16_t MatchPosition;  // distance - 1 of the last insertion's match
int16_t MatchLength;
// The search trees: Kids[p][LeftKid] is the published Left[p],
// Kids[p][RightKid] its Right[p]. Entries N+1..N+256 are the roots, one per
// first byte, with only a right child.
constexpr int LeftKid = 0;
constexpr int RightKid = 1;
uint16_t Kids[N + 257][2];
uint16_t Parent[N + 1];
// Bytes 1..8 of the string at each position in a tree, as OrderedWord reads
// them: taken when the string is inserted, and they do not change while it
// is in the tree (the ring is only written ahead of the newest string).
uint64_t NodeWord[N];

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
// Search trees.

void InitTrees() {
  for (int i = N + 1; i <= N + 256; ++i) Kids[i][RightKid] = Nil;
  for (int i = 0; i < N; ++i) Parent[i] = Nil;
}

uint64_t LoadWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Eight ring bytes as a big-endian number: comparing two such numbers
// compares the bytes in order, as the published byte loop does.
uint64_t OrderedWord(const uint8_t* bytes) {
  static_assert(std::endian::native == std::endian::little, "the ring is read as little-endian words");
  return __builtin_bswap64(LoadWord(bytes));
}

// The published comparison of the strings at a and b from byte `from` on
// (the bytes before are equal): the index i of the first differing byte
// among from..F-1 with *order = a[i] - b[i], or F with *order = 0 when all F
// bytes are equal. Eight bytes at a time.
int CompareStrings(const uint8_t* a, const uint8_t* b, int from, int* order) {
  for (int i = from; i < F; i += 8) {
    uint64_t x = OrderedWord(a + i);
    uint64_t y = OrderedWord(b + i);
    if (x != y) {
      int at = i + std::countl_zero(x ^ y) / 8;
      if (at >= F) break;
      *order = a[at] - b[at];
      return at;
    }
  }
  *order = 0;
  return F;
}

// Inserts the string at r into the tree of its first byte and leaves the
// longest match (at equal length the nearest) in MatchPosition/MatchLength.
//
// The walk and its results are the published ones. Each node is first
// compared on bytes 1..8 as one number; only a node that shares enough of
// them to matter for the match (or all eight) is looked at byte for byte.
// A node may lengthen or tie a match of `length` bytes when its common
// prefix i with the key has i > LzhufThreshold and i >= length, i being one
// more than the leading bytes of 1..8 that agree: when at least
// min(8, max(LzhufThreshold, length - 1)) leading bytes agree, which holds
// exactly when the difference of the two words lies below this.
constexpr std::array<uint64_t, F + 1> MakeSettled() {
  std::array<uint64_t, F + 1> settled{};
  for (int length = 0; length <= F; ++length) {
    int agree = length - 1 > LzhufThreshold ? length - 1 : LzhufThreshold;
    settled[length] = uint64_t{1} << (64 - 8 * (agree > 8 ? 8 : agree));
  }
  return settled;
}
constexpr std::array<uint64_t, F + 1> Settled = MakeSettled();

void InsertNode(int r) {
  const uint8_t* key = &Ring[r];
  const uint64_t key_word = OrderedWord(key + 1);
  NodeWord[r] = key_word;
  size_t p = N + 1 + size_t{key[0]};
  Kids[r][RightKid] = Kids[r][LeftKid] = Nil;
  int length = 0;
  int position = MatchPosition;
  uint64_t settled = Settled[0];
  // The new string becomes the `side` child of p, where the walk found none.
  auto attach = [&](size_t side) {
    Kids[p][side] = static_cast<uint16_t>(r);
    Parent[r] = static_cast<uint16_t>(p);
    MatchLength = static_cast<int16_t>(length);
    MatchPosition = static_cast<int16_t>(position);
  };
  size_t child = Kids[p][RightKid];
  if (child == Nil) return attach(RightKid);
  for (;;) {
    p = child;
    uint64_t node_word = NodeWord[p];
    uint64_t differ = key_word ^ node_word;
    if (differ >= settled) [[likely]] {
      // The first difference lies within the word and changes nothing.
      if (key_word > node_word) {
        child = Kids[p][RightKid];
        if (child == Nil) return attach(RightKid);
      } else {
        child = Kids[p][LeftKid];
        if (child == Nil) return attach(LeftKid);
      }
      continue;
    }
    int i;
    int order;
    if (differ != 0) {
      i = __builtin_clzll(differ) / 8 + 1;
      order = key_word > node_word ? 1 : -1;
    } else {
      i = CompareStrings(key, &Ring[p], 9, &order);
    }
    if (i >= length) {
      int distance = static_cast<int>((static_cast<size_t>(r) - p) & (N - 1)) - 1;
      if (i > length) {
        position = distance;
        length = i;
        if (length >= F) break;
        settled = Settled[static_cast<size_t>(length)];
      } else if (distance < position) {
        position = distance;  // the nearer of two as long
      }
    }
    size_t side = order >= 0 ? RightKid : LeftKid;
    child = Kids[p][side];
    if (child == Nil) return attach(side);
  }
  MatchLength = static_cast<int16_t>(length);
  MatchPosition = static_cast<int16_t>(position);
  // A full-length match: the new string takes the old node's place.
  Parent[r] = Parent[p];
  Kids[r][LeftKid] = Kids[p][LeftKid];
  Kids[r][RightKid] = Kids[p][RightKid];
  Parent[Kids[p][LeftKid]] = static_cast<uint16_t>(r);
  Parent[Kids[p][RightKid]] = static_cast<uint16_t>(r);
  if (Kids[Parent[p]][RightKid] == p) {
    Kids[Parent[p]][RightKid] = static_cast<uint16_t>(r);
  } else {
    Kids[Parent[p]][LeftKid] = static_cast<uint16_t>(r);
  }
  Parent[p] = Nil;
}

void DeleteNode(int p) {
  if (Parent[p] == Nil) return;  // not in a tree
  int q;
  if (Kids[p][RightKid] == Nil) {
    q = Kids[p][LeftKid];
  } else if (Kids[p][LeftKid] == Nil) {
    q = Kids[p][RightKid];
  } else {
    q = Kids[p][LeftKid];
    if (Kids[q][RightKid] != Nil) {
      do {
        q = Kids[q][RightKid];
      } while (Kids[q][RightKid] != Nil);
      Kids[Parent[q]][RightKid] = Kids[q][LeftKid];
      Parent[Kids[q][LeftKid]] = Parent[q];
      Kids[q][LeftKid] = Kids[p][LeftKid];
      Parent[Kids[p][LeftKid]] = static_cast<uint16_t>(q);
    }
    Kids[q][RightKid] = Kids[p][RightKid];
    Parent[Kids[p][RightKid]] = static_cast<uint16_t>(q);
  }
  Parent[q] = Parent[p];
  if (Kids[Parent[p]][RightKid] == p) {
    Kids[Parent[p]][RightKid] = static_cast<uint16_t>(q);
  } else {
    Kids[Parent[p]][LeftKid] = static_cast<uint16_t>(q);
  }
  Parent[p] = Nil;
}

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

// Halves the leaf frequencies and rebuilds the tree. Rare: out of line, so
// that Update stays small.
[[gnu::noinline]] void Rebuild() {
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
    WriteByte(io, static_cast<uint8_t>(PutBuffer >> PutCount));
  }
}

void FlushBits(LzhufChannel& io) {
  if (PutCount > 0) WriteByte(io, static_cast<uint8_t>(PutBuffer << (8 - PutCount)));
  PutCount = 0;
}

// Tops the window up with as many whole bytes as fit beside the marker, at
// once when the stream can hand them over so; past the end of the coded data
// it reads zero bits.
void FillWindow(LzhufChannel& io) {
  int bits = WindowBits();
  uint64_t window = Window & (Window - 1);  // without the marker
  int take = (63 - bits) / 8;
  uint64_t word;
  if (TakeBytes(io, take, &word)) {
    window |= (word & (~uint64_t{0} << (64 - 8 * take))) >> bits;
    bits += 8 * take;
  } else {
    for (; take > 0; --take) {
      unsigned byte = ReadByte(io);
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

int DecodeChar() {
  // From the root, the next bit picks the first (0) or second (1) child.
  unsigned c = Child[R];
  uint64_t window = Window;
  do {
    // Doubling the window shifts its top bit out as the carry.
    unsigned bit = __builtin_add_overflow(window, window, &window);
    c = Child[c + bit];
  } while (c < static_cast<unsigned>(T));
  Window = window;
  int symbol = static_cast<int>(c) - T;
  Update(symbol);
  return symbol;
}

unsigned DecodePosition() {
  unsigned i = TakeBits(8);
  unsigned upper = static_cast<unsigned>(Position.DecodeUpper[i]) << 6;
  int extra = Position.DecodeLength[i] - 2;  // 1..6 more bits
  i = (i << extra) | TakeBits(extra);
  return upper | (i & 0x3F);
}

void ResetRing() {
  // A fresh ring as the published program starts with: spaces before the
  // start position, zero bytes from there on (the mirror included).
  std::memset(Ring, 0, sizeof Ring);
  std::memset(Ring, LzhufFill, LzhufStart);
}

// Every operation starts with empty bit buffers.
void ResetBits() {
  PutBuffer = 0;
  PutCount = 0;
  Window = EmptyWindow;
  EndInWindow = false;
}

}  // namespace

void LzhufEncode(LzhufChannel& io, uint32_t length) {
  ResetBits();
  if (length == 0) return;
  StartHuffman();
  std::memset(Kids, 0, sizeof Kids);
  std::memset(Parent, 0, sizeof Parent);
  InitTrees();
  ResetRing();
  int s = 0;
  int r = LzhufStart;
  int len = 0;
  while (len < F) {
    unsigned c = ReadByte(io);
    if (c == LzhufEnd) break;
    Ring[r + len] = static_cast<uint8_t>(c);
    ++len;
  }
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    if (MatchLength > len) MatchLength = static_cast<int16_t>(len);
    if (MatchLength <= LzhufThreshold) {
      MatchLength = 1;
      EncodeChar(io, Ring[r]);
    } else {
      EncodeChar(io, 255 - LzhufThreshold + MatchLength);
      EncodePosition(io, static_cast<unsigned>(MatchPosition));
    }
    int last = MatchLength;
    int i = 0;
    for (; i < last; ++i) {
      unsigned c = ReadByte(io);
      if (c == LzhufEnd) break;
      DeleteNode(s);
      Ring[s] = static_cast<uint8_t>(c);
      if (s < F - 1) Ring[s + N] = static_cast<uint8_t>(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    while (i++ < last) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);
  FlushBits(io);
}

// Decoding writes into a straight history rather than the ring: the bytes
// produced so far, after HistoryBefore bytes that start out as the ring's
// first contents seen from the start position (60 zero bytes, then spaces),
// so that a match at distance d is the bytes d back, as in the ring.
namespace {
constexpr int HistoryBefore = N;
constexpr int HistoryChunk = 16384;  // bytes handed to the channel at a time
uint8_t History[HistoryBefore + HistoryChunk + 2 * F];
}  // namespace

void LzhufDecode(LzhufChannel& io, uint32_t size) {
  ResetBits();
  if (size == 0) return;
  StartHuffman();
  std::memset(History, 0, N - LzhufStart);
  std::memset(History + (N - LzhufStart), LzhufFill, LzhufStart);
  uint8_t* out = History + HistoryBefore;
  uint8_t* const flush_at = out + HistoryChunk;
  uint32_t count = 0;
  // The channel can only be stopped inside one of its slow paths: after
  // each call that may reach one, a stop ends the loop after this symbol.
  uint32_t target = size;
  while (count < target) {
    if ((Window & FewBitsLeft) == 0) {
      FillWindow(io);
      if (io.Stopped) target = 0;
    }
    int marker_before = __builtin_ctzll(Window);
    int c = DecodeChar();
    unsigned position = c < 256 ? 0 : DecodePosition();
    if (EndInWindow) {
      BitsSinceEnd += __builtin_ctzll(Window) - marker_before;
      // A symbol that took bits past the last coded byte was made of the
      // zeros read there, not of the data: the stream was cut. Nothing of it
      // is written.
      if (BitsSinceEnd > CodedBitsLeft) {
        io.CodedDataEnded(io);
        break;
      }
    }
    if (c < 256) {
      *out++ = static_cast<uint8_t>(c);
      ++count;
    } else {
      const uint8_t* from = out - position - 1;
      int length = c - 255 + LzhufThreshold;
      if (out - from >= 8) {
        // Eight bytes at a time, each word read before it is overwritten;
        // the last may run past the match into the slack at the end.
        for (int k = 0; k < length; k += 8) std::memcpy(out + k, from + k, 8);
      } else {
        // A match that overlaps the bytes it is making: byte by byte.
        for (int k = 0; k < length; ++k) out[k] = from[k];
      }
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
  io.WriteBytes(io, History + HistoryBefore, static_cast<int32_t>(out - (History + HistoryBefore)));
}
