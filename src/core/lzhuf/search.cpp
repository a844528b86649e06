#include "core/lzhuf/search.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int N = LzhufSearch::N;
constexpr int F = LzhufSearch::F;
constexpr size_t Nil = LzhufSearch::Nil;
constexpr size_t LeftKid = LzhufSearch::LeftKid;
constexpr size_t RightKid = LzhufSearch::RightKid;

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
[[gnu::always_inline]] inline int CompareStrings(const uint8_t* a, const uint8_t* b, int from, int* order) {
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

// True when bytes from..F-1 of the strings at a and b are all equal.
bool SameTail(const uint8_t* a, const uint8_t* b, int from) {
  for (int i = from; i < F; i += 8) {
    uint64_t differ = LoadWord(a + i) ^ LoadWord(b + i);
    if (i + 8 > F) differ <<= 8 * (i + 8 - F);  // only the bytes below F count
    if (differ != 0) return false;
  }
  return true;
}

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

}  // namespace

void LzhufSearch::Start() {
  std::memset(Kids, 0, sizeof Kids);
  std::memset(Parent, 0, sizeof Parent);
  for (int i = N + 1; i <= N + 256; ++i) Kids[i][RightKid] = Nil;
  for (int i = 0; i < N; ++i) Parent[i] = Nil;
  std::memset(Ring, 0, sizeof Ring);
  std::memset(Ring, LzhufFill, LzhufStart);
  MatchLength = 0;
  MatchPosition = 0;
  FullDistance = 0;
}

// A string that continues a 60-byte match needs no walk: when the string d
// back is in a tree and equal to the new one in all 60 bytes, it is in the
// new string's tree and the only node there that equal (an equal string
// takes the place of the one before it), and a walk meets every node equal
// to its key; so the walk's result is that node at distance d, and the new
// string takes its place, as after the walk.
template <bool Straight>
bool LzhufSearch::ContinueFullMatch(size_t r, const uint8_t* key, uint64_t key_word) {
  size_t q = (r - FullDistance) & (N - 1);
  if (Parent[q] == Nil || NodeWord[q] != key_word) return false;
  const uint8_t* node = Straight ? key - FullDistance : &Ring[q];
  if (node[0] != key[0] || !SameTail(key, node, 9)) return false;
  MatchLength = F;
  MatchPosition = static_cast<int>(FullDistance) - 1;
  Replace(q, r);
  return true;
}

// The walk and its results are the published ones. Each node is first
// compared on bytes 1..8 as one number; only a node that shares enough of
// them to matter for the match (or all eight) is looked at byte for byte.
template <bool Straight>
void LzhufSearch::InsertString(size_t r, const uint8_t* key) {
  const uint64_t key_word = OrderedWord(key + 1);
  NodeWord[r] = key_word;
  if (FullDistance != 0 && ContinueFullMatch<Straight>(r, key, key_word)) return;
  size_t p = N + 1 + size_t{key[0]};
  Kids[r][RightKid] = Kids[r][LeftKid] = Nil;
  int length = 0;
  int position = MatchPosition;
  uint64_t settled = Settled[0];
  // The new string becomes the `side` child of p, where the walk found none.
  auto attach = [&](size_t side) {
    Kids[p][side] = static_cast<uint16_t>(r);
    Parent[r] = static_cast<uint16_t>(p);
    MatchLength = length;
    MatchPosition = position;
    FullDistance = 0;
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
      const uint8_t* node = Straight ? key - ((r - p) & (N - 1)) : &Ring[p];
      i = CompareStrings(key, node, 9, &order);
    }
    if (i >= length) {
      int distance = static_cast<int>((r - p) & (N - 1)) - 1;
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
  MatchLength = length;
  MatchPosition = position;
  FullDistance = static_cast<size_t>(position) + 1;
  Replace(p, r);
}

template void LzhufSearch::InsertString<false>(size_t r, const uint8_t* key);
template void LzhufSearch::InsertString<true>(size_t r, const uint8_t* key);

// A full-length match: the new string r takes the old node's place, and the
// old position leaves the tree.
void LzhufSearch::Replace(size_t p, size_t r) {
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

void LzhufSearch::Unlink(size_t p) {
  size_t q;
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
