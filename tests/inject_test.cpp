// The injection hook on plain copies, and the record reader.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "os/bytes.h"

namespace {

// Copies scratch files holding marker pairs through GlueTransfer with the injection hook on, and
// checks where the record lands. Inject arms the hook and keeps the input and output, and RecordAt
// unpacks what was written and compares it with the record armed. The tests mainly vary the
// marker's offset against the copy block size and the end of the data. Glue state is global, so it
// is reset before and after each test of the fixture.
constexpr int32_t RecordLength = 848;

class Injection : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlue();
    record_ = Generate("random", RecordLength, 44);
  }
  void TearDown() override { ResetGlue(); }

  // Copies `data` through an injecting plain copy; returns the result and
  // leaves the copied bytes in out_.
  int Inject(Bytes data, std::vector<int32_t> markers, int32_t remaining = RecordLength) {
    // Each offset needs eight bytes of data behind it, as the stores are not bounds-checked.
    for (int32_t at : markers) {
      StoreU32(data.data() + at, InjectionMarkerFirst);
      StoreU32(data.data() + at + 4, InjectionMarkerSecond);
    }
    // Kept with the markers already stored, so tests compare the output with exactly what was
    // copied.
    data_ = data;
    WriteAll(dir / "in", data);
    FileHandle in = FileOpenRead((dir / "in").c_str());
    FileHandle out = FreshOutput(dir / "out");
    SetInjection(record_.data(), remaining, 1);
    BytesSeen = 0;  // as GlueAddFile does before its transfer
    auto length = static_cast<int32_t>(data.size());
    int result = GlueTransfer(in, ToFile(out), &length, TransferInject);
    FileClose(in);
    FileClose(out);
    out_ = ReadAll(dir / "out");
    return result;
  }

  // Unpacking works in place, so it runs on a copy and out_ stays as written. The output must
  // reach at least 8 + RecordLength bytes past the offset, which is why callers first assert that
  // Inject succeeded.
  bool RecordAt(int32_t at) {
    if (LoadU32(out_.data() + at) != RecordTag) return false;
    Bytes copy(out_.begin() + at, out_.begin() + at + 8 + RecordLength);
    return UnpackRecord(copy.data()) == 1 && Bytes(copy.begin() + 8, copy.end()) == record_;
  }

  Bytes record_;
  Bytes data_;
  Bytes out_;
  ScratchDir dir;
};

TEST_F(Injection, MarkerInTheMiddleOfABlock) {
  ASSERT_EQ(Inject(Generate("text", 40000, 1), {3000}), 1);
  EXPECT_TRUE(RecordAt(3000));
  EXPECT_EQ(BytesSeen, 3000);
  EXPECT_EQ(RecordPlaced, 1);
  EXPECT_EQ(RecordSplit, 0);
  // The record overwrites and does not insert: 8 bytes of tag and length plus 848 of content end
  // at 3856, and from there input and output agree at equal offsets.
  EXPECT_EQ(Bytes(out_.begin() + 3000 + 856, out_.end()), Bytes(data_.begin() + 3000 + 856, data_.end()));
}

TEST_F(Injection, RecordSplitAcrossTwoBlocks) {
  // 100 bytes of the block follow the marker; the rest of the record goes to
  // the start of the next block as the same scrambled stream.
  int32_t at = GlueCopyBlockSize - 8 - 100;
  ASSERT_EQ(Inject(Generate("text", 40000, 2), {at}), 1);
  // The tag and length take the marker's 8 bytes, 100 content bytes fill the block and the other
  // 748 open the next one.
  EXPECT_EQ(RecordSplit, 1);
  EXPECT_TRUE(RecordAt(at));
  EXPECT_EQ(BytesSeen, at);
}

TEST_F(Injection, MarkersThatCannotBeFound) {
  struct Case {
    const char* What;
    int32_t At;
  } cases[] = {
      {"straddles two blocks", GlueCopyBlockSize - 4},
      {"last byte is the block's last", GlueCopyBlockSize - 8},
  };
  // In the first case each block holds half of the marker; in the second the marker is whole but
  // no byte of its block follows it.
  for (const Case& c : cases) {
    EXPECT_EQ(Inject(Generate("text", 40000, 3), {c.At}), 0) << c.What;
    EXPECT_EQ(RecordPlaced, 0) << c.What;
  }
  EXPECT_EQ(Inject(Generate("text", 40000, 3), {}), 0) << "no marker";
  // Too near the end of the data for the whole record.
  EXPECT_EQ(Inject(Generate("text", 20000, 3), {20000 - 300}), 0);
}

TEST_F(Injection, OnlyTheFirstMarkerIsReplaced) {
  ASSERT_EQ(Inject(Generate("text", 60000, 4), {1000, 30000}), 1);
  EXPECT_TRUE(RecordAt(1000));
  EXPECT_EQ(LoadU32(out_.data() + 30000), InjectionMarkerFirst);
  // The count stays at the first marker's offset although 60000 bytes pass through.
  EXPECT_EQ(BytesSeen, 1000);
}

TEST_F(Injection, NothingToWriteLeavesTheMarkerAndFails) {
  EXPECT_EQ(Inject(Generate("text", 30000, 5), {2000}, 0), 0);
  EXPECT_EQ(LoadU32(out_.data() + 2000), InjectionMarkerFirst);
}

TEST(Record, UnpackAcceptsLengthsOneTo2047) {
  // The buffer of 2100 bytes has room even for the refused length 2048 with its header, and a
  // refusal must leave every byte as it was.
  for (int32_t length : {0, 2048, -1}) {
    Bytes record(2100, 0x41);
    StoreU32(record.data(), RecordTag);
    StoreI32(record.data() + 4, length);
    Bytes before = record;
    EXPECT_EQ(UnpackRecord(record.data()), 0) << length;
    EXPECT_EQ(record, before) << length;
  }
  Bytes wrong_tag(100, 0);
  EXPECT_EQ(UnpackRecord(wrong_tag.data()), 0);

  Bytes texts = Generate("text", 2047, 6);
  Bytes packed(8 + texts.size());
  PackRecord(packed.data(), texts.data(), static_cast<int32_t>(texts.size()));
  // Without this, a pair of functions that merely copied would pass the round trip.
  EXPECT_NE(Bytes(packed.begin() + 8, packed.end()), texts);
  ASSERT_EQ(UnpackRecord(packed.data()), 1);
  EXPECT_EQ(Bytes(packed.begin() + 8, packed.end()), texts);
}

}  // namespace
