/*
 * Answers queries for document classes from one of three sources: values set by a test, the
 * Windows registry, or elsewhere a fixed answer built on xdg-open. RegOpenKey hands out a number
 * and remembers the subkey under it; RegQueryValueEx looks that subkey up afresh, so a value can
 * change between the two calls. RegCloseKey forgets the number. The tables are plain globals
 * without a lock.
 */
#include "os/registry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "os/process.h"
#ifdef _WIN32
#include "os/registry_system.h"
#endif

namespace {

constexpr char DocumentClass[] = "LumivertDocument";
constexpr char OpenCommandKey[] = "LumivertDocument\\shell\\Open\\Command";

struct Value {
  std::string Text;
  uint32_t Type = REG_SZ;
};

std::map<std::string, Value> TestValues;
bool Testing = false;
std::map<HKEY, std::string> OpenKeys;
HKEY NextKey = 1;

bool Lookup(const std::string& subkey, Value* value) {
  // While testing, the host is not asked at all: a subkey without a test value counts as absent.
  if (Testing) {
    auto found = TestValues.find(subkey);
    if (found == TestValues.end()) return false;
    *value = found->second;
    return true;
  }
#ifdef _WIN32
  // The system's own registry.
  return ReadClassesRootValue(subkey, nullptr, &value->Text, &value->Type);
#else
  if (!ProgramOnPath("xdg-open")) return false;
  // The association takes two lookups: ".pdf" gives the class name, and that class's open command
  // key gives the command.
  if (!subkey.empty() && subkey[0] == '.') {
    *value = Value{DocumentClass, REG_SZ};
    return true;
  }
  if (subkey == OpenCommandKey) {
    *value = Value{"xdg-open \"%1\"", REG_SZ};
    return true;
  }
  return false;
#endif
}

}  // namespace

long RegOpenKey(HKEY root, const char* subkey, HKEY* key) {
  Value v;
  // A key opens only when it has a default value to read.
  if (root != HKEY_CLASSES_ROOT || subkey == nullptr || key == nullptr || !Lookup(subkey, &v)) {
    return ERROR_FILE_NOT_FOUND;
  }
  *key = NextKey++;
  OpenKeys[*key] = subkey;
  return ERROR_SUCCESS;
}

long RegQueryValueEx(HKEY key, const char* name, uint32_t* /*reserved*/, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
  auto open = OpenKeys.find(key);
  Value v;
  if (open == OpenKeys.end() || name != nullptr || !Lookup(open->second, &v)) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v.Type;
  // The terminator counts, so "LumivertDocument" with its 16 characters needs 17 bytes. A call
  // with null data gets this size along with the 234 result.
  uint32_t need = static_cast<uint32_t>(v.Text.size() + 1);
  if (data == nullptr || size == nullptr || *size < need) {
    if (size) *size = need;
    return 234;  // more data
  }
  std::memcpy(data, v.Text.c_str(), need);
  *size = need;
  return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key) {
  OpenKeys.erase(key);
  return ERROR_SUCCESS;
}

uint32_t ExpandEnvironmentStrings(const char* text, char* out, uint32_t size) {
#ifdef _WIN32
  std::string result = ExpandWithEnvironment(text ? text : "");
#else
  std::string result;
  for (const char* p = text; *p != '\0';) {
    const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
    // "%%" holds no name, so its first percent sign is copied as it stands; an unset name keeps
    // its percent signs.
    if (close != nullptr && close > p + 1) {
      std::string name(p + 1, close);
      const char* v = std::getenv(name.c_str());
      result += v ? v : std::string(p, close + 1);
      p = close + 1;
    } else {
      result += *p++;
    }
  }
#endif
  auto need = static_cast<uint32_t>(result.size() + 1);
  if (out != nullptr && size >= need) std::memcpy(out, result.c_str(), need);
  return need;
}

void SetRegistryValueForTesting(const char* subkey, const char* value, uint32_t type) {
  // A null value switches testing on too, so the key then reads as absent.
  Testing = true;
  if (value == nullptr) {
    TestValues.erase(subkey);
  } else {
    TestValues[subkey] = Value{value, type};
  }
}

void ResetRegistryForTesting() {
  Testing = false;
  TestValues.clear();
}
