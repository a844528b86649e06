#include "lzhuf/stream.h"

#include <climits>
#include <cstring>

#include "lzhuf/coder.h"
#include "platform/bytes.h"

TickHookFunction TickHook;
BlockReadHookFunction BlockReadHook;
DataHookFunction DataHook;
int ReadHookOn;
int WriteHookOn;
uint8_t StreamXorByte;
int32_t StreamBytesWritten;
int StreamFailed;
StreamFault StreamFailure;

namespace {

enum class Mode { Compressing, Expanding };

Mode CurrentMode;
FileHandle Source = InvalidFile;
FileHandle Destination = InvalidFile;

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
// the file, not to the stream) and answers later requests with StreamEnd.
// Whether the coded data ran out too early is the decoder's to judge
// (StreamCodedDataEnded).
bool PrefixBlockRead;
bool LastBlockRead;

using namespace stream_window;

void Tick() {
  if (--TickCountdown == 0) {
    TickCountdown = StreamTickBytes;
    if (TickHook) TickHook();
  }
}

void SetFlushLimit(int limit) {
  FlushLimit = limit;
  WriteFast = Out + limit - 1;
}

void Fail(StreamFault why) {
  if (!StreamFailed) StreamFailure = why;
  StreamFailed = 1;
  Remaining = 0;
  LzhufTargetLength = 0;
  ReadEnd = ReadNext;  // no more source bytes for the coder
}

bool BlockPasses(int n) {
  if (n < BlockHeaderSize) return false;
  if (LoadU16(In) != BlockTag) return false;
  int length = LoadU16(In + 4);
  if (length < BlockHeaderSize || length > n) return false;
  unsigned sum = BlockChecksumSeed;
  for (int i = BlockHeaderSize; i < length; ++i) sum += In[i];
  return static_cast<uint16_t>(sum) == LoadU16(In + 2);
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
    if (StreamXorByte != 0) {
      for (int i = 0; i < n; ++i) In[i] ^= StreamXorByte;
    }
    ReadNext = In;
    ReadEnd = In + n;
    if (CurrentMode == Mode::Compressing) {
      // Bytes read beyond the source length are not coded, but the hooks see them.
      if (n > Remaining) ReadEnd = In + Remaining;
      Remaining -= n;
    }
    if (ReadHookOn && DataHook) ReadHookOn = DataHook(In, n);
    if (BlockReadHook) BlockReadHook(n);
    bool passes = CurrentMode == Mode::Compressing || BlockPasses(n);
    if (TickHook) TickHook();
    if (!passes) {
      ReadNext = ReadEnd;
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
      int length = LoadU16(In + 4);
      if (!PrefixBlockRead) {
        PrefixBlockRead = true;
        if (length != SizePrefixBlockLength) {
          Fail(StreamFault::Damaged);
          return;
        }
      } else if (length < StreamBlockSize) {
        LastBlockRead = true;
      }
      ReadNext = In + BlockHeaderSize;
      ReadEnd = In + length;
    }
    if (ReadNext < ReadEnd) return;
  }
}

void WriteBlock() {
  auto length = static_cast<int>(WriteNext - Out);
  if (CurrentMode == Mode::Compressing) {
    unsigned sum = BlockChecksumSeed;
    for (int i = BlockHeaderSize; i < length; ++i) sum += Out[i];
    StoreU16(Out, BlockTag);
    StoreU16(Out + 2, static_cast<uint16_t>(sum));
    StoreU16(Out + 4, static_cast<uint16_t>(length));
  }
  if (TickHook) TickHook();
  if (WriteHookOn && DataHook) WriteHookOn = DataHook(Out, length);
  if (length == 0) return;
  int64_t written = FileWrite(Destination, Out, static_cast<size_t>(length));
  if (written > 0) StreamBytesWritten += static_cast<int32_t>(written);
  if (written != length) Fail(StreamFault::WriteFailed);
}

// The output block is full: it goes out, and the next one starts.
void NextOutputBlock() {
  WriteBlock();
  WriteNext = Out + (CurrentMode == Mode::Compressing ? BlockHeaderSize : 0);
}

void Begin(Mode mode, FileHandle source, FileHandle destination) {
  LzhufResetBits();
  CurrentMode = mode;
  Source = source;
  Destination = destination;
  StreamBytesWritten = 0;
  ReadNext = ReadEnd = In;
  EndOfInput = false;
  StreamFailed = 0;
  StreamFailure = StreamFault::None;
  TickCountdown = StreamTickBytes;
  PrefixBlockRead = false;
  LastBlockRead = false;
}

}  // namespace

namespace stream_window {

const uint8_t* ReadNext = In;
const uint8_t* ReadEnd = In;
uint8_t* WriteNext = Out;
uint8_t* WriteFast = Out;
int TickCountdown = StreamTickBytes;

unsigned ReadByteSlow() {
  if (ReadNext >= ReadEnd) {
    Refill();
  } else {
    Tick();
  }
  if (EndOfInput || StreamFailed) return StreamEnd;
  return *ReadNext++;
}

void WriteByteSlow(unsigned byte) {
  *WriteNext++ = static_cast<uint8_t>(byte);
  if (WriteNext >= Out + FlushLimit) {
    NextOutputBlock();
  } else {
    Tick();
  }
}

}  // namespace stream_window

uint32_t WriteSizePrefix() {
  auto length = static_cast<uint32_t>(Remaining);
  for (int i = 0; i < 4; ++i) StreamWriteByte((length >> (8 * i)) & 0xFF);
  SetFlushLimit(StreamBlockSize);
  return length;
}

uint32_t ReadSizePrefix() {
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned byte = StreamReadByte();
    if (byte == StreamEnd) {
      Fail(StreamFault::Damaged);
      break;
    }
    length |= byte << (8 * i);
  }
  BytesPerRead = StreamBlockSize;
  if (length > ExpandLimit) length = ExpandLimit;
  return StreamFailed ? 0 : length;
}

void StreamWriteBytes(const uint8_t* bytes, int32_t count) {
  while (count > 0) {
    auto room = static_cast<int32_t>(Out + FlushLimit - WriteNext);
    int32_t take = count < room ? count : room;
    std::memcpy(WriteNext, bytes, static_cast<size_t>(take));
    WriteNext += take;
    bytes += take;
    count -= take;
    bool full = WriteNext == Out + FlushLimit;
    // Every byte counts towards a tick but the one that completes a block,
    // as when they go one by one.
    TickCountdown -= full ? take - 1 : take;
    while (TickCountdown <= 0) {
      TickCountdown += StreamTickBytes;
      if (TickHook) TickHook();
    }
    if (full) NextOutputBlock();
  }
}

void StreamCodedDataEnded() {
  if (!StreamFailed) Fail(StreamFault::Damaged);
}

int CompressStream(FileHandle source, FileHandle destination, int32_t length) {
  Begin(Mode::Compressing, source, destination);
  WriteHookOn = 0;
  if (length < 0) {
    ReadHookOn = 0;
    StreamXorByte = 0;
    StreamFailed = 1;
    return 0;
  }
  Remaining = length;
  WriteNext = Out + BlockHeaderSize;
  SetFlushLimit(SizePrefixBlockLength);
  BytesPerRead = StreamBlockSize;
  LzhufEncode();
  WriteBlock();
  ReadHookOn = 0;
  StreamXorByte = 0;
  return StreamFailed ? 0 : 1;
}

int ExpandStream(FileHandle source, FileHandle destination) {
  Begin(Mode::Expanding, source, destination);
  ReadHookOn = 0;
  Remaining = INT32_MAX;
  WriteNext = Out;
  SetFlushLimit(StreamBlockSize);
  BytesPerRead = SizePrefixBlockLength;
  LzhufDecode();
  WriteBlock();
  WriteHookOn = 0;
  StreamXorByte = 0;
  return StreamFailed ? 0 : 1;
}

int ExpandStreamPart(FileHandle source, FileHandle destination, uint32_t limit) {
  ExpandLimit = limit;
  int result = ExpandStream(source, destination);
  ExpandLimit = UINT32_MAX;
  return result;
}
