// Arbitrary command-line text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/start/app.h"
#include "app/shell/frame.h"
#include "app/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  ResetRunState();
  SetCommandLine(text.c_str());
  ParseCommandLine();
  // Whatever the text, the fields stay terminated within their size.
  if (std::strlen(Settings.ProjectorFile) > 255 || std::strlen(Settings.ExtraFile) > 255 ||
      std::strlen(Settings.Installer) > 255 || AutoMode < 0 || AutoMode > 2) {
    std::abort();
  }
  return 0;
}
