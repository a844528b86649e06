// Links between the files of the archive module; not for its users.
#pragma once

#include "core/glue/format.h"
#include "os/file.h"

// Why the last transfer failed.
enum class TransferFault { None, ReadShort, WriteShort, Damaged, RecordNotPlaced };
extern TransferFault LastTransferFault;
const char* TransferFaultText(TransferFault fault);

// 1 when a data entry's stored bytes lie inside the open reader's file,
// before its directory. A directory is trusted once its probe succeeds; this
// is the one check every transfer out of the reader makes, so a damaged
// directory never turns other bytes of the file into an entry's data.
int GlueStoredBytesInside(const GlueEntry& entry);

// A Windows program signed after its archive was written reads as it was
// before: its PE checksum and security entry (which the signature set) read
// as zero, the bytes of an unsigned program of ours. GlueReadsUnsigned says
// whether reads from this handle need it; GlueUnsignBytes applies it to
// bytes read from file offset `at` on.
int GlueReadsUnsigned(FileHandle file);
void GlueUnsignBytes(FileHandle file, int64_t at, uint8_t* bytes, int64_t size);

// The writer's part of GlueInit and GlueClose.
void GlueWriterInit();
void GlueCloseWriter(FileHandle handle);
