// Extraction: entry data out of the open reader, to files or memory.
#include <cstring>

#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/glue/internal.h"
#include "core/glue/scramble.h"
#include "core/lzhuf/stream.h"
#include "os/new_file.h"

namespace {

FileHandle Target = InvalidFile;
// A target made from a path is a new file that takes the path's name when
// it is closed; a target handle given by the caller stays the caller's.
NewFile OwnTarget;
bool TargetOwned;
bool TargetFailed;  // an extraction into the owned target failed

// Closes the target; an owned one takes its name unless an extraction into
// it failed. 0 when it could not.
int ForgetTarget() {
  int result = 1;
  if (Target != InvalidFile && TargetOwned) {
    result = !TargetFailed && CommitNewFile(&OwnTarget, FlushWhenReplacing);
    DiscardNewFile(&OwnTarget);
  }
  Target = InvalidFile;
  TargetOwned = false;
  TargetFailed = false;
  return result;
}

}  // namespace

int GlueSetExtractTarget(const char* path) {
  if (path == nullptr) return ForgetTarget();
  if (GlueError) return 1;
  ForgetTarget();
  if (!CreateNewFile(&OwnTarget, path, FileModeData)) {
    GlueLatchFailure(path, FileErrorText());
    return 0;
  }
  Target = OwnTarget.Handle;
  TargetOwned = true;
  return 1;
}

void GlueSetExtractHandle(FileHandle handle) {
  ForgetTarget();
  Target = handle;
  TargetOwned = false;
}

int GlueExtract(const char* name, const char* path, const StreamProgress& progress) {
  GlueInit();
  if (GlueError) return 0;
  int result = 0;
  FileHandle reader = GlueReaderHandle();
  const GlueEntry* found = reader != InvalidFile ? GlueFind(name, FindData | FindInline) : nullptr;
  if (found != nullptr) {
    GlueEntry entry = *found;
    FileHandle destination = Target;
    // A path gets a new file that takes its name only when the data is whole.
    NewFile created;
    if (destination == InvalidFile && path != nullptr && CreateNewFile(&created, path, FileModeData)) {
      destination = created.Handle;
    }
    if (destination != InvalidFile) {
      if (EntryIsInline(entry)) {
        uint8_t bytes[GlueInlineMax];
        int length = 0;
        GlueReadInline(name, bytes, &length);
        result = FileWrite(destination, bytes, static_cast<size_t>(length)) == length;
      } else if (GlueStoredBytesInside(entry) && FileSeek(reader, EntryOffset(entry), SeekStart) >= 0) {
        int32_t length = EntryStoredSize(entry);
        bool compressed = EntryKind(entry) != KindPlain;
        TransferFlags flags = compressed ? TransferExpand : EntryXorByte(entry);
        result = GlueTransfer(reader, ToFile(destination), &length, flags, progress);
        // The directory and the stream must agree on the data's size.
        if (result && length != EntryDataSize(entry)) result = 0;
      }
      if (destination == created.Handle) {
        if (result && !CommitNewFile(&created, FlushWhenReplacing)) result = 0;
        DiscardNewFile(&created);
      } else if (!result && TargetOwned) {
        TargetFailed = true;
      }
    }
  }
  InjectionRemaining = 0;
  if (!result) GlueLatchFailure();
  return result;
}

int GlueReadToMemory(const char* name, uint8_t* buffer, int32_t capacity) {
  GlueInit();
  if (GlueError) return 0;
  int result = 0;
  FileHandle reader = GlueReaderHandle();
  const GlueEntry* entry = reader != InvalidFile ? GlueFind(name, FindData) : nullptr;
  if (entry != nullptr && EntryKind(*entry) == KindPlain && GlueStoredBytesInside(*entry) &&
      FileSeek(reader, EntryOffset(*entry), SeekStart) >= 0) {
    int32_t length = EntryStoredSize(*entry);
    if (length > capacity) length = capacity;
    result = GlueTransfer(reader, ToMemory(buffer), &length,
                          EntryXorByte(*entry) | TransferToMemory);
  }
  InjectionRemaining = 0;
  if (!result) GlueLatchFailure();
  return result;
}

namespace {

// Where GlueReadEntryData's bytes go while an entry is expanded.
struct Capture {
  uint8_t* Buffer = nullptr;
  int64_t From = 0;
  int64_t Size = 0;
  int64_t At = 0;  // data position of the next block
} Captured;

int CaptureBlock(uint8_t* block, int32_t length) {
  int64_t begin = Captured.At > Captured.From ? Captured.At : Captured.From;
  int64_t end = Captured.At + length < Captured.From + Captured.Size ? Captured.At + length : Captured.From + Captured.Size;
  if (begin < end) {
    std::memcpy(Captured.Buffer + (begin - Captured.From), block + (begin - Captured.At), static_cast<size_t>(end - begin));
  }
  Captured.At += length;
  return 1;
}

}  // namespace

int GlueReadEntryData(const char* name, int32_t from, uint8_t* buffer, int32_t size) {
  GlueInit();
  FileHandle reader = GlueReaderHandle();
  const GlueEntry* found = reader != InvalidFile ? GlueFind(name, FindData) : nullptr;
  if (found == nullptr || from < 0 || size < 0) return 0;
  GlueEntry entry = *found;
  int64_t end = static_cast<int64_t>(from) + size;
  if (end > EntryDataSize(entry) || !GlueStoredBytesInside(entry)) return 0;
  if (EntryKind(entry) == KindPlain) {
    if (end > EntryStoredSize(entry) || FileSeek(reader, static_cast<int64_t>(EntryOffset(entry)) + from, SeekStart) < 0 ||
        FileRead(reader, buffer, static_cast<size_t>(size)) != size) {
      return 0;
    }
    GlueUnsignBytes(reader, static_cast<int64_t>(EntryOffset(entry)) + from, buffer, size);
    XorBytes(buffer, static_cast<size_t>(size), EntryXorByte(entry));
    return 1;
  }
  // Expanded as far as the bytes wanted and no further, into nothing but
  // those bytes.
  FileHandle sink = FileOpenDiscard();
  if (sink == InvalidFile || FileSeek(reader, EntryOffset(entry), SeekStart) < 0) {
    FileClose(sink);
    return 0;
  }
  Captured = Capture{buffer, from, size, 0};
  StreamHooks hooks;
  hooks.Data = CaptureBlock;
  int result = ExpandStreamPart(reader, sink, static_cast<uint32_t>(end), hooks);
  FileClose(sink);
  // The last symbol may reach past the limit; what matters is that the
  // bytes wanted were all made.
  return result && StreamBytesWritten >= end;
}
