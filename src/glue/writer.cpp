// The writing side of the archive: the output file, its directory under
// construction, and the ways entries are added.
#include <cstring>
#include <string>

#include "glue/glue.h"
#include "glue/inject.h"
#include "glue/internal.h"
#include "glue/scramble.h"

namespace {

FileHandle WriterFile = InvalidFile;
std::string WriterPath;  // for messages
// The entry added k-th lives in slot k and is written as the k-th entry
// counted from the end of the file.
GlueEntry Slots[GlueDirectorySlots];
int SlotCount;
// Bytes written to the output since it was created: the file is only ever
// appended to, so this is the next entry's file offset.
int64_t RunningOffset;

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
  // A directory that did not reach the disk makes the archive unreadable: the
  // latch records it, so the build reports it instead of announcing success.
  if (!FileClose(WriterFile)) ok = false;
  WriterFile = InvalidFile;
  if (!ok) {
    std::string reason = std::string("its directory could not be written (") + FileErrorText() + ")";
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
  if (GlueError) return false;
  WriterPath = path;
  return true;
}

}  // namespace

FileHandle GlueCreate(const char* path) {
  if (!StartWriter(path)) return InvalidFile;
  WriterFile = FileCreate(path, FileModeProgram);
  if (WriterFile == InvalidFile) GlueLatchFailure(path, "cannot be created");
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
        result = GlueTransfer(file, ToFile(WriterFile), &length, flags);
        RunningOffset += length;
        if (result) {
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
      result = GlueTransfer(reader, ToFile(WriterFile), &length, f);
      RunningOffset += length;
      if (result) {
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
FileHandle GlueAppendTo(const char* path) {
  if (!StartWriter(path)) return InvalidFile;
  WriterFile = FileOpenUpdate(path);
  if (WriterFile != InvalidFile) {
    int64_t end = FileSeek(WriterFile, 0, SeekEnd);
    if (end < 0) {
      FileClose(WriterFile);
      WriterFile = InvalidFile;
    } else {
      RunningOffset = end;
    }
  }
  if (WriterFile == InvalidFile) GlueLatchFailure(path, "cannot be opened to append to");
  return WriterFile;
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
