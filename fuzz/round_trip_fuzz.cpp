// Arbitrary bytes through CompressStream and ExpandStream come back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "lzhuf/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string source = WriteInput("source", data, size);
  std::string packed = ScratchFolder() + "/packed";
  std::string back = ScratchFolder() + "/back";
  FileHandle in = FileOpenRead(source.c_str());
  unlink(packed.c_str());
  FileHandle out = FileCreateNew(packed.c_str());
  if (!CompressStream(in, out, static_cast<int32_t>(size))) std::abort();
  FileClose(in);
  FileClose(out);
  in = FileOpenRead(packed.c_str());
  unlink(back.c_str());
  out = FileCreateNew(back.c_str());
  if (!ExpandStream(in, out)) std::abort();
  FileClose(in);
  FileClose(out);
  FileHandle check = FileOpenRead(back.c_str());
  std::vector<uint8_t> got(size + 1);
  int64_t n = FileRead(check, got.data(), got.size());
  FileClose(check);
  if (n != static_cast<int64_t>(size) || (size && std::memcmp(got.data(), data, size) != 0)) std::abort();
  return 0;
}
