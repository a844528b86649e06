// The installer program on a record and an archive it did not make: the
// first 848 bytes are the record (tagged and scrambled as a build writes it),
// the rest is the installer file itself. It lists, checks and installs into a
// scratch folder, and must never write anywhere else.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "core/glue/inject.h"
#include "os/file.h"
#include "core/records/records.h"
#include "programs/installer/linux/installer.h"

namespace {

int Run(std::vector<std::string> args, const uint8_t* area, size_t size) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return RunInstaller(static_cast<int>(args.size()), argv.data(), area, size);
}

size_t Entries(const std::string& folder) {
  std::error_code ignored;
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator();
       it.increment(ignored)) {
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t area[RecordHeaderSize + InstallerRecordSize] = {};
  size_t record = size < InstallerRecordSize ? size : InstallerRecordSize;
  uint8_t content[InstallerRecordSize] = {};
  if (record > 0) std::memcpy(content, data, record);
  PackRecord(area, content, InstallerRecordSize);
  std::string self = WriteInput("setup.exe", data + record, size - record);
  SetOwnModulePath(self.c_str());
  std::string target = ScratchFolder() + "/target/inside";
  // The registration of an install goes to a home of the run's own.
  setenv("HOME", (ScratchFolder() + "/target").c_str(), 1);
  setenv("XDG_DATA_HOME", (ScratchFolder() + "/target/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (ScratchFolder() + "/target/config").c_str(), 1);
  // No desktop session: nothing the archive holds is ever started.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  size_t before = Entries(ScratchFolder());
  Run({"installer", "--list"}, area, sizeof area);
  Run({"installer", "--check"}, area, sizeof area);
  int status = Run({"installer", "--yes", "--target", target}, area, sizeof area);
  // Nothing outside the target: the scratch folder holds the same entries
  // (plus the target's parent when the install made it).
  size_t after = Entries(ScratchFolder());
  if (after > before + 1) std::abort();
  if (status != 0 && Entries(target) != 0) std::abort();  // a failure leaves nothing
  RemoveTree(ScratchFolder() + "/target");
  SetOwnModulePath(nullptr);
  return 0;
}
