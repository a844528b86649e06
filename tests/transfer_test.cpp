// Extraction and the memory destination.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "core/glue/glue.h"

namespace {

class Extraction : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlue();
    plain_ = Generate("text", 30000, 1);
    packed_ = Generate("mixed", 50000, 2);
    WriteAll(dir / "plain", plain_);
    WriteAll(dir / "packed", packed_);
    EXPECT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
    EXPECT_EQ(GlueAddFile((dir / "plain").c_str(), "PLAIN", 0x77), 1);
    EXPECT_EQ(GlueAddFile((dir / "packed").c_str(), "PACKED", TransferCompress), 1);
    EXPECT_EQ(GlueAddInline("TAG", reinterpret_cast<const uint8_t*>("hello"), 5), 1);
    GlueClose(GlueWriterHandle());
    EXPECT_NE(GlueOpen((dir / "a").c_str()), InvalidFile);
  }
  void TearDown() override { ResetGlue(); }

  Bytes plain_;
  Bytes packed_;
  ScratchDir dir;
};

TEST_F(Extraction, EveryKindComesOutAsItsData) {
  EXPECT_EQ(GlueExtract("plain", (dir / "1").c_str()), 1);
  EXPECT_EQ(ReadAll(dir / "1"), plain_);
  EXPECT_EQ(GlueExtract("PACKED", (dir / "2").c_str()), 1);
  EXPECT_EQ(ReadAll(dir / "2"), packed_);
  EXPECT_EQ(GlueExtract("TAG", (dir / "3").c_str()), 1);
  EXPECT_EQ(ReadAll(dir / "3"), Bytes({'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(GlueError, 0);
  EXPECT_EQ(GlueExtract("NOSUCH", (dir / "4").c_str()), 0);
  EXPECT_FALSE(Exists(dir / "4"));
  EXPECT_NE(GlueError, 0);
}

TEST_F(Extraction, TargetCollectsSeveralEntries) {
  ASSERT_EQ(GlueSetExtractTarget((dir / "all").c_str()), 1);
  EXPECT_EQ(GlueExtract("TAG", nullptr), 1);
  EXPECT_EQ(GlueExtract("PLAIN", nullptr), 1);
  EXPECT_EQ(GlueSetExtractTarget(nullptr), 1);
  Bytes expected = {'h', 'e', 'l', 'l', 'o'};
  expected.insert(expected.end(), plain_.begin(), plain_.end());
  EXPECT_EQ(ReadAll(dir / "all"), expected);

  // Without a target and without a path there is nowhere to write.
  EXPECT_EQ(GlueExtract("PLAIN", nullptr), 0);
  GlueResetErrors(1);
  EXPECT_EQ(GlueSetExtractTarget((dir / "no/such/folder/x").c_str()), 0);
  EXPECT_NE(GlueError, 0);
  // With the latch set the call does nothing and reports success.
  EXPECT_EQ(GlueSetExtractTarget((dir / "later").c_str()), 1);
  EXPECT_FALSE(Exists(dir / "later"));
}

TEST_F(Extraction, MemoryTakesPlainEntriesOnly) {
  Bytes buffer(plain_.size() + 10, 0xEE);
  ASSERT_EQ(GlueReadToMemory("PLAIN", buffer.data(), static_cast<int32_t>(buffer.size())), 1);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(plain_.size())), plain_);
  EXPECT_EQ(buffer[plain_.size()], 0xEE);

  Bytes small(100, 0);
  ASSERT_EQ(GlueReadToMemory("PLAIN", small.data(), 100), 1);
  EXPECT_EQ(small, Bytes(plain_.begin(), plain_.begin() + 100));

  EXPECT_EQ(GlueReadToMemory("PACKED", buffer.data(), static_cast<int32_t>(buffer.size())), 0);
  EXPECT_NE(GlueError, 0);
}

TEST_F(Extraction, DamagedEntriesFail) {
  GlueClose(GlueReaderHandle());
  Bytes file = ReadAll(dir / "a");
  // Flip a byte in the middle of the compressed entry's stored bytes.
  Bytes damaged = file;
  damaged[plain_.size() + 2000] ^= 0x20;
  WriteAll(dir / "damaged", damaged);
  GlueResetErrors(1);
  ASSERT_NE(GlueOpen((dir / "damaged").c_str()), InvalidFile);
  EXPECT_EQ(GlueExtract("PACKED", (dir / "out").c_str()), 0);

  // A directory that places an entry past the end of the file.
  WriteRawArchive(dir / "raw", Bytes(100, 1), {MakeEntry("FAR", KindPlain, 0, 90, 50, 50),
                                              MakeEntry("NEG", KindPlain, 0, 0, -5, -5)});
  GlueResetErrors(0);
  ASSERT_NE(GlueOpen((dir / "raw").c_str()), InvalidFile);
  EXPECT_EQ(GlueExtract("FAR", (dir / "far").c_str()), 0);
  EXPECT_EQ(GlueExtract("NEG", (dir / "neg").c_str()), 0);
}

// A window of an entry's data, read without extracting the rest: every
// window of a scrambled plain entry and of a compressed one (whose windows
// end inside matches as often as not) is the data's own bytes; a window past
// the data is refused.
TEST_F(Extraction, WindowsOfEntryData) {
  struct Window {
    int32_t From;
    int32_t Size;
  };
  const Window windows[] = {{0, 1}, {0, 1012}, {1, 7}, {4095, 300}, {10233, 20}, {20000, 1004}, {29999, 1}, {0, 30000}};
  for (const char* name : {"PLAIN", "PACKED"}) {
    const Bytes& data = std::string(name) == "PLAIN" ? plain_ : packed_;
    for (const Window& w : windows) {
      for (int32_t shift = 0; shift < 97; shift += 13) {
        int32_t from = w.From + shift;
        int32_t size = w.Size;
        if (from + size > static_cast<int32_t>(data.size())) continue;
        Bytes got(static_cast<size_t>(size));
        ASSERT_EQ(GlueReadEntryData(name, from, got.data(), size), 1) << name << " " << from << "+" << size;
        EXPECT_EQ(got, Bytes(data.begin() + from, data.begin() + from + size)) << name << " " << from << "+" << size;
      }
    }
    Bytes past(8);
    EXPECT_EQ(GlueReadEntryData(name, static_cast<int32_t>(data.size()) - 4, past.data(), 8), 0) << name;
    EXPECT_EQ(GlueReadEntryData(name, -1, past.data(), 8), 0) << name;
  }
}

}  // namespace
