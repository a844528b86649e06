// The generator of the LZHUF reference vectors, for tests and benchmarks: the
// same kind, size and seed give the same bytes as tests/data/gen.py.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// kind: random, text, run, spaces, allbytes, mixed, sparse.
Bytes Generate(const std::string& kind, size_t size, uint32_t seed);
