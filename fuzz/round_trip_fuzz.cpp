// Arbitrary bytes through CompressStream and ExpandStream come back the same,
// and the encoder's worker threads code them to the same bytes as one thread.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "core/lzhuf/stream.h"

namespace {

std::vector<uint8_t> ReadBack(const std::string& path, size_t limit) {
  FileHandle file = FileOpenRead(path.c_str());
  std::vector<uint8_t> bytes(limit);
  int64_t n = FileRead(file, bytes.data(), bytes.size());
  FileClose(file);
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

// Compresses the source with that many threads into `packed`; its bytes.
std::vector<uint8_t> Compressed(const std::string& source, const std::string& packed, size_t size,
                                const char* threads) {
  setenv("LUMIVERT_THREADS", threads, 1);
  FileHandle in = FileOpenRead(source.c_str());
  unlink(packed.c_str());
  FileHandle out = FileCreateNew(packed.c_str());
  if (!CompressStream(in, out, static_cast<int32_t>(size))) std::abort();
  FileClose(in);
  FileClose(out);
  unsetenv("LUMIVERT_THREADS");
  return ReadBack(packed, 2 * size + 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string source = WriteInput("source", data, size);
  std::string packed = ScratchFolder() + "/packed";
  std::string back = ScratchFolder() + "/back";
  std::vector<uint8_t> threaded = Compressed(source, packed, size, "3");
  if (Compressed(source, packed, size, "1") != threaded) std::abort();
  FileHandle in = FileOpenRead(packed.c_str());
  unlink(back.c_str());
  FileHandle out = FileCreateNew(back.c_str());
  if (!ExpandStream(in, out)) std::abort();
  FileClose(in);
  FileClose(out);
  std::vector<uint8_t> got = ReadBack(back, size + 1);
  if (got.size() != size || (size && std::memcmp(got.data(), data, size) != 0)) std::abort();
  return 0;
}
