// The coder against the published LZHUF encoder's output, and round trips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/lzhuf/parallel.h"
#include "core/lzhuf/stream.h"
#include "stream_helpers.h"

namespace {

// The encoder uses this many threads while it lives (LUMIVERT_THREADS).
class Threads {
 public:
  explicit Threads(int count) { setenv("LUMIVERT_THREADS", std::to_string(count).c_str(), 1); }
  ~Threads() { unsetenv("LUMIVERT_THREADS"); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;
};

const int ThreadCounts[] = {1, 2, 3, 4, 8};

// Compressed with each thread count: the single thread's bytes each time.
void ExpectSameForEveryThreadCount(const Bytes& input, const std::string& what) {
  Bytes alone;
  {
    Threads one(1);
    alone = Compress(input);
  }
  for (int threads : ThreadCounts) {
    if (threads == 1) continue;
    Threads count(threads);
    EXPECT_TRUE(Compress(input) == alone) << what << " with " << threads << " threads";
  }
}

class PublishedVector : public ::testing::TestWithParam<const char*> {};

TEST_P(PublishedVector, CodesToThePublishedBitsWithEveryThreadCountAndBack) {
  std::string name = GetParam();
  Bytes input = DataFile("lzhuf/" + name + ".in");
  Bytes published = DataFile("lzhuf/" + name + ".lzh");
  ASSERT_FALSE(published.empty());

  for (int threads : ThreadCounts) {
    Threads count(threads);
    Bytes stream = Compress(input);
    EXPECT_EQ(StreamPayload(stream), published) << "coded bits differ for " << name << " with " << threads
                                                << " threads";
  }

  Expanded back = Expand(FrameStream(published));
  EXPECT_EQ(back.Result, 1);
  EXPECT_EQ(back.Data, input);
}

INSTANTIATE_TEST_SUITE_P(Vectors, PublishedVector,
                         ::testing::Values("empty", "one", "spaces", "run", "allbytes", "random",
                                           "text", "mixed"));

TEST(Coder, EveryThreadCountCodesTheSameAtTheEdgesOfItsChunks) {
  // The worker threads take the source in chunks, each with the bytes after
  // it, a few chunks ahead, through a buffer that starts again at its end;
  // and the source ends anywhere: before the threads have work, in a
  // chunk's look-ahead or just after it, where the buffer starts again.
  constexpr size_t Chunk = MatchPipeline::ChunkSize;
  constexpr size_t Buffer = MatchPipeline::SourceSize;
  constexpr size_t InFlight = MatchPipeline::InFlight;
  const Bytes pool = Generate("mixed", Buffer + 200, 41);
  for (size_t size : {size_t{1}, size_t{60}, size_t{118}, size_t{119}, size_t{120}, Chunk - 1, Chunk, Chunk + 1,
                      Chunk + 59, Chunk + 68, InFlight * Chunk + 67, InFlight * Chunk + 68, InFlight * Chunk + 69,
                      (InFlight + 1) * Chunk + 1, Buffer - 30, Buffer + 10}) {
    ExpectSameForEveryThreadCount(Bytes(pool.begin(), pool.begin() + static_cast<long>(size)),
                                  "mixed " + std::to_string(size));
  }
}

TEST(Coder, EveryThreadCountCodesTheSameWhereTheSourceMeetsTheSpacesBeforeIt) {
  // The ring holds spaces before the first byte, and the strings that begin
  // there are in the trees before the first source string: a source that
  // starts with spaces, or holds a long run of them, matches into them.
  const Bytes text = Generate("text", 3000, 48);
  const Bytes noise = Generate("random", 200, 49);
  auto spaces = [](size_t n) { return Bytes(n, ' '); };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const struct {
    const char* What;
    Bytes Input;
  } cases[] = {
      {"5 spaces, text, a run of 100", join({spaces(5), text, spaces(100), text})},
      {"70 spaces, text", join({spaces(70), text})},
      {"3 spaces, noise, a run of 65", join({spaces(3), noise, spaces(65), text})},
  };
  for (const auto& c : cases) ExpectSameForEveryThreadCount(c.Input, c.What);
}

// Large inputs: long 60-byte matches (runs, repeats), trees of very
// different sizes, and a real program.
Bytes LargeInput(const std::string& kind) {
  if (kind == "repeats") {
    Bytes repeats = Generate("text", 200000, 43);
    for (int i = 0; i < 6; ++i) repeats.insert(repeats.end(), repeats.begin(), repeats.begin() + 30000);
    return repeats;
  }
  if (kind == "run") return Bytes(200000, 'z');
  if (kind == "program") {
    // A megabyte of this test program's code and data.
    Bytes program = ReadAll("/proc/self/exe");
    size_t from = program.size() > 1500000 ? program.size() / 2 - 500000 : 0;
    size_t size = program.size() - from < 1000000 ? program.size() - from : 1000000;
    return Bytes(program.begin() + static_cast<long>(from), program.begin() + static_cast<long>(from + size));
  }
  const size_t size = kind == "text" || kind == "mixed" ? 600000 : 300000;
  return Generate(kind, size, 42);
}

class LargeInputs : public ::testing::TestWithParam<const char*> {};

TEST_P(LargeInputs, EveryThreadCountCodesTheSame) {
  Bytes input = LargeInput(GetParam());
  ASSERT_GT(input.size(), 100000u);
  ExpectSameForEveryThreadCount(input, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Coder, LargeInputs,
                         ::testing::Values("text", "mixed", "sparse", "random", "repeats", "run", "program"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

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
