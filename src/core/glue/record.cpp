// The reading side of tagged records, kept apart from the injection hook so
// that the programs that carry records link it without the marker search.
#include <cstring>

#include "core/glue/format.h"
#include "core/glue/inject.h"
#include "core/glue/scramble.h"

int UnpackRecord(uint8_t* record) {
  if (record == nullptr || LoadU32(record) != RecordTag) return 0;
  int32_t length = LoadI32(record + 4);
  if (length <= 0 || length > RecordMaxLength) return 0;
  Pc1SetKey(DefaultKey);
  Pc1Transform(record + RecordHeaderSize, static_cast<size_t>(length), 0);
  return 1;
}

void PackRecord(uint8_t* out, const uint8_t* bytes, int32_t length) {
  StoreU32(out, RecordTag);
  StoreI32(out + 4, length);
  std::memmove(out + RecordHeaderSize, bytes, static_cast<size_t>(length));
  Pc1SetKey(DefaultKey);
  Pc1Transform(out + RecordHeaderSize, static_cast<size_t>(length), 1);
}
