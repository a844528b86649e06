// The document associations the program reads to open a web address or a
// document: on Windows the registry's own keys under HKEY_CLASSES_ROOT; on
// Linux, standing in for them, every kind of document maps to one class
// whose open command is  xdg-open "%1"  when xdg-open is on PATH, and
// otherwise no kind has a class.
#pragma once

#include <cstdint>

using HKEY = intptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;

long RegOpenKey(HKEY root, const char* subkey, HKEY* key);
// name null: the key's default value. size in: the buffer's size; out: the
// bytes stored (with the terminator).
long RegQueryValueEx(HKEY key, const char* name, uint32_t* reserved, uint32_t* type, uint8_t* data, uint32_t* size);
long RegCloseKey(HKEY key);

// Expands %NAME% references from the environment; returns the size needed
// (with the terminator).
uint32_t ExpandEnvironmentStrings(const char* text, char* out, uint32_t size);

// Tests: a value for a key (replacing the host's answer), or back to the host.
void SetRegistryValueForTesting(const char* subkey, const char* value, uint32_t type);
void ResetRegistryForTesting();
