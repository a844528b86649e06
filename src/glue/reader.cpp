// The error latch and the reading side of the archive.
#include <cstdio>
#include <cstring>

#include "glue/glue.h"
#include "glue/internal.h"
#include "glue/scramble.h"

// GlueErrorMask starts at 0, so no failure is latched until GlueResetErrors has been called with a
// nonzero argument.
int GlueError;
int GlueErrorMask;
OpenStage GlueOpenStage;

namespace {

constexpr int DirectoryBytes = GlueDirectorySlots * GlueEntrySize;  // 640

bool Initialised;
FileHandle ReaderFile = InvalidFile;
// The directory read from a file lies at the end of this buffer, so its last
// entry (the entry added first) is always the buffer's last 40 bytes.
GlueEntry DirectoryEntries[GlueDirectorySlots];
uint8_t* const Directory = reinterpret_cast<uint8_t*>(DirectoryEntries);
// Taken from the low four bits of the first byte of the buffer's last entry, so 0 to 15. It can
// differ from Probed, the length that unscrambled; GlueVerifyDirectory compares the two.
int Count;
int Probed;
int64_t DirectoryStart;

// Counts backwards from the buffer's end: index 0 is slot 15, index 2 is slot 13. This works
// however many entries the file holds.
const GlueEntry* EntryFromEnd(int index) { return &DirectoryEntries[GlueDirectorySlots - 1 - index]; }

}  // namespace

char GlueFailureReason[300];

void GlueLatchFailure() { GlueError = 1 & GlueErrorMask; }

// Keeps the first reason only. The text has to be stored before the latch is set, because a set
// GlueError blocks it.
void GlueLatchFailure(const char* what, const char* reason) {
  if (GlueErrorMask && !GlueError && GlueFailureReason[0] == '\0') {
    std::snprintf(GlueFailureReason, sizeof GlueFailureReason, "%s: %s", what, reason);
  }
  GlueLatchFailure();
}

void GlueInit() {
  if (Initialised) return;
  Initialised = true;
  ReaderFile = InvalidFile;
  GlueWriterInit();
}

void GlueResetErrors(int enable) {
  GlueError = 0;
  GlueFailureReason[0] = '\0';
  GlueErrorMask = enable ? 0x7FFF : 0;
}

// There is one reader at a time: the previous one is closed first, even if the new file then fails
// to open. With an error already latched, the file isn't touched and the stage stays NotTried.
FileHandle GlueOpen(const char* path) {
  GlueInit();
  if (ReaderFile != InvalidFile) GlueClose(ReaderFile);
  GlueOpenStage = OpenStage::NotTried;
  if (GlueError) return InvalidFile;
  if (path == nullptr) path = OwnModulePath();

  FileHandle file = FileOpenRead(path);
  GlueOpenStage = OpenStage::NotOpened;
  if (file != InvalidFile) {
    int64_t size = FileSize(file);
    // Reads as many whole entries as the file can hold, up to the slot limit. A 100-byte file
    // gives n = 2 and an 80-byte tail; under 40 bytes n is 0 and the probe loop never runs.
    int64_t n = size > 0 ? size / GlueEntrySize : 0;
    if (n > GlueDirectorySlots) n = GlueDirectorySlots;
    auto tail = static_cast<size_t>(n * GlueEntrySize);
    std::memset(Directory, 0, DirectoryBytes);
    uint8_t* at = Directory + DirectoryBytes - tail;
    bool read_in_full = size >= 0 && FileSeek(file, -static_cast<int64_t>(tail), SeekEnd) >= 0 &&
                        FileRead(file, at, tail) == static_cast<int64_t>(tail);
    GlueOpenStage = OpenStage::TailNotRead;
    bool found = false;
    if (read_in_full) {
      GlueOpenStage = OpenStage::TailRead;
      // Probe: the scrambled stream starts at the directory's first byte, so
      // only the right length unscrambles to the magic at the very end.
      for (int k = 1; k <= n && !found; ++k) {
        uint8_t* start = Directory + DirectoryBytes - GlueEntrySize * k;
        auto bytes = static_cast<size_t>(GlueEntrySize * k);
        Pc1SetKey(DirectoryKey);
        Pc1Transform(start, bytes, 0);
        // With k = 3 the stream starts at buffer byte 520, and a match puts DirectoryStart 120
        // bytes before the end of the file.
        if (LoadU32(Directory + DirectoryBytes - 4) == GlueMagic) {
          found = true;
          Count = Directory[DirectoryBytes - GlueEntrySize] & 0x0F;
          Probed = k;
          DirectoryStart = size - GlueEntrySize * k;
        } else {
          // A wrong guess must be undone, since the next, longer range includes these bytes. The
          // key is set again because the transform above advanced the shared cipher state.
          Pc1SetKey(DirectoryKey);
          Pc1Transform(start, bytes, 1);
        }
      }
    }
    if (found) {
      ReaderFile = file;
    } else {
      FileClose(file);
      Count = 0;
      Probed = 0;
    }
  }
  if (ReaderFile == InvalidFile) {
    GlueLatchFailure(path, GlueOpenStage == OpenStage::NotOpened ? "cannot be opened" : "does not carry an archive");
  }
  return ReaderFile;
}

void GlueClose(FileHandle handle) {
  GlueInit();
  if (handle == InvalidFile) return;
  if (handle == ReaderFile) {
    FileClose(ReaderFile);
    // Directory and Count stay as they were, so GlueFind still answers from them, while
    // GlueEntryCount gives 0.
    ReaderFile = InvalidFile;
    return;
  }
  GlueCloseWriter(handle);
}

// The first entry with this name decides. If its kind isn't wanted the result is null, and a later
// entry with the same name isn't considered.
const GlueEntry* GlueFind(const char* name, int kinds) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < Count; ++i) {
    const GlueEntry* entry = EntryFromEnd(i);
    if (!EntryNameIs(*entry, name)) continue;
    bool is_inline = EntryIsInline(*entry);
    if ((kinds & FindData) && !is_inline) return entry;
    if ((kinds & FindInline) && is_inline) return entry;
    return nullptr;
  }
  return nullptr;
}

int32_t GlueStoredSize(const char* name) {
  const GlueEntry* entry = GlueFind(name, FindData);
  return entry ? EntryStoredSize(*entry) : -1;
}

int GlueReadInline(const char* name, uint8_t* buffer, int* length) {
  GlueInit();
  int found = 0;
  int n = 0;
  if (ReaderFile != InvalidFile) {
    const GlueEntry* entry = GlueFind(name, FindInline);
    if (entry != nullptr) {
      // The count is read as signed, so 0xFF becomes -1. An out-of-range count copies nothing, yet
      // the entry is still reported as found. The buffer needs room for GlueInlineMax bytes.
      n = static_cast<int8_t>(EntryCount(*entry));
      if (n < 0 || n > GlueInlineMax) n = 0;
      std::memcpy(buffer, EntryInlineData(*entry), static_cast<size_t>(n));
      found = 1;
    }
  }
  if (length != nullptr) *length = n;
  return found;
}

int GlueSameData(const char* name, const char* other) {
  const GlueEntry* a = GlueFind(name, FindData);
  const GlueEntry* b = GlueFind(other, FindData);
  // Compares where the data is stored, not the bytes, so equal contents stored twice give 0.
  return a != nullptr && b != nullptr && EntryOffset(*a) == EntryOffset(*b);
}

int GlueStoredBytesInside(const GlueEntry& entry) {
  int32_t stored = EntryStoredSize(entry);
  // The sum is made in 64 bits so that a large offset can't wrap round. Data may end exactly where
  // the directory starts: offset 1000 with 200 bytes passes when DirectoryStart is 1200.
  return ReaderFile != InvalidFile && stored >= 0 &&
         static_cast<int64_t>(EntryOffset(entry)) + stored <= DirectoryStart;
}

FileHandle GlueReaderHandle() { return ReaderFile; }
int GlueEntryCount() { return ReaderFile != InvalidFile ? Count : 0; }
int GlueProbedEntries() { return ReaderFile != InvalidFile ? Probed : 0; }
int64_t GlueDirectoryOffset() { return DirectoryStart; }

const GlueEntry* GlueEntryAt(int index) {
  // Bounded by the slots, not by Count, so an index past the count yields a slot that is no
  // counted entry. Callers compare with GlueEntryCount themselves.
  if (index < 0 || index >= GlueDirectorySlots) return nullptr;
  return EntryFromEnd(index);
}
