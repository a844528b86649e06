/*
 * Calls a function of the run-time library by name, lets it describe a window as lines of text,
 * and returns one line's value. A missing function or a negative result gives an empty string.
 */
#include <cstring>

#include "os/wide.h"
#include "core/records/records.h"
#include "programs/screensaver/windows/saver.h"

using DescribeFunction = int (*)(const unsigned char*, int, const char*, char*, int);

std::string LibraryLine(const SaverContext& context, const char* function, const char* key) {
  auto describe = reinterpret_cast<DescribeFunction>(
      reinterpret_cast<void*>(GetProcAddress(context.Library, function)));
  if (describe == nullptr) return std::string();
  char out[2048];
  std::string folder = Narrow(context.Folder);
  if (describe(context.Record, SaverRecordSize, folder.c_str(), out, sizeof out) < 0) return std::string();
  std::string text = out;
  std::string prefix = std::string(key) + ": ";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // For key "picture", the line "picture: a.bmp" gives "a.bmp"; the first matching line wins.
    if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return std::string();
}
