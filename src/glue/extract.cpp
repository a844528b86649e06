// Extraction: entry data out of the open reader, to files or memory.
#include "glue/glue.h"
#include "glue/inject.h"
#include "glue/internal.h"
#include "lzhuf/stream.h"

namespace {

FileHandle Target = InvalidFile;
bool TargetOwned;

void ForgetTarget() {
  if (Target != InvalidFile && TargetOwned) FileClose(Target);
  Target = InvalidFile;
  TargetOwned = false;
}

}  // namespace

int GlueSetExtractTarget(const char* path) {
  if (path == nullptr) {
    ForgetTarget();
    return 1;
  }
  if (GlueError) return 1;
  ForgetTarget();
  Target = FileCreate(path, FileModeData);
  if (Target == InvalidFile) {
    GlueError = GlueErrorMask;
    return 0;
  }
  TargetOwned = true;
  return 1;
}

void GlueSetExtractHandle(FileHandle handle) {
  ForgetTarget();
  Target = handle;
  TargetOwned = false;
}

int GlueExtract(const char* name, const char* path) {
  GlueInit();
  if (GlueError) return 0;
  int result = 0;
  FileHandle reader = GlueReaderHandle();
  const GlueEntry* found = reader != InvalidFile ? GlueFind(name, FindData | FindInline) : nullptr;
  if (found != nullptr) {
    GlueEntry entry = *found;
    FileHandle destination = Target;
    bool created = false;
    if (destination == InvalidFile && path != nullptr) {
      destination = FileCreate(path, FileModeData);
      created = destination != InvalidFile;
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
        result = GlueTransfer(reader, ToFile(destination), &length, flags);
        // The directory and the stream must agree on the data's size.
        if (result && length != EntryDataSize(entry)) result = 0;
      }
      if (created && !FileClose(destination)) result = 0;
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
