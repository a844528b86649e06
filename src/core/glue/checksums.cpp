/*
 * Computes XXH3-128 hashes of pieces in memory, in open files, or fed in block by block. The
 * block-by-block hash lives in one shared state, so a start must come before the adds and the end
 * after them. The other two hash in a local state and can run in between without disturbing it.
 */
#include "core/glue/checksums.h"

#include <cstring>

#include "core/glue/checksum_kernel.h"
#include "core/glue/internal.h"

namespace {

XXH3_state_t Running;

void UpdateBaseline(XXH3_state_t* state, const void* bytes, size_t size) { XXH3_128bits_update(state, bytes, size); }

using UpdateFunction = void (*)(XXH3_state_t*, const void*, size_t);

UpdateFunction ChooseUpdate() {
#if defined(LUMIVERT_CHECKSUM_AVX2)
  __builtin_cpu_init();  // this may run before the run-time's own constructors
  if (__builtin_cpu_supports("avx2")) return ChecksumUpdateAvx2;
#endif
  return UpdateBaseline;
}

// Set during static initialisation, so no hashing may happen in another file's constructors that
// run earlier.
const UpdateFunction Update = ChooseUpdate();

PieceChecksum Canonical(XXH128_hash_t hash) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, hash);
  PieceChecksum out;
  static_assert(sizeof canonical.digest == sizeof out.Bytes, "a checksum is 16 bytes");
  std::memcpy(out.Bytes, canonical.digest, sizeof out.Bytes);
  return out;
}

}  // namespace

void ChecksumStart() { XXH3_128bits_reset(&Running); }

void ChecksumAdd(const uint8_t* bytes, size_t size) { Update(&Running, bytes, size); }

PieceChecksum ChecksumEnd() { return Canonical(XXH3_128bits_digest(&Running)); }

PieceChecksum ChecksumOf(const uint8_t* bytes, size_t size) {
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  Update(&state, bytes, size);
  return Canonical(XXH3_128bits_digest(&state));
}

bool ChecksumOfFile(FileHandle file, int64_t offset, int64_t size, PieceChecksum* checksum) {
  static uint8_t buffer[1 << 16];
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  if (size > 0 && FileSeek(file, offset, SeekStart) < 0) return false;
  while (size > 0) {
    // 70000 bytes are read as 65536, then 4464.
    size_t want = size < static_cast<int64_t>(sizeof buffer) ? static_cast<size_t>(size) : sizeof buffer;
    int64_t got = FileRead(file, buffer, want);
    // A short read fails the whole hash and leaves *checksum untouched.
    if (got != static_cast<int64_t>(want)) return false;
    // Must come before the offset advances, since it needs the file position of the buffer's first
    // byte, and before hashing.
    GlueUnsignBytes(file, offset, buffer, got);
    offset += got;
    Update(&state, buffer, want);
    size -= got;
  }
  *checksum = Canonical(XXH3_128bits_digest(&state));
  return true;
}
