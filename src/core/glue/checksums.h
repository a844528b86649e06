// The hash of the CHECKSUMS entry (format in core/glue/format.h): XXH3-128, from
// xxHash, compiled into the program so that the installer needs nothing on
// the machine it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/glue/format.h"
#include "os/file.h"

struct PieceChecksum {
  uint8_t Bytes[ChecksumSize] = {};  // canonical order
  bool operator==(const PieceChecksum&) const = default;
};

// One running hash, for the piece being written.
void ChecksumStart();
void ChecksumAdd(const uint8_t* bytes, size_t size);
PieceChecksum ChecksumEnd();

// The hash of bytes in memory.
PieceChecksum ChecksumOf(const uint8_t* bytes, size_t size);

// The hash of `size` bytes of an open file from `offset` on; false when they
// cannot all be read.
bool ChecksumOfFile(FileHandle file, int64_t offset, int64_t size, PieceChecksum* checksum);
