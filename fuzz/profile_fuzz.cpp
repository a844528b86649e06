// Arbitrary INI text: the private-profile reader, LoadSettings, and a write
// that must keep everything else in the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/start/app.h"
#include "fuzz_support.h"
#include "core/glue/inject.h"
#include "os/profile.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    std::string config = ScratchFolder() + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::string folder = config + "/lumivert";
    std::string command = "mkdir -p '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    return true;
  }();
  (void)ready;
  std::string ini = WriteInput("config/lumivert/Lumivert.ini", data, size);
  ResetRunState();
  UnpackRecord(DefaultTextsRecord.data());
  LoadSettings();
  char buffer[300];
  GetPrivateProfileString("Lumivert", "ProjectorFile", "", buffer, sizeof buffer, IniFileName);
  GetPrivateProfileInt("Lumivert", "CompressInstaller", 0, IniFileName);
  GetPrivateProfileString("other", "key", "d", buffer, sizeof buffer, IniFileName);
  // A write of one key, then that key reads back as written.
  if (WritePrivateProfileString("Lumivert", "FuzzKey", "value", IniFileName)) {
    GetPrivateProfileString("Lumivert", "FuzzKey", "", buffer, sizeof buffer, IniFileName);
    if (std::strcmp(buffer, "value") != 0) std::abort();
  }
  SaveSettings();

  // The same writes one by one and in one update leave the same file.
  std::string one = WriteInput("one.ini", data, size);
  std::string all = WriteInput("all.ini", data, size);
  struct Write {
    const char* Key;
    const char* Value;
  };
  const Write writes[] = {{"ProjectorFile", "/a"}, {"Url", nullptr}, {"New", "v"}, {"ProjectorFile", nullptr}};
  for (const Write& w : writes) WritePrivateProfileString("Lumivert", w.Key, w.Value, one.c_str());
  ProfileBeginUpdate(all.c_str());
  for (const Write& w : writes) WritePrivateProfileString("Lumivert", w.Key, w.Value, all.c_str());
  ProfileEndUpdate();
  if (ReadWhole(one) != ReadWhole(all)) std::abort();
  return 0;
}
