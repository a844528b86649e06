// The writing side of the archive: the output file, its directory under
// construction, and the ways entries are added.
#include <cstring>
#include <string>

#include "core/glue/checksums.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/glue/internal.h"
#include "core/glue/scramble.h"
#include "os/new_file.h"

namespace {

FileHandle WriterFile = InvalidFile;
std::string WriterPath;  // for messages
// GlueCreate's own new file, which takes its name when the archive is
// closed whole; an archive started on the caller's file (GlueCreateOn) is
// left to the caller.
NewFile OwnFile;
bool WriterOwnsFile;
// The entry added k-th lives in slot k and is written as the k-th entry
// counted from the end of the file.
GlueEntry Slots[GlueDirectorySlots];
// The hash of each slot's stored bytes (inline entries: of their bytes), for
// the CHECKSUMS entry. Every byte written to the output passes the running
// hash (FileObserveWrites); each data entry starts it afresh.
PieceChecksum SlotChecksums[GlueDirectorySlots];
int SlotCount;
// Bytes written to the output since it was created: the file is only ever
// appended to, so this is the next entry's file offset.
int64_t RunningOffset;
// What the transfers into this archive report their progress to.
StreamProgress WriterProgress;

constexpr int64_t MaxOffset = 0xFFFFFFFFLL;  // Offset is unsigned 32-bit

void SetCountInFirstEntry() { Slots[0].Bytes[EntryCountField] = static_cast<uint8_t>(SlotCount); }

GlueEntry* WriterEntryNamed(const char* name) {
  for (int i = 0; i < SlotCount; ++i) {
    if (EntryNameIs(Slots[i], name)) return &Slots[i];
  }
  return nullptr;
}

// A failed transfer is told by the file that was at fault: the output when
// writing failed (with the system's reason: a full disk, a size limit), else
// the input.
void LatchTransferFailure(const char* input, const char* why) {
  if (LastTransferFault == TransferFault::WriteShort) {
    std::string reason = std::string("it could not be written (") + FileErrorText() + ")";
    GlueLatchFailure(WriterPath.c_str(), reason.c_str());
  } else {
    GlueLatchFailure(input, why);
  }
}

}  // namespace

void GlueWriterInit() { WriterFile = InvalidFile; }

void GlueCloseWriter(FileHandle handle) {
  if (handle == InvalidFile || handle != WriterFile) return;
  bool ok = true;
  if (SlotCount != 0) {
    // The entry added last first, the entry added first last: one stream.
    uint8_t directory[GlueDirectorySlots * GlueEntrySize];
    size_t bytes = static_cast<size_t>(SlotCount) * GlueEntrySize;
    for (int k = SlotCount - 1, at = 0; k >= 0; --k, at += GlueEntrySize) {
      std::memcpy(directory + at, Slots[k].Bytes, GlueEntrySize);
    }
    Pc1SetKey(DirectoryKey);
    Pc1Transform(directory, bytes, 1);
    ok = FileWrite(WriterFile, directory, bytes) == static_cast<int64_t>(bytes);
  }
  FileObserveWrites(InvalidFile, nullptr);
  WriterFile = InvalidFile;
  WriterProgress = StreamProgress{};
  if (!ok) {
    std::string reason = std::string("its directory could not be written (") + FileErrorText() + ")";
    GlueLatchFailure(WriterPath.c_str(), reason.c_str());
  }
  if (!WriterOwnsFile) return;
  WriterOwnsFile = false;
  // A failed archive never takes the name; a whole one replaces what was
  // there in one rename. A write error that shows only now is a failure too.
  if (GlueError || !ok) {
    DiscardNewFile(&OwnFile);
    return;
  }
  if (!FinishNewFile(&OwnFile, FlushWhenReplacing)) {
    std::string reason = std::string("it could not be written (") + FileErrorText() + ")";
    DiscardNewFile(&OwnFile);
    GlueLatchFailure(WriterPath.c_str(), reason.c_str());
  } else if (!RenameNewFile(&OwnFile)) {
    std::string reason = std::string("it could not take its name (") + FileErrorText() + ")";
    DiscardNewFile(&OwnFile);
    GlueLatchFailure(WriterPath.c_str(), reason.c_str());
  }
}

namespace {

// Closes an archive still being written and starts over for `path`; false
// when an earlier failure is latched and nothing may be written.
bool StartWriter(const char* path) {
  GlueInit();
  if (WriterFile != InvalidFile) GlueClose(WriterFile);
  SlotCount = 0;
  RunningOffset = 0;
  WriterProgress = StreamProgress{};
  if (GlueError) return false;
  WriterPath = path;
  return true;
}

void ObserveOutput() { FileObserveWrites(WriterFile, ChecksumAdd); }

}  // namespace

FileHandle GlueCreate(const char* path, const StreamProgress& progress) {
  if (!StartWriter(path)) return InvalidFile;
  if (!CreateNewFile(&OwnFile, path, FileModeProgram)) {
    GlueLatchFailure(path, "cannot be created");
    return InvalidFile;
  }
  WriterFile = OwnFile.Handle;
  WriterOwnsFile = true;
  WriterProgress = progress;
  ObserveOutput();
  return WriterFile;
}

FileHandle GlueCreateOn(FileHandle file, const char* name, const StreamProgress& progress) {
  if (!StartWriter(name)) return InvalidFile;
  int64_t end = FileSeek(file, 0, SeekEnd);
  if (end < 0) {
    GlueLatchFailure(name, "cannot be written to");
    return InvalidFile;
  }
  WriterFile = file;
  WriterOwnsFile = false;
  RunningOffset = end;
  WriterProgress = progress;
  ObserveOutput();
  return WriterFile;
}

int GlueFreeSlot() { return SlotCount < GlueMaxEntries ? SlotCount : -1; }

void GlueFillEntry(const char* name, TransferFlags flags, int32_t stored_size, int32_t data_size,
                   uint32_t offset, int32_t marker_position) {
  int slot = GlueFreeSlot();
  if (slot < 0) return;
  GlueEntry& e = Slots[slot];
  SetEntryName(e, name);
  StoreU32(e.Bytes + EntryMagicField, GlueMagic);
  e.Bytes[EntryKindField] = (flags & TransferCompress) ? KindCompressed : KindPlain;
  e.Bytes[EntryXorField] = static_cast<uint8_t>(flags & TransferXorMask);
  StoreU32(e.Bytes + EntryOffsetField, offset);
  bool marker_inside = marker_position != 0 && marker_position < data_size;
  StoreI32(e.Bytes + EntryMarkerField, marker_inside ? marker_position : -1);
  StoreI32(e.Bytes + EntryStoredSizeField, stored_size);
  StoreI32(e.Bytes + EntryDataSizeField, data_size);
  e.Bytes[EntrySizeField] = GlueEntrySize;
  ++SlotCount;
  SetCountInFirstEntry();
}

int GlueAddFile(const char* path, const char* name, TransferFlags flags) {
  int result = 0;
  const char* why = "it cannot be added";
  LastTransferFault = TransferFault::None;
  GlueInit();
  if (GlueError) return 0;
  if (WriterFile != InvalidFile && GlueFreeSlot() >= 0 && RunningOffset <= MaxOffset) {
    FileHandle file = FileOpenRead(path);
    why = "it cannot be opened";
    if (file != InvalidFile) {
      why = "it is 2 GB or more";
      auto offset = static_cast<uint32_t>(RunningOffset);
      int64_t size = FileSize(file);
      if (size >= 0 && size <= INT32_MAX) {
        auto length = static_cast<int32_t>(size);
        BytesSeen = 0;
        if (flags & TransferCompress) flags &= TransferXorClear;
        ChecksumStart();
        result = GlueTransfer(file, ToFile(WriterFile), &length, flags, WriterProgress);
        RunningOffset += length;
        if (result) {
          SlotChecksums[SlotCount] = ChecksumEnd();
          GlueFillEntry(name, flags, length, static_cast<int32_t>(size), offset, BytesSeen);
        }
        why = TransferFaultText(LastTransferFault);
      }
      FileClose(file);
    }
  }
  InjectionRemaining = 0;
  if (!result) LatchTransferFailure(path, why);
  return result;
}

int GlueCopyEntry(const char* name, TransferFlags flags) {
  int result = 0;
  const char* why = "it is not in the program's archive";
  LastTransferFault = TransferFault::None;
  GlueInit();
  if (GlueError) return 0;
  const GlueEntry* source = GlueFind(name, FindData);
  FileHandle reader = GlueReaderHandle();
  if (reader != InvalidFile && WriterFile != InvalidFile && GlueFreeSlot() >= 0 &&
      source != nullptr && RunningOffset <= MaxOffset) {
    // Copy what the transfer needs: the entry lives in the reader's buffer.
    GlueEntry s = *source;
    auto offset = static_cast<uint32_t>(RunningOffset);
    bool compressed = EntryKind(s) != KindPlain;
    TransferFlags x = EntryXorByte(s);

    // Requests that cannot apply are dropped. A compressed source is never
    // XOR-scrambled, so descrambling it would only damage the stream.
    if (!compressed) {
      flags &= ~TransferExpand;
    } else {
      flags &= ~TransferCompress;
      if (!(flags & TransferExpand)) flags &= ~TransferDescramble;
    }

    TransferFlags f = flags;
    if (!(f & (TransferCompress | TransferExpand))) {
      if (x != 0) {
        f &= TransferXorClear;
        if (f & TransferDescramble) {
          f |= x;
        } else if (f & TransferInject) {
          f |= x | TransferRescramble;
        }
      }
    } else {
      f &= ~TransferDescramble;
      if (f & TransferCompress) f = (f & TransferXorClear) | x;
    }

    why = "its data lies outside the program's archive";
    if (GlueStoredBytesInside(s) && FileSeek(reader, EntryOffset(s), SeekStart) >= 0) {
      int32_t length = EntryStoredSize(s);
      ChecksumStart();
      result = GlueTransfer(reader, ToFile(WriterFile), &length, f, WriterProgress);
      RunningOffset += length;
      if (result) {
        SlotChecksums[SlotCount] = ChecksumEnd();
        TransferFlags e;
        if (f & (TransferDescramble | TransferCompress)) {
          e = f & TransferXorClear;
        } else if (f & TransferExpand) {
          e = f;
        } else {
          e = (f & TransferXorClear) | x | (compressed ? TransferCompress : 0);
        }
        GlueFillEntry(name, e, length, EntryDataSize(s), offset, EntryMarkerPosition(s));
      }
      why = TransferFaultText(LastTransferFault);
    }
  }
  InjectionRemaining = 0;
  if (!result) {
    std::string what = std::string("entry ") + name + " of the program's archive";
    LatchTransferFailure(what.c_str(), why);
  }
  return result;
}

int GlueAddInline(const char* name, const uint8_t* bytes, int length) {
  GlueInit();
  int slot = GlueFreeSlot();
  if (slot < 0) return 0;
  GlueFillEntry(name, 0, 0, 0, 0, 0);
  if (length < 0) length = 0;
  if (length > GlueInlineMax) length = GlueInlineMax;
  GlueEntry& e = Slots[slot];
  e.Bytes[EntryCountField] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(e.Bytes + EntryInlineField, bytes, static_cast<size_t>(length));
  e.Bytes[EntryKindField] = KindInline;
  SlotChecksums[slot] = ChecksumOf(e.Bytes + EntryInlineField, static_cast<size_t>(length));
  // In slot 0 this overwrites the count with the length: the entry added
  // first must be a data entry.
  return 1;
}

int GlueCopyInline(const char* name) {
  if (GlueError) return 0;
  uint8_t buffer[GlueInlineMax];
  int length = 0;
  int result = GlueReadInline(name, buffer, &length);
  if (result) result = GlueAddInline(name, buffer, length);
  if (!result) GlueLatchFailure(name, "the inline entry is not in the program's archive");
  return result;
}

int GlueAddAlias(const char* new_name, const char* existing_name) {
  GlueInit();
  if (GlueError) return 0;
  GlueEntry* existing = WriterEntryNamed(existing_name);
  if (existing == nullptr) return 0;
  int slot = GlueFreeSlot();
  if (slot < 0) return 0;
  Slots[slot] = *existing;
  SlotChecksums[slot] = SlotChecksums[existing - Slots];
  SetEntryName(Slots[slot], new_name);
  ++SlotCount;
  SetCountInFirstEntry();
  return 1;
}

int GlueRename(const char* old_name, const char* new_name) {
  if (GlueError) return 0;
  GlueEntry* entry = WriterEntryNamed(old_name);
  if (entry == nullptr) return 0;
  SetEntryName(*entry, new_name);
  return 1;
}

FileHandle GlueWriterHandle() { return WriterFile; }

int GlueAddChecksums() {
  GlueInit();
  if (GlueError) return 0;
  int slot = GlueFreeSlot();
  if (WriterFile == InvalidFile || slot < 0 || RunningOffset > MaxOffset) {
    GlueLatchFailure(WriterPath.c_str(), "there is no room for its CHECKSUMS entry");
    return 0;
  }
  uint8_t data[ChecksumsDataSize(GlueDirectorySlots)];
  std::memcpy(data + ChecksumsTagField, ChecksumsTag, sizeof ChecksumsTag - 1);
  StoreU32(data + ChecksumsCountField, static_cast<uint32_t>(SlotCount));
  for (int i = 0; i < SlotCount; ++i) {
    std::memcpy(data + ChecksumsHashField + ChecksumSize * i, SlotChecksums[i].Bytes, ChecksumSize);
  }
  int32_t size = ChecksumsDataSize(SlotCount);
  auto offset = static_cast<uint32_t>(RunningOffset);
  ChecksumStart();
  int64_t written = FileWrite(WriterFile, data, static_cast<size_t>(size));
  if (written > 0) RunningOffset += written;
  if (written != size) {
    std::string reason = std::string("it could not be written (") + FileErrorText() + ")";
    GlueLatchFailure(WriterPath.c_str(), reason.c_str());
    return 0;
  }
  SlotChecksums[slot] = ChecksumEnd();
  GlueFillEntry(ChecksumsEntryName, 0, size, size, offset, 0);
  return 1;
}

int GlueSetMarkerPosition(const char* name, int32_t position) {
  GlueEntry* entry = WriterEntryNamed(name);
  if (entry == nullptr) return 0;
  StoreI32(entry->Bytes + EntryMarkerField, position);
  return 1;
}

int GlueWriterEntryCount() { return SlotCount; }
const GlueEntry* GlueWriterSlot(int slot) {
  return slot >= 0 && slot < GlueDirectorySlots ? &Slots[slot] : nullptr;
}
int64_t GlueWriterOffset() { return RunningOffset; }
