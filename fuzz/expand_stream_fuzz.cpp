// Arbitrary bytes expanded as a compressed block stream.
#include <cstdint>

#include "fuzz_support.h"
#include "core/lzhuf/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = WriteInput("stream", data, size);
  FileHandle in = FileOpenRead(path.c_str());
  FileHandle out = FileOpenDiscard();
  ExpandStream(in, out);
  FileClose(in);
  FileClose(out);
  return 0;
}
