// Arbitrary files as pictures and as projectors.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/start/app.h"
#include "app/checks/checks.h"
#include "fuzz_support.h"
#include "ui/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs once per process, so the headless setup is not repeated for each
  // input.
  static bool quiet = [] {
    ui::headless::Reset();
    ui::headless::UseConsole(true);  // message dialogs are written out
    return true;
  }();
  (void)quiet;
  std::string path = WriteInput("input", data, size);
  ResetRunState();
  int result = CheckBmpFile(path.c_str());
  // Any result outside this range aborts, which the fuzzer records as a failure.
  if (result < BmpAccepted || result > BmpCoreHeader) std::abort();
  // Checked by path without a handle, then by handle without a path.
  CheckProjector(0, InvalidFile, path.c_str());
  FileHandle f = FileOpenRead(path.c_str());
  CheckProjector(0, f, nullptr);
  FileClose(f);
  return 0;
}
