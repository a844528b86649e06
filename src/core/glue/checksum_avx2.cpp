// Compiled with AVX2 enabled; called only where the processor has it.
#include "core/glue/checksum_kernel.h"

void ChecksumUpdateAvx2(XXH3_state_t* state, const void* bytes, size_t size) {
  XXH3_128bits_update(state, bytes, size);
}
