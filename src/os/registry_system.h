// The system's registry and environment on Windows, for registry.cpp, whose
// header names HKEY and the registry's constants itself and so cannot stand
// beside windows.h.
#pragma once

#include <cstdint>
#include <string>

// The value (name null: the key's default value) of a key under
// HKEY_CLASSES_ROOT as UTF-8, with its type; false when there is none.
bool ReadClassesRootValue(const std::string& subkey, const char* name, std::string* text, uint32_t* type);

// %NAME% references replaced from the environment (ExpandEnvironmentStringsW).
std::string ExpandWithEnvironment(const char* text);
