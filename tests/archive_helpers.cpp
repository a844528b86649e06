/*
 * Builds archives field by field, so that their fields may contradict each other, and renews
 * checksums after a test has changed a piece. MakeEntry and MakeInline fill single directory
 * entries, which WriteRawArchive puts behind a body. Rehash uses the shared glue reader, so it
 * calls ResetGlue first.
 */
#include "archive_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/glue/checksums.h"
#include "core/glue/glue.h"
#include "core/glue/scramble.h"

GlueEntry MakeEntry(const char* name, uint8_t kind, uint8_t xor_byte, uint32_t offset, int32_t stored,
                    int32_t data, int32_t marker) {
  GlueEntry e{};
  SetEntryName(e, name);
  e.Bytes[EntryKindField] = kind;
  e.Bytes[EntryXorField] = xor_byte;
  StoreU32(e.Bytes + EntryOffsetField, offset);
  StoreI32(e.Bytes + EntryStoredSizeField, stored);
  StoreI32(e.Bytes + EntryDataSizeField, data);
  StoreI32(e.Bytes + EntryMarkerField, marker);
  e.Bytes[EntrySizeField] = GlueEntrySize;
  StoreU32(e.Bytes + EntryMagicField, GlueMagic);
  return e;
}

GlueEntry MakeInline(const char* name, const Bytes& bytes, uint8_t length_byte) {
  GlueEntry e = MakeEntry(name, KindInline, 0, 0, 0, 0);
  // Independent of the real number of bytes, so the two may disagree; the copy below stops at 16
  // bytes.
  e.Bytes[EntryCountField] = length_byte;
  if (!bytes.empty()) std::memcpy(e.Bytes + EntryInlineField, bytes.data(), std::min<size_t>(bytes.size(), 16));
  return e;
}

void WriteRawArchive(const std::string& path, const Bytes& body, std::vector<GlueEntry> entries,
                     int count) {
  // entries must not be empty. A negative count means the true number; others are cut to one byte,
  // so 300 becomes 44.
  entries[0].Bytes[EntryCountField] =
      static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(entries.size()));
  Bytes directory;
  // Last entry first: three entries land as 2, 1, 0, so the one with the count ends the file.
  for (size_t k = entries.size(); k-- > 0;) {
    directory.insert(directory.end(), entries[k].Bytes, entries[k].Bytes + GlueEntrySize);
  }
  Pc1SetKey(DirectoryKey);
  Pc1Transform(directory.data(), directory.size(), 1);
  Bytes file = body;
  file.insert(file.end(), directory.begin(), directory.end());
  WriteAll(path, file);
}

void ResetGlue() {
  GlueResetErrors(0);
  GlueClose(GlueReaderHandle());
  GlueClose(GlueWriterHandle());
  GlueSetExtractTarget(nullptr);
  GlueResetErrors(1);
}

void Rehash(const std::string& path) {
  ResetGlue();
  ASSERT_NE(GlueOpen(path.c_str()), InvalidFile) << path;
  int count = GlueEntryCount();
  // A copy, because its offset is still needed after the reader is closed.
  const GlueEntry sums = *GlueEntryAt(count - 1);
  ASSERT_TRUE(EntryNameIs(sums, ChecksumsEntryName));
  Bytes hashes;
  // The checksums entry comes last and is left out: 4 entries give hashes for 0 to 2, in that
  // order.
  for (int i = 0; i + 1 < count; ++i) {
    const GlueEntry& e = *GlueEntryAt(i);
    PieceChecksum sum;
    if (EntryIsInline(e)) {
      sum = ChecksumOf(EntryInlineData(e), EntryCount(e));
    } else {
      ASSERT_TRUE(ChecksumOfFile(GlueReaderHandle(), EntryOffset(e), EntryStoredSize(e), &sum));
    }
    hashes.insert(hashes.end(), sum.Bytes, sum.Bytes + ChecksumSize);
  }
  GlueClose(GlueReaderHandle());
  Bytes file = ReadAll(path);
  std::copy(hashes.begin(), hashes.end(), file.begin() + EntryOffset(sums) + ChecksumsHashField);
  WriteAll(path, file);
}
