// The error latch and the reading side of the archive.
#include <cstdio>
#include <cstring>

#include "core/glue/glue.h"
#include "core/glue/internal.h"
#include "core/glue/scramble.h"
#include "os/bytes.h"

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
int Count;
int Probed;
int64_t DirectoryStart;

const GlueEntry* EntryFromEnd(int index) { return &DirectoryEntries[GlueDirectorySlots - 1 - index]; }

}  // namespace

char GlueFailureReason[300];

void GlueLatchFailure() { GlueError = 1 & GlueErrorMask; }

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

namespace {

// Where a signature put its bytes into a Windows program: the PE checksum
// (4 bytes) and the security entry of the data directories (8 bytes), which
// the signing tool changes, and the certificate table it appends.
int64_t SignedFields[2] = {-1, -1};
int64_t CertificateTable = -1;

uint32_t ReadU32At(FileHandle file, int64_t at, bool* ok) {
  uint8_t b[4];
  if (!*ok || FileSeek(file, at, SeekStart) < 0 || FileRead(file, b, 4) != 4) {
    *ok = false;
    return 0;
  }
  return LoadU32(b);
}

// The certificate table an Authenticode signature appends to a PE file, when
// the file ends with it: its offset, and where the two fields lie.
bool FindCertificateTable(FileHandle file, int64_t size, int64_t* table, int64_t fields[2]) {
  bool ok = size > 0x40;
  uint8_t mz[2] = {0, 0};
  if (!ok || FileSeek(file, 0, SeekStart) < 0 || FileRead(file, mz, 2) != 2 || mz[0] != 'M' || mz[1] != 'Z') return false;
  int64_t pe = ReadU32At(file, 0x3C, &ok);
  if (!ok || pe <= 0 || pe > size - 24 || ReadU32At(file, pe, &ok) != 0x00004550) return false;
  int64_t optional = pe + 24;
  uint32_t magic = ReadU32At(file, optional, &ok) & 0xFFFF;
  if (!ok || (magic != 0x10B && magic != 0x20B)) return false;
  int64_t directories = optional + (magic == 0x10B ? 96 : 112);
  uint32_t count = ReadU32At(file, directories - 4, &ok);
  if (!ok || count <= 4) return false;
  int64_t security = directories + 4 * 8;
  int64_t offset = ReadU32At(file, security, &ok);
  int64_t length = ReadU32At(file, security + 4, &ok);
  if (!ok || offset <= 0 || length <= 0 || offset + length != size || offset >= size) return false;
  *table = offset;
  fields[0] = optional + 64;
  fields[1] = security;
  return true;
}

// Probes for a directory that ends at `end`: the scrambled stream starts at
// the directory's first byte, so only the right length unscrambles to the
// magic at the very end.
bool ProbeDirectory(FileHandle file, int64_t end) {
  int64_t n = end > 0 ? end / GlueEntrySize : 0;
  if (n > GlueDirectorySlots) n = GlueDirectorySlots;
  auto tail = static_cast<size_t>(n * GlueEntrySize);
  std::memset(Directory, 0, DirectoryBytes);
  uint8_t* at = Directory + DirectoryBytes - tail;
  bool read_in_full = end >= 0 && FileSeek(file, end - static_cast<int64_t>(tail), SeekStart) >= 0 &&
                      FileRead(file, at, tail) == static_cast<int64_t>(tail);
  if (!read_in_full) return false;
  GlueOpenStage = OpenStage::TailRead;
  for (int k = 1; k <= n; ++k) {
    uint8_t* start = Directory + DirectoryBytes - GlueEntrySize * k;
    auto bytes = static_cast<size_t>(GlueEntrySize * k);
    Pc1SetKey(DirectoryKey);
    Pc1Transform(start, bytes, 0);
    if (LoadU32(Directory + DirectoryBytes - 4) == GlueMagic) {
      Count = Directory[DirectoryBytes - GlueEntrySize] & 0x0F;
      Probed = k;
      DirectoryStart = end - GlueEntrySize * k;
      return true;
    }
    Pc1SetKey(DirectoryKey);
    Pc1Transform(start, bytes, 1);
  }
  return false;
}

}  // namespace

FileHandle GlueOpen(const char* path) {
  GlueInit();
  if (ReaderFile != InvalidFile) GlueClose(ReaderFile);
  GlueOpenStage = OpenStage::NotTried;
  if (GlueError) return InvalidFile;
  if (path == nullptr) path = OwnModulePath();

  FileHandle file = FileOpenRead(path);
  GlueOpenStage = OpenStage::NotOpened;
  SignedFields[0] = SignedFields[1] = -1;
  CertificateTable = -1;
  if (file != InvalidFile) {
    int64_t size = FileSize(file);
    GlueOpenStage = OpenStage::TailNotRead;
    bool found = size >= 0 && ProbeDirectory(file, size);
    // A Windows program signed after its archive was written: the archive
    // ends where the certificate table starts, less the zero bytes (at most
    // 7) that align the table to 8 bytes.
    int64_t table = -1;
    int64_t fields[2];
    if (!found && size >= 0 && FindCertificateTable(file, size, &table, fields)) {
      uint8_t padding[8];
      int64_t before = table >= 8 ? 8 : table;
      if (FileSeek(file, table - before, SeekStart) >= 0 && FileRead(file, padding, static_cast<size_t>(before)) == before) {
        for (int64_t pad = 0; pad < before && !found; ++pad) {
          if (pad > 0 && padding[before - pad] != 0) break;
          found = ProbeDirectory(file, table - pad);
        }
      }
      if (found) {
        CertificateTable = table;
        SignedFields[0] = fields[0];
        SignedFields[1] = fields[1];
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

int64_t GlueCertificateTableOffset() { return ReaderFile != InvalidFile ? CertificateTable : -1; }

int GlueReadsUnsigned(FileHandle file) { return file != InvalidFile && file == ReaderFile && CertificateTable >= 0; }

void GlueUnsignBytes(FileHandle file, int64_t at, uint8_t* bytes, int64_t size) {
  if (!GlueReadsUnsigned(file)) return;
  const int64_t widths[2] = {4, 8};
  for (int i = 0; i < 2; ++i) {
    int64_t from = SignedFields[i] > at ? SignedFields[i] : at;
    int64_t to = SignedFields[i] + widths[i] < at + size ? SignedFields[i] + widths[i] : at + size;
    if (from < to) std::memset(bytes + (from - at), 0, static_cast<size_t>(to - from));
  }
}

void GlueClose(FileHandle handle) {
  GlueInit();
  if (handle == InvalidFile) return;
  if (handle == ReaderFile) {
    FileClose(ReaderFile);
    ReaderFile = InvalidFile;
    return;
  }
  GlueCloseWriter(handle);
}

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
  return a != nullptr && b != nullptr && EntryOffset(*a) == EntryOffset(*b);
}

int GlueStoredBytesInside(const GlueEntry& entry) {
  int32_t stored = EntryStoredSize(entry);
  return ReaderFile != InvalidFile && stored >= 0 &&
         static_cast<int64_t>(EntryOffset(entry)) + stored <= DirectoryStart;
}

FileHandle GlueReaderHandle() { return ReaderFile; }
int GlueEntryCount() { return ReaderFile != InvalidFile ? Count : 0; }
int GlueProbedEntries() { return ReaderFile != InvalidFile ? Probed : 0; }
int64_t GlueDirectoryOffset() { return DirectoryStart; }

const GlueEntry* GlueEntryAt(int index) {
  if (index < 0 || index >= GlueDirectorySlots) return nullptr;
  return EntryFromEnd(index);
}
