// Extraction and the memory destination.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "glue/glue.h"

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

}  // namespace
