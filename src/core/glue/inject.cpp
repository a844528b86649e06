#include "core/glue/inject.h"

#include <cstring>

#include "core/glue/format.h"
#include "core/glue/scramble.h"

const uint8_t* InjectionSource;
int32_t InjectionRemaining;
int InjectionScramble;
int RecordPlaced;
int RecordSplit;
int32_t BytesSeen;

namespace {

// The marker's first word, read at run time: the program that finds markers
// must not carry the eight marker bytes itself, or it would find its own.
volatile uint32_t MarkerFirstWord = InjectionMarkerFirst;

// Writes up to n record bytes at `at`, continuing the record's Pc1 stream.
void PlaceRecordBytes(uint8_t* at, int32_t n) {
  std::memcpy(at, InjectionSource, static_cast<size_t>(n));
  if (InjectionScramble) Pc1Transform(at, static_cast<size_t>(n), 1);
  InjectionSource += n;
  InjectionRemaining -= n;
}

}  // namespace

void SetInjection(const uint8_t* record, int32_t length, int scramble) {
  InjectionSource = record;
  InjectionRemaining = length;
  InjectionScramble = scramble;
  RecordPlaced = 0;
}

int InjectRecord(uint8_t* block, int32_t length) {
  if (length < 0) length = 0;

  if (RecordSplit) {
    if (InjectionRemaining <= 0) return 1;
    // The rest of the record goes to the start of this block. When the data
    // ends before the record does, what fits is written and the record
    // counts as not placed, so the transfer fails instead of carrying half a
    // record.
    int32_t n = InjectionRemaining < length ? InjectionRemaining : length;
    PlaceRecordBytes(block, n);
    if (InjectionRemaining == 0) RecordPlaced = 1;
    return 0;
  }

  BytesSeen += length;
  const uint32_t first = MarkerFirstWord;
  const uint32_t second = first + 1;
  for (int32_t p = 0; length - p > InjectionMarkerSize; ++p) {
    if (LoadU32(block + p) != first || LoadU32(block + p + 4) != second) continue;
    BytesSeen -= length - p;  // the marker's position in the data
    int32_t room = length - p - InjectionMarkerSize;
    if (InjectionRemaining == 0) return 1;
    int32_t n;
    int result;
    if (InjectionRemaining <= room) {
      n = InjectionRemaining;
      RecordPlaced = 1;
      result = 0;
    } else {
      n = room;
      RecordSplit = 1;
      result = 1;
    }
    StoreU32(block + p, RecordTag);
    StoreI32(block + p + 4, InjectionRemaining);
    if (InjectionScramble) Pc1SetKey(DefaultKey);
    PlaceRecordBytes(block + p + RecordHeaderSize, n);
    return result;
  }
  return 1;
}
