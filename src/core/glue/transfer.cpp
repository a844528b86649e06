// GlueTransfer: every movement of entry bytes goes through here.
#include <cstring>

#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/glue/internal.h"
#include "core/glue/scramble.h"
#include "core/lzhuf/stream.h"

TransferFault LastTransferFault;

namespace {

uint8_t Block[GlueCopyBlockSize];

}  // namespace

const char* TransferFaultText(TransferFault fault) {
  switch (fault) {
    case TransferFault::ReadShort: return "it ended before its size (it changed while it was read)";
    case TransferFault::WriteShort: return "the output could not be written";
    case TransferFault::Damaged: return "its data is damaged";
    case TransferFault::RecordNotPlaced: return "its settings marker was not found";
    default: return "it could not be copied";
  }
}

int GlueRawCopy(FileHandle source, TransferTarget destination, int32_t* length,
                TransferFlags flags) {
  int result = 1;
  bool inject = (flags & TransferInject) != 0;
  int32_t remaining = *length;
  *length = 0;
  if (remaining < 0) {
    result = 0;
    remaining = 0;
  }
  auto x = static_cast<uint8_t>(flags & TransferXorMask);
  uint8_t* memory = destination.Memory;
  // A signed program's reads go through the blocks below, which see it as
  // it was before it was signed.
  bool unsign = GlueReadsUnsigned(source) != 0;
  if (x == 0 && !inject && !(flags & TransferToMemory) && !unsign) {
    // Bytes that go out as they come in: file to file in one call.
    int write_failed = 0;
    int64_t copied = FileCopy(source, destination.File, remaining, &write_failed);
    *length = static_cast<int32_t>(copied);
    if (copied != remaining) {
      result = 0;
      LastTransferFault = write_failed ? TransferFault::WriteShort : TransferFault::ReadShort;
    }
    remaining = 0;
  }
  while (remaining != 0) {
    int32_t n = remaining < GlueCopyBlockSize ? remaining : GlueCopyBlockSize;
    remaining -= n;
    int64_t at = unsign ? FileSeek(source, 0, SeekCurrent) : 0;
    if (FileRead(source, Block, static_cast<size_t>(n)) != n) {
      result = 0;
      LastTransferFault = TransferFault::ReadShort;
      break;
    }
    if (unsign) GlueUnsignBytes(source, at, Block, n);
    if (flags & (TransferDescramble | TransferRescramble)) XorBytes(Block, static_cast<size_t>(n), x);
    if (inject) inject = InjectRecord(Block, n) != 0;
    if (x != 0 && !(flags & TransferDescramble)) XorBytes(Block, static_cast<size_t>(n), x);
    int64_t written;
    if (flags & TransferToMemory) {
      std::memcpy(memory, Block, static_cast<size_t>(n));
      memory += n;
      written = n;
    } else {
      written = FileWrite(destination.File, Block, static_cast<size_t>(n));
    }
    *length += static_cast<int32_t>(written);
    if (written != n) {
      result = 0;
      LastTransferFault = TransferFault::WriteShort;
      break;
    }
  }
  InjectionRemaining = 0;
  if (!RecordPlaced) result = 0;
  return result;
}

int GlueTransfer(FileHandle source, TransferTarget destination, int32_t* length,
                 TransferFlags flags, const StreamProgress& progress) {
  bool inject = (flags & TransferInject) != 0;
  LastTransferFault = TransferFault::None;
  RecordPlaced = inject ? 0 : 1;
  RecordSplit = 0;
  StreamHooks hooks;
  hooks.Progress = progress;
  if (inject) hooks.Data = InjectRecord;

  int result;
  if (flags & TransferExpand) {
    // The expander writes to files only.
    result = (flags & TransferToMemory) ? 0 : ExpandStream(source, destination.File, hooks);
    *length = StreamBytesWritten;
  } else if (flags & TransferCompress) {
    hooks.XorByte = static_cast<uint8_t>(flags & TransferXorMask);
    result = (flags & TransferToMemory) ? 0 : CompressStream(source, destination.File, *length, hooks);
    *length = StreamBytesWritten;
  } else {
    result = GlueRawCopy(source, destination, length, flags);
  }

  if ((flags & (TransferExpand | TransferCompress)) && !result) {
    LastTransferFault = StreamFailure == StreamFault::SourceEnded ? TransferFault::ReadShort
                        : StreamFailure == StreamFault::WriteFailed ? TransferFault::WriteShort
                                                                    : TransferFault::Damaged;
  }
  if (!RecordPlaced) {
    if (result) LastTransferFault = TransferFault::RecordNotPlaced;
    result = 0;
  }
  return result;
}
