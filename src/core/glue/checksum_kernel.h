// xxHash for the checksums, compiled into the program (no library to load).
// The inner loop over many bytes has a second build for processors with
// AVX2 (checksum_avx2.cpp), chosen at run time: the same hash, about twice
// as fast, so that hashing a piece as it is copied costs little.
#pragma once

#define XXH_INLINE_ALL
#include <xxhash.h>

void ChecksumUpdateAvx2(XXH3_state_t* state, const void* bytes, size_t size);
