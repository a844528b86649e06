// Writing archives: additions, the copy rules, inline entries, aliases.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "os/bytes.h"
#include "stream_helpers.h"

namespace {

// Passed in the low byte of the transfer flags, this becomes the entry's XOR byte. MakeSource
// scrambles PLAINX with it, and the copy table expects it back wherever the scrambling survives
// the copy.
constexpr uint8_t SourceXor = 0x5C;
// Offset of the eight marker bytes in the test data. An injected record takes 8 + 848 = 856 bytes
// from here, so it ends at 5856, well inside the 40000 bytes.
constexpr int32_t MarkerAt = 5000;

// The reader, the writer and the error latch are global rather than held in an object, so the
// fixture resets them before and after each test to keep one test's failure out of the next.
class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlue();
    data_ = Generate("text", 40000, 17);
    // The markers go into data_ before it is written out, so data_ stays byte for byte what the
    // input file holds and can serve as the expected result of an extraction.
    StoreU32(data_.data() + MarkerAt, InjectionMarkerFirst);
    StoreU32(data_.data() + MarkerAt + 4, InjectionMarkerSecond);
    WriteAll(dir / "data", data_);
  }
  // Needed because some tests end with the error latch set or an archive still open.
  void TearDown() override { ResetGlue(); }

  // The data of an entry of a finished archive, and its entry.
  Bytes Extracted(const std::string& archive, const char* name, GlueEntry* entry = nullptr) {
    // A latched error would make GlueOpen fail at once, so the latch is cleared first. Callers
    // that care about GlueError must check it before calling this.
    GlueResetErrors(1);
    EXPECT_NE(GlueOpen(archive.c_str()), InvalidFile);
    const GlueEntry* found = GlueFind(name, FindData | FindInline);
    EXPECT_NE(found, nullptr) << name;
    if (found == nullptr) return {};
    // Copied by value so that the caller can still inspect the entry after the reader is closed
    // below.
    if (entry != nullptr) *entry = *found;
    std::string out = dir / "extracted";
    EXPECT_EQ(GlueExtract(name, out.c_str()), 1) << name;
    GlueClose(GlueReaderHandle());
    return ReadAll(out);
  }

  // The stored bytes of an entry, exactly as they lie in the file.
  Bytes Stored(const std::string& archive, const GlueEntry& e) {
    // Reads the raw file without the reader, so neither descrambling nor expansion can hide what
    // was really written. The entry's offset counts from the start of the file.
    Bytes file = ReadAll(archive);
    return Bytes(file.begin() + EntryOffset(e), file.begin() + EntryOffset(e) + EntryStoredSize(e));
  }

  // The source archive of the copy rules: a scrambled plain entry, a
  // compressed one and a clear one, all holding a settings marker.
  std::string MakeSource() {
    std::string path = dir / "source";
    EXPECT_NE(GlueCreate(path.c_str()), InvalidFile);
    EXPECT_EQ(GlueAddFile((dir / "data").c_str(), "PLAINX", SourceXor), 1);
    EXPECT_EQ(GlueAddFile((dir / "data").c_str(), "COMP", TransferCompress), 1);
    EXPECT_EQ(GlueAddFile((dir / "data").c_str(), "PLAIN0", 0), 1);
    // The writer must be closed before the archive can be opened for reading, since the directory
    // is written when the build finishes.
    GlueClose(GlueWriterHandle());
    return path;
  }

  Bytes data_;
  ScratchDir dir;
};

TEST_F(Writer, EmptyFileEntry) {
  WriteAll(dir / "empty", {});
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "FIRST", 0), 1);
  ASSERT_EQ(GlueAddFile((dir / "empty").c_str(), "EMPTY", 0), 1);
  // Slots are filled in the order of the additions, so slot 1 is EMPTY.
  const GlueEntry& e = *GlueWriterSlot(1);
  EXPECT_EQ(EntryStoredSize(e), 0);
  EXPECT_EQ(EntryDataSize(e), 0);
  // FIRST is stored uncompressed from offset 0, so the empty entry begins right behind it, at
  // 40000, although it has no bytes of its own.
  EXPECT_EQ(EntryOffset(e), data_.size());
  EXPECT_EQ(EntryMarkerPosition(e), -1);
  // The first entry carries the count for the whole directory, here 2.
  EXPECT_EQ(EntryCount(*GlueWriterSlot(0)), 2);
  GlueClose(GlueWriterHandle());
  EXPECT_TRUE(Extracted(dir / "a", "EMPTY").empty());
}

TEST_F(Writer, XorScramblesEveryStoredByte) {
  // Two and a half copy blocks.
  Bytes file = Generate("random", 2 * GlueCopyBlockSize + GlueCopyBlockSize / 2, 5);
  WriteAll(dir / "f", file);
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  ASSERT_EQ(GlueAddFile((dir / "f").c_str(), "F", 0xA5), 1);
  GlueClose(GlueWriterHandle());
  GlueEntry e{};
  EXPECT_EQ(Extracted(dir / "a", "F", &e), file);
  EXPECT_EQ(EntryKind(e), KindPlain);
  EXPECT_EQ(EntryXorByte(e), 0xA5);
  Bytes stored = Stored(dir / "a", e);
  ASSERT_EQ(stored.size(), file.size());
  // With the byte 0xA5, a source byte 0x00 must be stored as 0xA5 and 0xFF as 0x5A.
  for (size_t i = 0; i < file.size(); ++i) ASSERT_EQ(stored[i], file[i] ^ 0xA5) << i;
}

TEST_F(Writer, CompressedFileDropsTheXorByte) {
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  // The flags hold both a compress request and an XOR byte; compression wins and the 0x33 is
  // dropped.
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "C", TransferCompress | 0x33), 1);
  GlueClose(GlueWriterHandle());
  GlueEntry e{};
  EXPECT_EQ(Extracted(dir / "a", "C", &e), data_);
  EXPECT_EQ(EntryKind(e), KindCompressed);
  EXPECT_EQ(EntryXorByte(e), 0);
  EXPECT_EQ(EntryDataSize(e), static_cast<int32_t>(data_.size()));
  EXPECT_LT(EntryStoredSize(e), EntryDataSize(e));
  // Expanding the raw stored bytes directly works only if no XOR was applied on top of the
  // compressed data.
  EXPECT_EQ(Expand(Stored(dir / "a", e)).Data, data_);
}

TEST_F(Writer, FifteenEntriesAtMostThenTheLatchHolds) {
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  for (int i = 0; i < GlueMaxEntries; ++i) {
    ASSERT_EQ(GlueAddFile((dir / "data").c_str(), ("E" + std::to_string(i)).c_str(), 0), 1) << i;
  }
  // With the table full there is no slot to hand out; the next addition fails and sets the latch
  // that the rest of this test relies on.
  EXPECT_EQ(GlueFreeSlot(), -1);
  EXPECT_EQ(GlueAddFile((dir / "data").c_str(), "ONE_TOO_MANY", 0), 0);
  EXPECT_NE(GlueError, 0);
  // Every later operation of the build fails at once.
  EXPECT_EQ(GlueAddFile((dir / "data").c_str(), "LATER", 0), 0);
  EXPECT_EQ(GlueAddAlias("X", "E0"), 0);
  // E0 exists, so this rename would succeed without the latch. The alias above proves less, as it
  // would also need a free slot.
  EXPECT_EQ(GlueRename("E0", "X"), 0);
  EXPECT_EQ(GlueOpen((dir / "a").c_str()), InvalidFile);
  // The stage shows that the open was refused before any part of the archive was looked at.
  EXPECT_EQ(GlueOpenStage, OpenStage::NotTried);
  EXPECT_EQ(GlueCreate((dir / "b").c_str()), InvalidFile);
  // The refused create must not leave an empty file behind.
  EXPECT_FALSE(Exists(dir / "b"));
}

TEST_F(Writer, DirectoryOfFifteenEntriesReadsBack) {
  ASSERT_NE(GlueCreate((dir / "b").c_str()), InvalidFile);
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "D", 0), 1);
  // Starts at 1 because D already takes a slot: one file and I1 to I14 make fifteen.
  for (int i = 1; i < GlueMaxEntries; ++i) {
    ASSERT_EQ(GlueAddInline(("I" + std::to_string(i)).c_str(), reinterpret_cast<const uint8_t*>("x"), 1), 1);
  }
  GlueClose(GlueWriterHandle());
  ASSERT_NE(GlueOpen((dir / "b").c_str()), InvalidFile);
  EXPECT_EQ(GlueEntryCount(), 15);
  EXPECT_NE(GlueFind("I14", FindInline), nullptr);
}

// One row of the copy table. Result is the expected return value of GlueCopyEntry; when it is 0
// the test stops early and the later fields are not looked at. StoredAsSource asks for stored
// bytes identical to the source's.
struct CopyCase {
  const char* Name;
  const char* Source;
  TransferFlags Flags;
  int Result;
  uint8_t Kind;
  uint8_t Xor;
  bool Injected;
  bool StoredAsSource;
};

class CopyEntry : public Writer, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyEntry, FollowsTheFlagRules) {
  const CopyCase& c = GetParam();
  std::string source = MakeSource();
  GlueResetErrors(1);
  ASSERT_NE(GlueOpen(source.c_str()), InvalidFile);
  // Taken by value because it is still compared after the reader has been closed.
  GlueEntry source_entry = *GlueFind(c.Source, FindData);
  ASSERT_NE(GlueCreate((dir / "out").c_str()), InvalidFile);
  Bytes record = Generate("random", 848, 40);
  // The record is armed only for rows that inject. Afterwards nothing may remain of it, even when
  // the copy fails, or it could leak into a later copy.
  if (c.Flags & TransferInject) SetInjection(record.data(), static_cast<int32_t>(record.size()), 1);
  EXPECT_EQ(GlueCopyEntry(c.Source, c.Flags), c.Result);
  EXPECT_EQ(InjectionRemaining, 0);
  if (c.Result == 0) {
    EXPECT_NE(GlueError, 0);
    // A failed copy must not use up a slot.
    EXPECT_EQ(GlueWriterEntryCount(), 0);
    return;
  }
  GlueClose(GlueReaderHandle());
  GlueClose(GlueWriterHandle());

  GlueEntry e{};
  Bytes out = Extracted(dir / "out", c.Source, &e);
  EXPECT_EQ(EntryKind(e), c.Kind);
  EXPECT_EQ(EntryXorByte(e), c.Xor);
  EXPECT_EQ(EntryDataSize(e), static_cast<int32_t>(data_.size()));
  // The marker position refers to the unpacked data, so it survives compression, expansion and
  // injection unchanged.
  EXPECT_EQ(EntryMarkerPosition(e), EntryMarkerPosition(source_entry));
  if (c.StoredAsSource) {
    EXPECT_EQ(Stored(dir / "out", e), Stored(source, source_entry));
  }
  ASSERT_EQ(out.size(), data_.size());
  if (!c.Injected) {
    EXPECT_EQ(out, data_);
    return;
  }
  // The record lies at the marker's place, the rest of the data is untouched.
  EXPECT_EQ(LoadU32(out.data() + MarkerAt), RecordTag);
  EXPECT_EQ(LoadI32(out.data() + MarkerAt + 4), 848);
  // The record lies packed in the output, so it is unpacked in place before its 848 bytes, which
  // follow the 8-byte header of tag and length, are compared.
  ASSERT_EQ(UnpackRecord(out.data() + MarkerAt), 1);
  EXPECT_EQ(Bytes(out.begin() + MarkerAt + 8, out.begin() + MarkerAt + 8 + 848), record);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + MarkerAt), Bytes(data_.begin(), data_.begin() + MarkerAt));
  // Injection overwrites rather than inserts, so the original data resumes at 5000 + 856 = 5856.
  EXPECT_EQ(Bytes(out.begin() + MarkerAt + 856, out.end()), Bytes(data_.begin() + MarkerAt + 856, data_.end()));
}

// Injection needs plain data: COMP with TransferInject alone fails, while adding TransferExpand
// makes it work. PLAINX with TransferInject alone keeps its XOR byte, yet its stored bytes differ
// from the source because the record is in them. The row names become test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyEntry,
    ::testing::Values(
        CopyCase{"PlainAsStored", "PLAINX", 0, 1, KindPlain, SourceXor, false, true},
        CopyCase{"PlainCompressed", "PLAINX", TransferCompress, 1, KindCompressed, 0, false, false},
        CopyCase{"CompressedAsStored", "COMP", 0, 1, KindCompressed, 0, false, true},
        CopyCase{"CompressedCompressRequestDropped", "COMP", TransferCompress, 1, KindCompressed, 0, false, true},
        CopyCase{"PlainDescrambledInjected", "PLAINX", TransferDescramble | TransferInject, 1, KindPlain, 0, true,
                 false},
        CopyCase{"PlainInjectedRescrambled", "PLAINX", TransferInject, 1, KindPlain, SourceXor, true, false},
        CopyCase{"PlainCompressedInjected", "PLAINX", TransferCompress | TransferInject, 1, KindCompressed, 0, true,
                 false},
        CopyCase{"CompressedInjectFails", "COMP", TransferInject, 0, 0, 0, false, false},
        CopyCase{"PlainDescrambled", "PLAINX", TransferDescramble, 1, KindPlain, 0, false, false},
        CopyCase{"PlainExpandRequestDropped", "PLAINX", TransferExpand, 1, KindPlain, SourceXor, false, true},
        CopyCase{"CompressedDescrambleKeepsKind", "COMP", TransferDescramble, 1, KindCompressed, 0, false, true},
        CopyCase{"CompressedExpanded", "COMP", TransferExpand, 1, KindPlain, 0, false, false},
        CopyCase{"CompressedExpandedInjected", "COMP", TransferExpand | TransferInject, 1, KindPlain, 0, true,
                 false},
        CopyCase{"ClearInjected", "PLAIN0", TransferInject, 1, KindPlain, 0, true, false}),
    [](const ::testing::TestParamInfo<CopyCase>& param) { return std::string(param.param.Name); });

// Out-of-range lengths are accepted and clamped, not refused: 20 becomes 16 and -3 becomes 0.
TEST_F(Writer, InlineEntriesClampTheirLength) {
  Bytes twenty = Generate("random", 20, 4);
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "D", 0), 1);
  EXPECT_EQ(GlueAddInline("LONG", twenty.data(), 20), 1);
  EXPECT_EQ(GlueAddInline("NEG", twenty.data(), -3), 1);
  GlueClose(GlueWriterHandle());
  EXPECT_EQ(Extracted(dir / "a", "LONG"), Bytes(twenty.begin(), twenty.begin() + 16));
  EXPECT_TRUE(Extracted(dir / "a", "NEG").empty());
}

TEST_F(Writer, CopyInlineFromTheReader) {
  ASSERT_NE(GlueCreate((dir / "src").c_str()), InvalidFile);
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "D", 0), 1);
  // The length 13 covers the text without its terminating zero.
  ASSERT_EQ(GlueAddInline("ICON", reinterpret_cast<const uint8_t*>("lumivert.icon"), 13), 1);
  GlueClose(GlueWriterHandle());
  ASSERT_NE(GlueOpen((dir / "src").c_str()), InvalidFile);
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  ASSERT_EQ(GlueCopyEntry("D", 0), 1);
  EXPECT_EQ(GlueCopyInline("ICON"), 1);
  EXPECT_EQ(GlueCopyInline("NOSUCH"), 0);
  EXPECT_NE(GlueError, 0);
  // Clears the error left by NOSUCH so that both closes run without a latched failure.
  GlueResetErrors(1);
  GlueClose(GlueReaderHandle());
  GlueClose(GlueWriterHandle());
  Bytes icon = Extracted(dir / "a", "ICON");
  EXPECT_EQ(std::string(icon.begin(), icon.end()), "lumivert.icon");
}

TEST_F(Writer, AliasSharesTheData) {
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "FIRST", 0), 1);
  EXPECT_EQ(GlueAddAlias("SETTING", "PREVIEW"), 0);
  // An alias to a name not yet in the archive is turned down without setting the latch, so the
  // build can go on.
  EXPECT_EQ(GlueError, 0);
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "PREVIEW", TransferCompress), 1);
  int64_t offset = GlueWriterOffset();
  // The target is found despite its lower case, and the unchanged offset below shows that no data
  // was written for the alias.
  EXPECT_EQ(GlueAddAlias("SETTING", "preview"), 1);
  EXPECT_EQ(GlueWriterOffset(), offset);
  const GlueEntry& preview = *GlueWriterSlot(1);
  // The alias lands in slot 2, so the refused attempt above used no slot.
  const GlueEntry& setting = *GlueWriterSlot(2);
  EXPECT_TRUE(EntryNameIs(setting, "SETTING"));
  EXPECT_EQ(EntryOffset(setting), EntryOffset(preview));
  EXPECT_EQ(EntryStoredSize(setting), EntryStoredSize(preview));
  EXPECT_EQ(EntryKind(setting), KindCompressed);
  EXPECT_EQ(GlueRename("FIRST", "PROJECTOR"), 1);
  EXPECT_EQ(GlueRename("NOSUCH", "X"), 0);
  GlueClose(GlueWriterHandle());
  EXPECT_EQ(Extracted(dir / "a", "SETTING"), data_);
  EXPECT_EQ(Extracted(dir / "a", "PROJECTOR"), data_);
  // Extracted closes its reader, so the archive is opened again for the comparison.
  ASSERT_NE(GlueOpen((dir / "a").c_str()), InvalidFile);
  EXPECT_EQ(GlueSameData("SETTING", "PREVIEW"), 1);
}

TEST_F(Writer, NoEntriesNoDirectory) {
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  GlueClose(GlueWriterHandle());
  // Without entries the close writes no directory, leaving a file of zero bytes on which the open
  // fails at reading the tail.
  EXPECT_TRUE(ReadAll(dir / "a").empty());
  EXPECT_EQ(GlueOpen((dir / "a").c_str()), InvalidFile);
  EXPECT_EQ(GlueOpenStage, OpenStage::TailRead);
}

TEST_F(Writer, CreatingAnotherOutputFinishesTheFirst) {
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  ASSERT_EQ(GlueAddFile((dir / "data").c_str(), "ONE", 0), 1);
  ASSERT_NE(GlueCreate((dir / "b").c_str()), InvalidFile);
  EXPECT_EQ(GlueWriterEntryCount(), 0);
  // The first archive is already complete here: 40000 data bytes and one directory entry.
  EXPECT_EQ(ReadAll(dir / "a").size(), data_.size() + GlueEntrySize);
  GlueClose(GlueWriterHandle());
  EXPECT_EQ(Extracted(dir / "a", "ONE"), data_);
}

TEST_F(Writer, MissingSourceFileUsesNoSlot) {
  ASSERT_NE(GlueCreate((dir / "a").c_str()), InvalidFile);
  EXPECT_EQ(GlueAddFile((dir / "missing").c_str(), "X", 0), 0);
  // The missing file is reported through the return value and the latch, but the table stays
  // empty.
  EXPECT_EQ(GlueWriterEntryCount(), 0);
  EXPECT_NE(GlueError, 0);
}

}  // namespace
