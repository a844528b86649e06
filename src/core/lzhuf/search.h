// The published LZSS match search of the LZHUF encoder: the strings of a
// 4096-byte ring in one binary tree per first byte, each new string inserted
// with a walk from its tree's root that finds the longest earlier string
// sharing its first bytes (at equal length the nearest of those the walk
// passes). Which of equally long strings wins depends on the nodes the walk
// visits, so the trees and every walk are kept exactly as published.
//
// Every position is inserted and deleted in the same order whatever the
// coder does with the results, and a string's tree is chosen by its first
// byte: one search that owns only some first bytes, fed the same ring bytes,
// gives the same results for its strings as one that owns them all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lzhuf/coder.h"

struct LzhufSearch {
  static constexpr int N = LzhufRingSize;
  static constexpr int F = LzhufMaxMatch;
  static constexpr uint16_t Nil = N;  // empty link
  static constexpr int LeftKid = 0;
  static constexpr int RightKid = 1;

  // The ring, with 59 bytes past the end that mirror positions 0..58, so
  // that every string of F bytes lies in one piece, and 8 more that let the
  // search read whole words.
  uint8_t Ring[N + F - 1 + 8];
  // Kids[p][LeftKid] is the published Left[p], Kids[p][RightKid] its
  // Right[p]. Entries N+1..N+256 are the roots, one per first byte, with
  // only a right child.
  uint16_t Kids[N + 257][2];
  uint16_t Parent[N + 1];  // Nil for a position in no tree
  // Bytes 1..8 of the string at each position in a tree, as a big-endian
  // number: taken when the string is inserted, and they do not change while
  // it is in the tree (the ring is only written ahead of the newest string).
  uint64_t NodeWord[N];

  // The last insertion's match: its length (0..60) and distance - 1.
  int MatchLength;
  int MatchPosition;
  // The distance of the last insertion's 60-byte match, or 0.
  size_t FullDistance;

  // Empty trees and the ring as the published encoder starts it: spaces
  // before the start position, zero bytes from there on (the mirror
  // included).
  void Start();

  // Stores a source byte at ring position s, mirror included.
  void Put(size_t s, uint8_t byte) {
    Ring[s] = byte;
    if (s < F - 1) Ring[s + N] = byte;
  }

  // Inserts the string at r into the tree of its first byte and leaves its
  // longest match in MatchLength and MatchPosition.
  void Insert(size_t r) { InsertString<false>(r, &Ring[r]); }

  // The same for a search that reads its strings from a straight copy of
  // the source instead of the ring: `key` holds the string of ring position
  // r, and the string of every other position in the trees lies as many
  // bytes before it as the position lies before r in the ring.
  void InsertFrom(size_t r, const uint8_t* key) { InsertString<true>(r, key); }

  // Takes the string at p out of its tree; nothing when it is in none.
  void Delete(size_t p) {
    if (Parent[p] != Nil) Unlink(p);
  }

 private:
  template <bool Straight>
  void InsertString(size_t r, const uint8_t* key);
  template <bool Straight>
  bool ContinueFullMatch(size_t r, const uint8_t* key, uint64_t key_word);
  void Replace(size_t old_node, size_t r);
  void Unlink(size_t p);
};
