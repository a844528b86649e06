#include "core/lzhuf/stream.h"

#include <climits>
#include <cstring>

#include "core/lzhuf/coder.h"
#include "os/bytes.h"

int32_t StreamBytesWritten;
int StreamFailed;
StreamFault StreamFailure;

namespace {

enum class Mode { Compressing, Expanding };

Mode CurrentMode;
FileHandle Source = InvalidFile;
FileHandle Destination = InvalidFile;
StreamHooks Hooks;  // the current operation's
bool DataHookOn;

uint8_t In[StreamBlockSize];
int BytesPerRead;

uint8_t Out[StreamBlockSize];
int FlushLimit;  // the output block is written when it holds this many bytes

int32_t Remaining;  // compressing: source bytes still to read
bool EndOfInput;
uint32_t ExpandLimit = UINT32_MAX;  // expanding: the data wanted at most

// Expanding: how the stream stops reading. Every data block but the last is
// exactly StreamBlockSize bytes long, so the first data block that is shorter
// is the last one: the stream reads nothing more after it, hands the coder
// exactly that block's payload (whatever else the read brought in belongs to
// the file, not to the stream) and answers later requests with the end value.
// Whether the coded data ran out too early is the decoder's to judge
// (CodedDataEnded).
bool PrefixBlockRead;
bool LastBlockRead;

// The coder's channel: the current source block and output block as its
// windows. Every byte that goes through it counts towards the next tick,
// except the first byte after a source read and a byte that completes an
// output block (those reads and writes tick themselves); the countdown is
// the tick counter.
LzhufChannel Io;

void CallTick() {
  if (Hooks.Progress.Tick) Hooks.Progress.Tick();
}

void Tick() {
  if (--Io.Countdown == 0) {
    Io.Countdown = StreamTickBytes;
    CallTick();
  }
}

void SetFlushLimit(int limit) {
  FlushLimit = limit;
  Io.WriteFast = Out + limit - 1;
}

void Fail(StreamFault why) {
  if (!StreamFailed) StreamFailure = why;
  StreamFailed = 1;
  Remaining = 0;
  Io.Stopped = true;
  Io.ReadEnd = Io.ReadNext;  // no more source bytes for the coder
}

bool BlockPasses(int n) {
  return n >= BlockHeaderSize && BlockHeaderHolds(In, !PrefixBlockRead) && BlockLengthOf(In) <= n &&
         BlockChecksumHolds(In);
}

// Brings in the next block of source bytes (one system read each time round).
void Refill() {
  for (;;) {
    if (Remaining <= 0 || LastBlockRead) {
      EndOfInput = true;
      return;
    }
    int64_t got = FileRead(Source, In, static_cast<size_t>(BytesPerRead));
    int n = got > 0 ? static_cast<int>(got) : 0;
    if (Hooks.XorByte != 0) {
      for (int i = 0; i < n; ++i) In[i] ^= Hooks.XorByte;
    }
    Io.ReadNext = In;
    Io.ReadEnd = In + n;
    if (CurrentMode == Mode::Compressing) {
      // Bytes read beyond the source length are not coded, but the hooks see them.
      if (n > Remaining) Io.ReadEnd = In + Remaining;
      Remaining -= n;
      if (DataHookOn) DataHookOn = Hooks.Data(In, n) != 0;
    }
    if (Hooks.Progress.BlockRead) Hooks.Progress.BlockRead(n);
    bool passes = CurrentMode == Mode::Compressing || BlockPasses(n);
    CallTick();
    if (!passes) {
      Io.ReadNext = Io.ReadEnd;
      Fail(StreamFault::Damaged);
      return;
    }
    if (n == 0) {
      // The source ended. Compressing, that is a failure while bytes are
      // still owed: the size prefix already promised them.
      if (Remaining > 0) Fail(StreamFault::SourceEnded);
      Remaining = 0;
      EndOfInput = true;
      return;
    }
    if (CurrentMode == Mode::Expanding) {
      if (BlockEndsStream(In, !PrefixBlockRead)) LastBlockRead = true;
      PrefixBlockRead = true;
      Io.ReadNext = In + BlockHeaderSize;
      Io.ReadEnd = In + BlockLengthOf(In);
    }
    if (Io.ReadNext < Io.ReadEnd) return;
  }
}

void WriteBlock() {
  auto length = static_cast<int>(Io.WriteNext - Out);
  if (CurrentMode == Mode::Compressing) SealBlock(Out, length);
  CallTick();
  if (CurrentMode == Mode::Expanding && DataHookOn) DataHookOn = Hooks.Data(Out, length) != 0;
  if (length == 0) return;
  int64_t written = FileWrite(Destination, Out, static_cast<size_t>(length));
  if (written > 0) StreamBytesWritten += static_cast<int32_t>(written);
  if (written != length) Fail(StreamFault::WriteFailed);
}

// The output block is full: it goes out, and the next one starts.
void NextOutputBlock() {
  WriteBlock();
  Io.WriteNext = Out + (CurrentMode == Mode::Compressing ? BlockHeaderSize : 0);
}

// The channel's slow paths: whatever is not a byte within the windows while
// no tick is due.
unsigned ReadByteSlow(LzhufChannel& /*io*/) {
  if (Io.ReadNext >= Io.ReadEnd) {
    Refill();
  } else {
    Tick();
  }
  if (EndOfInput || StreamFailed) return LzhufEnd;
  return *Io.ReadNext++;
}

void WriteByteSlow(LzhufChannel& /*io*/, unsigned byte) {
  *Io.WriteNext++ = static_cast<uint8_t>(byte);
  if (Io.WriteNext >= Out + FlushLimit) {
    NextOutputBlock();
  } else {
    Tick();
  }
}

void WriteBytes(LzhufChannel& /*io*/, const uint8_t* bytes, int32_t count) {
  while (count > 0) {
    auto room = static_cast<int32_t>(Out + FlushLimit - Io.WriteNext);
    int32_t take = count < room ? count : room;
    std::memcpy(Io.WriteNext, bytes, static_cast<size_t>(take));
    Io.WriteNext += take;
    bytes += take;
    count -= take;
    bool full = Io.WriteNext == Out + FlushLimit;
    // Every byte counts towards a tick but the one that completes a block,
    // as when they go one by one.
    Io.Countdown -= full ? take - 1 : take;
    while (Io.Countdown <= 0) {
      Io.Countdown += StreamTickBytes;
      CallTick();
    }
    if (full) NextOutputBlock();
  }
}

void CodedDataEnded(LzhufChannel& /*io*/) {
  if (!StreamFailed) Fail(StreamFault::Damaged);
}

// Writes the source length as the stream's first 4 bytes, low byte first:
// the fourth completes the prefix block, which goes out alone.
uint32_t WriteSizePrefix() {
  auto length = static_cast<uint32_t>(Remaining);
  for (int i = 0; i < 4; ++i) WriteByteSlow(Io, (length >> (8 * i)) & 0xFF);
  SetFlushLimit(StreamBlockSize);
  return length;
}

// The uncompressed length (at most the limit of ExpandStreamPart); 0 when
// the stream failed (a prefix block that does not hold four bytes fails it).
uint32_t ReadSizePrefix() {
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned byte = ReadByteSlow(Io);
    if (byte == LzhufEnd) {
      Fail(StreamFault::Damaged);
      break;
    }
    length |= byte << (8 * i);
  }
  BytesPerRead = StreamBlockSize;
  if (length > ExpandLimit) length = ExpandLimit;
  return StreamFailed ? 0 : length;
}

void Begin(Mode mode, FileHandle source, FileHandle destination, const StreamHooks& hooks) {
  CurrentMode = mode;
  Source = source;
  Destination = destination;
  Hooks = hooks;
  DataHookOn = hooks.Data != nullptr;
  StreamBytesWritten = 0;
  Io = LzhufChannel{};
  Io.ReadNext = Io.ReadEnd = In;
  Io.Countdown = StreamTickBytes;
  Io.ReadSlow = ReadByteSlow;
  Io.WriteSlow = WriteByteSlow;
  Io.WriteBytes = WriteBytes;
  Io.CodedDataEnded = CodedDataEnded;
  EndOfInput = false;
  StreamFailed = 0;
  StreamFailure = StreamFault::None;
  PrefixBlockRead = false;
  LastBlockRead = false;
}

// Nothing of an operation's hooks stays after it.
int End() {
  Hooks = StreamHooks{};
  DataHookOn = false;
  return StreamFailed ? 0 : 1;
}

}  // namespace

int CompressStream(FileHandle source, FileHandle destination, int32_t length, const StreamHooks& hooks) {
  Begin(Mode::Compressing, source, destination, hooks);
  if (length < 0) {
    StreamFailed = 1;
    return End();
  }
  Remaining = length;
  Io.WriteNext = Out + BlockHeaderSize;
  SetFlushLimit(SizePrefixBlockLength);
  BytesPerRead = StreamBlockSize;
  LzhufEncode(Io, WriteSizePrefix());
  WriteBlock();
  return End();
}

int ExpandStream(FileHandle source, FileHandle destination, const StreamHooks& hooks) {
  Begin(Mode::Expanding, source, destination, hooks);
  Remaining = INT32_MAX;
  Io.WriteNext = Out;
  SetFlushLimit(StreamBlockSize);
  BytesPerRead = SizePrefixBlockLength;
  LzhufDecode(Io, ReadSizePrefix());
  WriteBlock();
  return End();
}

int ExpandStreamPart(FileHandle source, FileHandle destination, uint32_t limit, const StreamHooks& hooks) {
  ExpandLimit = limit;
  int result = ExpandStream(source, destination, hooks);
  ExpandLimit = UINT32_MAX;
  return result;
}
