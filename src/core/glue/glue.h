// The archive code: the error latch, the reader, the writer, the transfer of
// entry bytes and extraction. The file format is in core/glue/format.h.
//
// Everything here is module-level and single-instance: one reader, one
// writer, one transfer in progress, all on the one thread. Results are 1 (or
// nonzero) for success and 0 for failure unless a function says otherwise.
//
// The error latch: GlueResetErrors(1) arms it. From then on the first failing
// operation sets GlueError, and every later operation that honours the latch
// does nothing and fails, so a build reports one error for the whole archive
// at its end. With the latch disarmed (GlueErrorMask 0) the flag never sets.
#pragma once

#include <cstdint>

#include "core/glue/format.h"
#include "core/lzhuf/stream.h"
#include "os/file.h"

// ---------------------------------------------------------------------------
// Error latch.

extern int GlueError;      // sticky error flag
extern int GlueErrorMask;  // 0 or 0x7FFF: a failure sets GlueError only when it is 0x7FFF

// How far the last GlueOpen got.
enum class OpenStage : int {
  NotTried,     // GlueError was set: nothing was tried
  NotOpened,    // the file could not be opened
  TailNotRead,  // its tail could not be read in full
  TailRead,     // the tail was read (after a failure: no directory there)
};
extern OpenStage GlueOpenStage;

// What the first failure since GlueResetErrors was, for the message that
// names the file ("" when nothing failed, or the latch is disarmed).
extern char GlueFailureReason[300];

// One-time initialisation of the reader's and writer's handles; later calls
// do nothing. Every archive operation calls it first.
void GlueInit();

// Clears GlueError and arms the latch (enable != 0) or disarms it.
void GlueResetErrors(int enable);

// What every failing operation that honours the latch does: with the latch
// armed, sets GlueError and, the first time, keeps what failed (a file's name
// and the reason) in GlueFailureReason; disarmed, nothing.
void GlueLatchFailure();
void GlueLatchFailure(const char* what, const char* reason);

// ---------------------------------------------------------------------------
// Reader.

// Opens a file as an archive (the program's own module file when path is
// null), closing any archive open before. Returns the reader's handle, or
// InvalidFile when the file cannot be opened or holds no directory. Honours
// the latch and sets it on failure. The tail of the file is read with one read
// of at most 640 bytes; the directory is found by probing 1..16 entries. A
// Windows program signed after its archive was written ends with a
// certificate table instead (its PE security entry gives the offset): then
// the archive is found before the table, and reads of its data see the
// program as it was before it was signed.
FileHandle GlueOpen(const char* path);

// Closes the reader or the writer, whichever owns the handle (the writer
// writes its directory first). Any other handle: nothing.
void GlueClose(FileHandle handle);

// The first entry named `name` (case ignored, at most 16 bytes compared):
// returned when its kind is among `kinds` (FindData, FindInline), otherwise
// none, without looking further. Valid until the next GlueOpen.
const GlueEntry* GlueFind(const char* name, int kinds);

// StoredSize of the data entry of that name, or -1 when there is none.
int32_t GlueStoredSize(const char* name);

// Copies the inline entry's bytes (0..16) into buffer and stores their number
// in *length (when given; 0 when not found). 1 when the entry was found.
int GlueReadInline(const char* name, uint8_t* buffer, int* length);

// 1 when both names are data entries with the same Offset.
int GlueSameData(const char* name, const char* other);

// Inspection of the open reader, for the tools and the installer.
FileHandle GlueReaderHandle();
int GlueEntryCount();                  // Count, from the count byte (0..15)
int GlueProbedEntries();               // how many entries the probe unscrambled
int64_t GlueDirectoryOffset();         // file offset where the directory starts
// Where the certificate table of a signed Windows program starts, which the
// archive ends before; -1 for a file that ends with its archive.
int64_t GlueCertificateTableOffset();
const GlueEntry* GlueEntryAt(int index);  // 0 = the entry added first

// ---------------------------------------------------------------------------
// Writer.

// Creates the output archive (closing one still open, directory included):
// a new file beside `path` that takes that name when GlueClose has written
// its directory whole; an earlier file of that name stays as it was until
// then, and a failed archive (the latch set) never takes the name. The file
// gets the program mode (0777 less the umask). Honours the latch.
// `progress` goes to the block stream of every transfer into this archive
// until it is closed.
FileHandle GlueCreate(const char* path, const StreamProgress& progress = {});

// Starts an archive on a file the caller made and keeps (the build's
// installer, the packer's program image): the entries follow what the file
// holds already, at their file offsets. GlueClose writes the directory and
// leaves the file open for the caller to finish. `name` is for messages;
// `progress` as for GlueCreate. Honours the latch.
FileHandle GlueCreateOn(FileHandle file, const char* name, const StreamProgress& progress = {});

// Adds the CHECKSUMS entry (core/glue/format.h) over every entry added so far:
// the last addition before GlueClose. Honours the latch and sets it on
// failure (no free slot, a short write).
int GlueAddChecksums();

// The slot the next entry takes, or -1 when the archive is full (15 entries).
int GlueFreeSlot();

// Fills the next slot: name, kind from TransferCompress, XOR byte from the
// low 8 bits of flags, sizes, offset, and the marker position (kept only when
// nonzero and below the data size, else -1). The count goes into the entry
// added first.
void GlueFillEntry(const char* name, TransferFlags flags, int32_t stored_size, int32_t data_size,
                   uint32_t offset, int32_t marker_position);

// Adds the file at path as entry `name`, through GlueTransfer with flags. A
// compressed entry added from a file carries XOR byte 0. Files of 2 GiB or
// more are refused: the format's sizes are signed 32-bit.
int GlueAddFile(const char* path, const char* name, TransferFlags flags);

// Copies a data entry of the open reader into the writer, applying the flag
// rules: requests that cannot apply are dropped, the XOR byte comes from the
// source entry, and the new entry has the form the transfer gave its bytes.
int GlueCopyEntry(const char* name, TransferFlags flags);

// Adds an inline entry of 0..16 bytes (length clamped). Ignores the latch.
int GlueAddInline(const char* name, const uint8_t* bytes, int length);

// Copies an inline entry of the reader into the writer.
int GlueCopyInline(const char* name);

// A second directory entry sharing the data of an existing one of the
// writer. Nothing is written to the file; a failure leaves the latch alone.
int GlueAddAlias(const char* new_name, const char* existing_name);

// Renames the first writer entry of that name.
int GlueRename(const char* old_name, const char* new_name);

// Sets the marker position of the first writer entry of that name (the
// packer, which finds the settings markers of the programs it adds).
int GlueSetMarkerPosition(const char* name, int32_t position);

// Inspection of the writer, for the tools and tests.
FileHandle GlueWriterHandle();
int GlueWriterEntryCount();
const GlueEntry* GlueWriterSlot(int slot);
int64_t GlueWriterOffset();

// ---------------------------------------------------------------------------
// Transfer. The destination is a file or, for a plain copy with
// TransferToMemory, memory.

struct TransferTarget {
  FileHandle File = InvalidFile;
  uint8_t* Memory = nullptr;
};
inline TransferTarget ToFile(FileHandle file) { return TransferTarget{file, nullptr}; }
inline TransferTarget ToMemory(uint8_t* memory) { return TransferTarget{InvalidFile, memory}; }

// Moves *length bytes from the source's current position: expanded
// (TransferExpand), compressed (TransferCompress) or copied plainly, with the
// injection hook for TransferInject. Leaves the number of bytes written in
// *length. Fails when an injection was asked for and the record was not
// placed whole. TransferExpand wins over TransferCompress. An expansion or
// compression reports its progress to `progress`.
int GlueTransfer(FileHandle source, TransferTarget destination, int32_t* length,
                 TransferFlags flags, const StreamProgress& progress = {});

// The plain copy, in blocks of 16384 bytes, with the XOR byte applied before
// the hook (TransferDescramble, TransferRescramble) and after it (unless
// TransferDescramble).
int GlueRawCopy(FileHandle source, TransferTarget destination, int32_t* length,
                TransferFlags flags);

inline constexpr int GlueCopyBlockSize = 16384;

// ---------------------------------------------------------------------------
// Extraction.

// Opens (path) or closes (null) the file that later extractions append to.
// With the latch set, does nothing and reports success.
int GlueSetExtractTarget(const char* path);

// Makes an already open handle the extraction target; the archive code does
// not close it (GlueSetExtractTarget(nullptr) forgets it).
void GlueSetExtractHandle(FileHandle handle);

// Writes the data of an entry, unscrambled or expanded, to the extraction
// target or, without one, to a new file at path. A compressed entry must
// expand to its DataSize; its expansion reports its progress to `progress`.
int GlueExtract(const char* name, const char* path, const StreamProgress& progress = {});

// Reads `size` bytes of a data entry's data from position `from` on into
// buffer: unscrambled, or expanded only as far as they reach, so that no more
// of the archive is read and no more memory used than those bytes take,
// whatever size the entry states. 1 when they all lie inside its data.
// Neither tests nor sets the latch.
int GlueReadEntryData(const char* name, int32_t from, uint8_t* buffer, int32_t size);

// Reads a plain entry's data into memory (at most capacity bytes).
// Compressed entries cannot be read this way and fail.
int GlueReadToMemory(const char* name, uint8_t* buffer, int32_t capacity);
