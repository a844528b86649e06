#include <gtest/gtest.h>

#include "core/glue/format.h"
#include "core/glue/scramble.h"
#include "support.h"

namespace {

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// A scramble of 1 scrambles and 0 restores. The data is taken by value because the transform works
// in place.
Bytes Scrambled(const char* key, Bytes data, int scramble = 1) {
  Pc1SetKey(key);
  Pc1Transform(data.data(), data.size(), scramble);
  return data;
}

// Takes two digits for each byte, so "f1f5" gives 0xf1 and 0xf5; a single digit left at the end is
// dropped.
Bytes Hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

TEST(Pc1, KnownAnswers) {
  // Computed with an independent implementation of the cipher's steps.
  const Bytes message = Text("Lumivert glue directory test!");
  EXPECT_EQ(Scrambled(DirectoryKey, message),
            Hex("f1f5f7c45098647d639daddf303d0e127fd1b23d272c76f7706f6cc700"));
  EXPECT_EQ(Scrambled(DefaultKey, message),
            Hex("9bef54a6238b23f80299b376a91fec8fc9fe82d34f8b9885924db31554"));
  EXPECT_EQ(Scrambled(nullptr, Bytes(16, 0)), Hex("d73a5ded34868488ba89f7b72faa4b43"));
}

TEST(Pc1, UnscramblingWithTheSameKeyRestores) {
  const Bytes data = Generate("random", 3000, 5);
  Bytes scrambled = Scrambled("Some key", data);
  EXPECT_NE(scrambled, data);
  EXPECT_EQ(Scrambled("Some key", scrambled, 0), data);
  // And scrambling what was just unscrambled restores the scrambled bytes,
  // which is how a failed directory probe puts its bytes back.
  Bytes garbage = Generate("random", 200, 6);
  EXPECT_EQ(Scrambled("Glue", Scrambled("Glue", garbage, 0), 1), garbage);
}

TEST(Pc1, TwoCallsContinueOneStream) {
  const Bytes data = Generate("text", 500, 3);
  Bytes joined = data;
  // The key is set once for both parts, 123 and 377 bytes. Setting it again between them would
  // restart the stream.
  Pc1SetKey("k");
  Pc1Transform(joined.data(), 123, 1);
  Pc1Transform(joined.data() + 123, joined.size() - 123, 1);
  EXPECT_EQ(joined, Scrambled("k", data));
}

TEST(Pc1, OnlyTheFirstTenKeyBytesTakePart) {
  const Bytes data = Generate("random", 64, 9);
  // Cut at 14 bytes, and bytes 11..14 do not take part.
  EXPECT_EQ(Scrambled("0123456789ABCDEFGHIJ", data), Scrambled("0123456789", data));
  EXPECT_EQ(Scrambled("0123456789xyzw", data), Scrambled("0123456789", data));
  // The tenth byte differs here, X for 9, and it still counts.
  EXPECT_NE(Scrambled("012345678X", data), Scrambled("0123456789", data));
}

TEST(Xor, ZeroLeavesDataAndTwiceRestores) {
  const Bytes data = Generate("random", 100, 1);
  Bytes copy = data;
  XorBytes(copy.data(), copy.size(), 0);
  EXPECT_EQ(copy, data);
  XorBytes(copy.data(), copy.size(), 0xA7);
  EXPECT_NE(copy, data);
  EXPECT_EQ(copy[0], data[0] ^ 0xA7);
  XorBytes(copy.data(), copy.size(), 0xA7);
  EXPECT_EQ(copy, data);
}

}  // namespace
