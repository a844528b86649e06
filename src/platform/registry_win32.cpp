// The document associations on Windows: the registry's own keys under
// HKEY_CLASSES_ROOT, read through platform/registry_system.h. A key is
// opened by name here and read when its value is asked for.
#include <cstring>
#include <map>
#include <string>

#include "platform/registry.h"
#include "platform/registry_system.h"

namespace {

std::map<HKEY, std::string> OpenKeys;
HKEY NextKey = 1;

}  // namespace

long RegOpenKey(HKEY root, const char* subkey, HKEY* key) {
  if (root != HKEY_CLASSES_ROOT || subkey == nullptr || key == nullptr || !ClassesRootKeyExists(subkey)) {
    return ERROR_FILE_NOT_FOUND;
  }
  *key = NextKey++;
  OpenKeys[*key] = subkey;
  return ERROR_SUCCESS;
}

long RegQueryValueEx(HKEY key, const char* name, uint32_t* /*reserved*/, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
  auto open = OpenKeys.find(key);
  std::string text;
  uint32_t kind = 0;
  if (open == OpenKeys.end() || !ReadClassesRootValue(open->second, name, &text, &kind)) return ERROR_FILE_NOT_FOUND;
  if (type) *type = kind;
  auto need = static_cast<uint32_t>(text.size() + 1);
  if (data == nullptr || size == nullptr || *size < need) {
    if (size) *size = need;
    return 234;  // more data
  }
  std::memcpy(data, text.c_str(), need);
  *size = need;
  return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key) {
  OpenKeys.erase(key);
  return ERROR_SUCCESS;
}

uint32_t ExpandEnvironmentStrings(const char* text, char* out, uint32_t size) {
  std::string result = ExpandWithEnvironment(text ? text : "");
  auto need = static_cast<uint32_t>(result.size() + 1);
  if (out != nullptr && size >= need) std::memcpy(out, result.c_str(), need);
  return need;
}
