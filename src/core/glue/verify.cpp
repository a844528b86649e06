#include "core/glue/verify.h"

#include <cstdio>
#include <cstring>

#include "core/glue/checksums.h"
#include "core/glue/glue.h"
#include "core/lzhuf/block.h"
#include "core/lzhuf/stream.h"

namespace {

void Say(char reason[GlueReasonSize], const GlueEntry& entry, const char* what) {
  char name[GlueNameSize + 1];
  GluePrintableName(entry, name);
  std::snprintf(reason, GlueReasonSize, "entry %s: %s", name, what);
}

// Walks the blocks of a stored stream: a 10-byte prefix block, then data
// blocks of 10240 bytes up to one shorter last block, every header and
// checksum valid, ending exactly at the stored size.
bool StreamFramingHolds(FileHandle file, uint32_t offset, int32_t stored_size, const char** why) {
  static uint8_t block[StreamBlockSize];
  int64_t at = offset;
  int64_t end = static_cast<int64_t>(offset) + stored_size;
  bool first = true;
  for (;;) {
    if (end - at < BlockHeaderSize) {
      *why = "compressed data ends inside a block";
      return false;
    }
    if (FileSeek(file, at, SeekStart) < 0 || FileRead(file, block, BlockHeaderSize) != BlockHeaderSize) {
      *why = "compressed data cannot be read";
      return false;
    }
    int length = BlockLengthOf(block);
    if (!BlockHeaderHolds(block, first)) {
      *why = "damaged block header in compressed data";
      return false;
    }
    if (length > end - at) {
      *why = "compressed data runs past its stored size";
      return false;
    }
    int payload = length - BlockHeaderSize;
    if (FileRead(file, block + BlockHeaderSize, static_cast<size_t>(payload)) != payload) {
      *why = "compressed data cannot be read";
      return false;
    }
    if (!BlockChecksumHolds(block)) {
      *why = "block checksum mismatch in compressed data";
      return false;
    }
    at += length;
    if (BlockEndsStream(block, first)) break;
    first = false;
  }
  if (at != end) {
    *why = "compressed data is shorter than its stored size";
    return false;
  }
  return true;
}

}  // namespace

void GluePrintableName(const GlueEntry& entry, char out[GlueNameSize + 1]) {
  EntryNameText(entry, out);
  for (int i = 0; out[i] != '\0'; ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 || c >= 0x7F) out[i] = '?';
  }
}

int GlueNameIsSafe(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strcmp(name, ".") == 0) return 0;
  if (std::strstr(name, "..") != nullptr) return 0;
  for (const char* p = name; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return 0;
  }
  return 1;
}

int GlueVerifyDirectory(char reason[GlueReasonSize]) {
  int count = GlueEntryCount();
  if (count < 1) {
    std::snprintf(reason, GlueReasonSize, "damaged directory: it counts no entries");
    return 0;
  }
  if (count > GlueProbedEntries()) {
    std::snprintf(reason, GlueReasonSize,
                  "damaged directory: it counts %d entries but holds %d", count,
                  GlueProbedEntries());
    return 0;
  }
  if (EntryIsInline(*GlueEntryAt(0))) {
    std::snprintf(reason, GlueReasonSize, "damaged directory: its first entry holds no data");
    return 0;
  }
  return 1;
}

int GlueVerifyEntry(int index, char reason[GlueReasonSize], const StreamProgress& progress) {
  const GlueEntry* found = GlueEntryAt(index);
  if (found == nullptr || index >= GlueEntryCount()) {
    std::snprintf(reason, GlueReasonSize, "no entry %d", index);
    return 0;
  }
  GlueEntry entry = *found;
  char name[GlueNameSize + 1];
  EntryNameText(entry, name);
  // 15 characters at most: the field keeps its terminating zero.
  if (entry.Bytes[EntryNameField + GlueNameSize - 1] != 0) {
    Say(reason, entry, "its name has no terminating zero");
    return 0;
  }
  if (!GlueNameIsSafe(name)) {
    Say(reason, entry, "its name is not a plain file name");
    return 0;
  }
  uint8_t kind = EntryKind(entry);
  if (kind == KindInline) {
    auto length = static_cast<int8_t>(EntryCount(entry));
    if (length < 0 || length > GlueInlineMax) {
      Say(reason, entry, "inline length outside 0..16");
      return 0;
    }
    return 1;
  }
  if (kind != KindPlain && kind != KindCompressed) {
    Say(reason, entry, "unknown kind");
    return 0;
  }
  if (EntryMagic(entry) != GlueMagic || entry.Bytes[EntrySizeField] != GlueEntrySize) {
    Say(reason, entry, "damaged directory entry");
    return 0;
  }
  int32_t stored = EntryStoredSize(entry);
  int32_t data = EntryDataSize(entry);
  if (stored < 0 || data < 0) {
    Say(reason, entry, "negative size");
    return 0;
  }
  if (static_cast<int64_t>(EntryOffset(entry)) + stored > GlueDirectoryOffset()) {
    Say(reason, entry, "data lies outside the file");
    return 0;
  }
  int32_t marker = EntryMarkerPosition(entry);
  if (marker != -1 && (marker <= 0 || marker >= data)) {
    Say(reason, entry, "marker position outside the data");
    return 0;
  }
  if (kind == KindPlain) {
    if (stored != data) {
      Say(reason, entry, "stored size differs from data size");
      return 0;
    }
    return 1;
  }

  FileHandle file = GlueReaderHandle();
  const char* why = nullptr;
  if (!StreamFramingHolds(file, EntryOffset(entry), stored, &why)) {
    Say(reason, entry, why);
    return 0;
  }
  FileHandle sink = FileOpenDiscard();
  if (sink == InvalidFile) {
    Say(reason, entry, "cannot open the null device to expand into");
    return 0;
  }
  bool expanded = FileSeek(file, EntryOffset(entry), SeekStart) >= 0 && ExpandStream(file, sink, StreamHooks{progress});
  FileClose(sink);
  if (!expanded) {
    Say(reason, entry, "compressed data does not expand");
    return 0;
  }
  if (StreamBytesWritten != data) {
    char what[96];
    std::snprintf(what, sizeof what, "expands to %d bytes, the directory says %d",
                  static_cast<int>(StreamBytesWritten), static_cast<int>(data));
    Say(reason, entry, what);
    return 0;
  }
  return 1;
}

int GlueArchiveHasChecksums() {
  for (int i = 0; i < GlueEntryCount(); ++i) {
    if (EntryNameIs(*GlueEntryAt(i), ChecksumsEntryName)) return 1;
  }
  return 0;
}

int GlueVerifyChecksums(char reason[GlueReasonSize]) {
  int count = GlueEntryCount();
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (EntryNameIs(*GlueEntryAt(i), ChecksumsEntryName)) {
      at = i;
      break;
    }
  }
  if (at < 0) return 1;
  const GlueEntry entry = *GlueEntryAt(at);
  // The last entry, plain and clear, holding one hash for every other entry.
  int covered = count - 1;
  uint8_t data[ChecksumsDataSize(GlueDirectorySlots)];
  if (at != covered || EntryKind(entry) != KindPlain || EntryXorByte(entry) != 0 ||
      EntryStoredSize(entry) != ChecksumsDataSize(covered)) {
    Say(reason, entry, "it does not cover the other entries");
    return 0;
  }
  FileHandle file = GlueReaderHandle();
  if (FileSeek(file, EntryOffset(entry), SeekStart) < 0 ||
      FileRead(file, data, static_cast<size_t>(EntryStoredSize(entry))) != EntryStoredSize(entry)) {
    Say(reason, entry, "it cannot be read");
    return 0;
  }
  if (std::memcmp(data + ChecksumsTagField, ChecksumsTag, sizeof ChecksumsTag - 1) != 0 ||
      LoadU32(data + ChecksumsCountField) != static_cast<uint32_t>(covered)) {
    Say(reason, entry, "it does not cover the other entries");
    return 0;
  }
  for (int i = 0; i < covered; ++i) {
    const GlueEntry& e = *GlueEntryAt(i);
    PieceChecksum found;
    if (EntryIsInline(e)) {
      auto length = static_cast<int8_t>(EntryCount(e));
      found = ChecksumOf(EntryInlineData(e), static_cast<size_t>(length < 0 || length > GlueInlineMax ? 0 : length));
    } else if (!ChecksumOfFile(file, EntryOffset(e), EntryStoredSize(e), &found)) {
      Say(reason, e, "its data cannot be read");
      return 0;
    }
    if (std::memcmp(found.Bytes, data + ChecksumsHashField + ChecksumSize * i, ChecksumSize) != 0) {
      Say(reason, e, "its data differs from its checksum (damaged)");
      return 0;
    }
  }
  return 1;
}

int GlueVerifyArchive(char reason[GlueReasonSize], const StreamProgress& progress) {
  if (!GlueVerifyDirectory(reason)) return 0;
  for (int i = 0; i < GlueEntryCount(); ++i) {
    if (!GlueVerifyEntry(i, reason, progress)) return 0;
  }
  return GlueVerifyChecksums(reason);
}
