// Compressing and expanding byte vectors through the block stream and real
// files, as the archive code does.
#pragma once

#include "core/lzhuf/stream.h"
#include "support.h"

struct Expanded {
  int Result = 0;
  Bytes Data;
};

Bytes Compress(const Bytes& data, const StreamHooks& hooks = {});
Expanded Expand(const Bytes& stream, const StreamHooks& hooks = {});
