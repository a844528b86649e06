// The coder against the published LZHUF encoder's output, and round trips.
#include <gtest/gtest.h>

#include "lzhuf/stream.h"
#include "stream_helpers.h"

namespace {

class PublishedVector : public ::testing::TestWithParam<const char*> {};

TEST_P(PublishedVector, CodesToThePublishedBitsAndBack) {
  std::string name = GetParam();
  Bytes input = DataFile("lzhuf/" + name + ".in");
  Bytes published = DataFile("lzhuf/" + name + ".lzh");
  ASSERT_FALSE(published.empty());

  Bytes stream = Compress(input);
  EXPECT_EQ(StreamPayload(stream), published) << "coded bits differ for " << name;

  Expanded back = Expand(FrameStream(published));
  EXPECT_EQ(back.Result, 1);
  EXPECT_EQ(back.Data, input);
}

INSTANTIATE_TEST_SUITE_P(Vectors, PublishedVector,
                         ::testing::Values("empty", "one", "spaces", "run", "allbytes", "random",
                                           "text", "mixed"));

TEST(Coder, GeneratorMatchesTheVectorInputs) {
  // The C++ generator is what later tests use for larger inputs.
  EXPECT_EQ(Generate("text", 400000, 11), DataFile("lzhuf/text.in"));
  EXPECT_EQ(Generate("mixed", 300000, 13), DataFile("lzhuf/mixed.in"));
  EXPECT_EQ(Generate("allbytes", 4096, 1), DataFile("lzhuf/allbytes.in"));
}

TEST(Coder, EmptySourceIsThePrefixAlone) {
  Bytes payload = StreamPayload(Compress({}));
  EXPECT_EQ(payload, Bytes({0, 0, 0, 0}));
}

TEST(Coder, OneByteIsPrefixAndOneLiteral) {
  Bytes payload = StreamPayload(Compress({'x'}));
  ASSERT_GE(payload.size(), 5u);
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4), Bytes({1, 0, 0, 0}));
  // A literal in the fresh tree has 8 or 9 bits: one or two padded bytes.
  EXPECT_LE(payload.size(), 6u);
  EXPECT_EQ(Expand(Compress({'x'})).Data, Bytes({'x'}));
}

TEST(Coder, LeadingSpacesMatchIntoThePrefilledRing) {
  // Five spaces at the start are one match reaching back before the start
  // position, so the stream is shorter than five literals would be.
  Bytes spaces(40, ' ');
  Bytes payload = StreamPayload(Compress(spaces));
  EXPECT_LT(payload.size(), 4u + 5u);
  EXPECT_EQ(Expand(Compress(spaces)).Data, spaces);
}

TEST(Coder, LongRunsCodeAsRepeatedFullMatches) {
  Bytes run(6000, 'z');
  Bytes stream = Compress(run);
  // 6000 bytes in matches of 60 are about 100 symbols of a few bits each.
  EXPECT_LT(StreamPayload(stream).size(), 200u);
  EXPECT_EQ(Expand(stream).Data, run);
}

TEST(Coder, RoundTripsThroughManyTreeRebuilds) {
  // Enough symbols for the root frequency to reach 0x8000 many times over;
  // encoder and decoder must rebuild at the same symbol.
  for (const char* kind : {"text", "random", "sparse", "mixed"}) {
    Bytes data = Generate(kind, 600000, 77);
    Expanded back = Expand(Compress(data));
    EXPECT_EQ(back.Result, 1) << kind;
    EXPECT_TRUE(back.Data == data) << kind;
  }
}

}  // namespace
