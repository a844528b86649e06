// Shared by the fuzz targets: a scratch folder of the process, and writing an
// input to a file there (the readers under test read files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A folder of this process, made once.
const std::string& ScratchFolder();
// Writes the bytes to a file in the scratch folder; returns its path.
std::string WriteInput(const char* name, const uint8_t* data, size_t size);
// A file's bytes ("" when it cannot be read).
std::string ReadWhole(const std::string& path);
// Removes a folder and what it holds.
void RemoveTree(const std::string& path);
