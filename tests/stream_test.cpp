// The block stream: framing, block checks, hooks and ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "core/lzhuf/stream.h"
#include "os/bytes.h"
#include "stream_helpers.h"

namespace {

struct BlockInfo {
  size_t Offset;
  size_t Length;
};

std::vector<BlockInfo> Blocks(const Bytes& stream) {
  std::vector<BlockInfo> blocks;
  size_t at = 0;
  while (at + BlockHeaderSize <= stream.size()) {
    size_t length = LoadU16(stream.data() + at + 4);
    blocks.push_back({at, length});
    if (length < BlockHeaderSize) break;
    at += length;
  }
  return blocks;
}

// What a failed expansion leaves: good bytes, then at most the one symbol
// (up to 60 bytes) that was in progress when the damage was met.
bool GoodPrefixOf(const Bytes& part, const Bytes& whole) {
  size_t good = part.size() > 60 ? part.size() - 60 : 0;
  return part.size() <= whole.size() + 60 && std::equal(part.begin(), part.begin() + static_cast<long>(good), whole.begin());
}

TEST(BlockStream, EmptySourceIsSixteenBytes) {
  const Bytes expected = {0x52, 0x43, 0xA5, 0x68, 0x0A, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x52, 0x43, 0xA5, 0x68, 0x06, 0x00};
  EXPECT_EQ(Compress({}), expected);
  Expanded back = Expand(expected);
  EXPECT_EQ(back.Result, 1);
  EXPECT_TRUE(back.Data.empty());
}

// The prefix of a random buffer whose coded bytes come to `coded` bytes.
Bytes SourceCodingTo(size_t coded) {
  const Bytes pool = Generate("random", 12000, 21);
  size_t lo = 1, hi = pool.size();
  while (lo < hi) {  // the coded size grows with the prefix length
    size_t mid = (lo + hi) / 2;
    if (StreamPayload(Compress(Bytes(pool.begin(), pool.begin() + static_cast<long>(mid)))).size() - 4 < coded) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return Bytes(pool.begin(), pool.begin() + static_cast<long>(lo));
}

TEST(BlockStream, SizesAroundTheBlockBoundary) {
  struct Case {
    size_t Coded;
    std::vector<size_t> Lengths;
  } cases[] = {
      {StreamPayloadSize - 1, {10, StreamBlockSize - 1}},
      {StreamPayloadSize, {10, StreamBlockSize, 6}},
      {StreamPayloadSize + 1, {10, StreamBlockSize, 7}},
  };
  int checked = 0;
  for (const Case& c : cases) {
    Bytes source = SourceCodingTo(c.Coded);
    Bytes stream = Compress(source);
    if (StreamPayload(stream).size() - 4 != c.Coded) continue;  // no prefix codes to exactly this
    ++checked;
    std::vector<size_t> lengths;
    for (const BlockInfo& b : Blocks(stream)) lengths.push_back(b.Length);
    EXPECT_EQ(lengths, c.Lengths) << "coded " << c.Coded;
    Expanded back = Expand(stream);
    EXPECT_EQ(back.Result, 1);
    EXPECT_EQ(back.Data, source);
    // The encoder's worker threads fill the blocks the same way.
    for (const char* threads : {"2", "4", "8"}) {
      setenv("LUMIVERT_THREADS", threads, 1);
      EXPECT_TRUE(Compress(source) == stream) << "coded " << c.Coded << ", " << threads << " threads";
      unsetenv("LUMIVERT_THREADS");
    }
  }
  EXPECT_GE(checked, 2);
}

TEST(BlockStream, ExactlyFullPayloadEndsWithAnEmptyBlock) {
  Bytes source = SourceCodingTo(StreamPayloadSize);
  Bytes stream = Compress(source);
  ASSERT_EQ(StreamPayload(stream).size() - 4, static_cast<size_t>(StreamPayloadSize));
  EXPECT_EQ(stream.size(), 10u + StreamBlockSize + 6u);
}

TEST(BlockStream, DamageFailsAndKeepsWhatWasDecodedBefore) {
  const Bytes source = Generate("random", 60000, 4);
  const Bytes stream = Compress(source);
  std::vector<BlockInfo> blocks = Blocks(stream);
  ASSERT_GE(blocks.size(), 5u);
  const BlockInfo third = blocks[3];  // prefix, data 1, data 2, data 3 ...

  struct Case {
    const char* What;
    size_t At;
    uint8_t Xor;
  } cases[] = {
      {"tag", third.Offset, 0x01},
      {"checksum", third.Offset + 2, 0x10},
      {"length above the bytes read", third.Offset + 5, 0x40},
      {"payload", third.Offset + 100, 0x04},
  };
  // Bytes the coder can have produced before it needed the third block.
  size_t before = 0;
  for (const Case& c : cases) {
    Bytes damaged = stream;
    damaged[c.At] ^= c.Xor;
    Expanded back = Expand(damaged);
    EXPECT_EQ(back.Result, 0) << c.What;
    EXPECT_TRUE(GoodPrefixOf(back.Data, source)) << c.What;
    EXPECT_EQ(static_cast<size_t>(StreamBytesWritten), back.Data.size()) << c.What;
    EXPECT_GT(back.Data.size(), 15000u) << c.What << ": two data blocks decode first";
    EXPECT_LT(back.Data.size(), 30000u) << c.What;
    before = back.Data.size();
  }
  EXPECT_GT(before, 0u);

  Bytes length_below_header = stream;
  StoreU16(length_below_header.data() + third.Offset + 4, 5);
  EXPECT_EQ(Expand(length_below_header).Result, 0);

  // Damage in the prefix block: nothing at all is written.
  Bytes prefix = stream;
  prefix[7] ^= 0x01;
  Expanded none = Expand(prefix);
  EXPECT_EQ(none.Result, 0);
  EXPECT_TRUE(none.Data.empty());
}

TEST(BlockStream, WhatFollowsTheLastBlockIsNotRead) {
  const Bytes source = Generate("text", 30000, 8);
  const Bytes stream = Compress(source);
  for (const Bytes& tail : {Bytes(), Generate("random", 20000, 2), Bytes(stream.begin(), stream.begin() + 16),
                            Bytes(7, 0xFF)}) {
    Bytes file = stream;
    file.insert(file.end(), tail.begin(), tail.end());
    Expanded back = Expand(file);
    EXPECT_EQ(back.Result, 1) << "tail of " << tail.size();
    EXPECT_EQ(back.Data, source);
  }
}

TEST(BlockStream, TruncatedStreamsFail) {
  const Bytes source = Generate("mixed", 40000, 3);
  const Bytes stream = Compress(source);
  std::vector<BlockInfo> blocks = Blocks(stream);
  ASSERT_GE(blocks.size(), 3u);
  const BlockInfo last = blocks.back();
  for (size_t cut : {stream.size() - 1, last.Offset + 3, last.Offset, blocks[1].Offset + 500, size_t{9}, size_t{0}}) {
    Expanded back = Expand(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    EXPECT_EQ(back.Result, 0) << "cut at " << cut;
    EXPECT_TRUE(GoodPrefixOf(back.Data, source)) << "cut at " << cut;
  }
}

// A stream cut short: what is written before the failure is exactly the
// data's own first bytes, never bytes made of the zeros read past the end of
// the coded data. Every cut in the last bytes, where the coded data ends,
// and cuts spread over the last two blocks.
TEST(BlockStream, CutStreamsNeverInventBytes) {
  for (const char* kind : {"text", "mixed", "random"}) {
    const Bytes source = Generate(kind, 25000, 4);
    const Bytes stream = Compress(source);
    std::vector<BlockInfo> blocks = Blocks(stream);
    std::vector<size_t> cuts;
    for (size_t cut = stream.size() - 48; cut < stream.size(); ++cut) cuts.push_back(cut);
    for (size_t cut = blocks[blocks.size() - 2].Offset; cut < stream.size(); cut += 211) cuts.push_back(cut);
    for (size_t cut : cuts) {
      Expanded back = Expand(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
      ASSERT_EQ(back.Result, 0) << kind << " cut at " << cut;
      ASSERT_LE(back.Data.size(), source.size()) << kind << " cut at " << cut;
      ASSERT_TRUE(std::equal(back.Data.begin(), back.Data.end(), source.begin()))
          << kind << " cut at " << cut << ": " << back.Data.size() << " bytes, not all the data's";
    }
  }
}

TEST(BlockStream, CompressingFailsWhenTheSourceEndsEarly) {
  ScratchDir dir;
  WriteAll(dir / "in", Generate("random", 5000, 1));
  FileHandle in = FileOpenRead((dir / "in").c_str());
  FileHandle out = FreshOutput(dir / "out");
  EXPECT_EQ(CompressStream(in, out, 9000), 0);
  FileClose(in);
  FileClose(out);
}

struct HookLog {
  std::vector<int32_t> Reads;
  std::vector<int32_t> DataLengths;
  int Ticks = 0;
};
HookLog Log;

void LogTick() { ++Log.Ticks; }
void LogRead(int32_t n) { Log.Reads.push_back(n); }
int LogData(uint8_t*, int32_t n) {
  Log.DataLengths.push_back(n);
  return 1;
}

// The logging hooks, with the data hook or without.
StreamHooks Logging(bool data) {
  StreamHooks hooks;
  hooks.Progress = {LogTick, LogRead};
  if (data) hooks.Data = LogData;
  return hooks;
}

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override { Log = HookLog(); }
};

TEST_F(Hooks, CompressingPartOfAFileCodesOnlyThatPart) {
  ScratchDir dir;
  const Bytes file = Generate("random", 20000, 12);
  WriteAll(dir / "in", file);
  FileHandle in = FileOpenRead((dir / "in").c_str());
  FileHandle out = FreshOutput(dir / "out");
  ASSERT_EQ(CompressStream(in, out, 100, Logging(true)), 1);
  FileClose(in);
  FileClose(out);
  EXPECT_EQ(Log.Reads, std::vector<int32_t>({StreamBlockSize}));
  EXPECT_EQ(Log.DataLengths, std::vector<int32_t>({StreamBlockSize}));
  Bytes stream = ReadAll(dir / "out");
  EXPECT_EQ(LoadU32(stream.data() + 6), 100u);
  EXPECT_EQ(Expand(stream).Data, Bytes(file.begin(), file.begin() + 100));
  // The hooks belonged to that operation alone.
  const HookLog after = Log;
  Compress(file);
  EXPECT_EQ(Log.Ticks, after.Ticks);
  EXPECT_EQ(Log.Reads, after.Reads);
  EXPECT_EQ(Log.DataLengths, after.DataLengths);
}

TEST_F(Hooks, TickEvery1024BytesPlusOnePerReadAndWrite) {
  // 5000 source bytes come in one read; every other byte the coder takes
  // and every byte it gives that does not complete a block counts towards
  // a tick.
  const Bytes source = Generate("random", 5000, 30);
  const Bytes coded = StreamPayload(Compress(source));
  Bytes stream = Compress(source, Logging(false));
  size_t counted = (source.size() - 1) + 3 + (coded.size() - 4);
  // One tick for the source read, one per block written (prefix and last).
  EXPECT_EQ(Log.Ticks, static_cast<int>(3 + counted / 1024));
  EXPECT_EQ(Log.Reads.size(), 1u);
  EXPECT_TRUE(Log.DataLengths.empty());
}

TEST_F(Hooks, ExpandingCallsTheDataHookOnOutputBlocks) {
  const Bytes source = Generate("text", 25000, 31);
  Bytes stream = Compress(source);
  Expanded back = Expand(stream, Logging(true));
  EXPECT_EQ(back.Data, source);
  EXPECT_EQ(Log.DataLengths, std::vector<int32_t>({StreamBlockSize, StreamBlockSize, 25000 - 2 * StreamBlockSize}));
  // The first read takes exactly the 10-byte prefix block.
  ASSERT_FALSE(Log.Reads.empty());
  EXPECT_EQ(Log.Reads[0], 10);
}

// What the hooks of a compression saw, from which thread, and how many
// threads the process had meanwhile.
struct ThreadLog {
  HookLog Hooks;
  std::set<std::thread::id> Callers;
  size_t MostThreads = 0;
};
ThreadLog Seen;

size_t ProcessThreads() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

void SeenTick() {
  ++Seen.Hooks.Ticks;
  Seen.Callers.insert(std::this_thread::get_id());
}
void SeenRead(int32_t n) {
  Seen.Hooks.Reads.push_back(n);
  Seen.Callers.insert(std::this_thread::get_id());
  Seen.MostThreads = std::max(Seen.MostThreads, ProcessThreads());
}
int SeenData(uint8_t* block, int32_t n) {
  Seen.Hooks.DataLengths.push_back(n);
  Seen.Callers.insert(std::this_thread::get_id());
  block[n / 2] ^= 0x55;  // what the source holds is what the hook leaves
  return 1;
}

TEST(BlockStream, HooksRunOnTheCallingThreadWhateverTheThreadCount) {
  const Bytes source = Generate("text", 700000, 47);
  StreamHooks hooks;
  hooks.Progress = {SeenTick, SeenRead};
  hooks.Data = SeenData;
  ThreadLog alone;
  Bytes coded_alone;
  for (const char* threads : {"1", "4"}) {
    setenv("LUMIVERT_THREADS", threads, 1);
    Seen = ThreadLog();
    Bytes coded = Compress(source, hooks);
    unsetenv("LUMIVERT_THREADS");
    EXPECT_EQ(Seen.Callers, std::set<std::thread::id>({std::this_thread::get_id()})) << threads;
    if (threads[0] == '1') {
      alone = Seen;
      coded_alone = coded;
      continue;
    }
    EXPECT_GE(Seen.MostThreads, 4u) << "the workers search while the source is read";
    EXPECT_EQ(Seen.Hooks.Ticks, alone.Hooks.Ticks);
    EXPECT_EQ(Seen.Hooks.Reads, alone.Hooks.Reads);
    EXPECT_EQ(Seen.Hooks.DataLengths, alone.Hooks.DataLengths);
    EXPECT_TRUE(coded == coded_alone);
  }
}

TEST(BlockStream, XorByteIsAppliedToTheSource) {
  const Bytes source = Generate("text", 3000, 2);
  StreamHooks hooks;
  hooks.XorByte = 0x5A;
  Bytes stream = Compress(source, hooks);
  Bytes expected = source;
  for (auto& b : expected) b ^= 0x5A;
  EXPECT_EQ(Expand(stream).Data, expected);
}

}  // namespace
