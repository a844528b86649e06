// Links between the files of the archive module; not for its users.
#pragma once

#include "platform/file.h"

// Sets GlueError to 1 AND GlueErrorMask: what every failing operation that
// latches does. With the latch armed, the first failure also keeps what
// failed: a file's name and the reason.
void GlueLatchFailure();
void GlueLatchFailure(const char* what, const char* reason);

// Why the last transfer failed.
enum class TransferFault { None, ReadShort, WriteShort, Damaged, RecordNotPlaced };
extern TransferFault LastTransferFault;
const char* TransferFaultText(TransferFault fault);

#include "glue/format.h"

// 1 when a data entry's stored bytes lie inside the open reader's file,
// before its directory. A directory is trusted once its probe succeeds; this
// is the one check every transfer out of the reader makes, so a damaged
// directory never turns other bytes of the file into an entry's data.
int GlueStoredBytesInside(const GlueEntry& entry);

// The writer's part of GlueInit and GlueClose.
void GlueWriterInit();
void GlueCloseWriter(FileHandle handle);
