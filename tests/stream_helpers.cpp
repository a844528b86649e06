/*
 * Passes byte vectors through the stream code by way of files in a scratch folder, which is
 * removed when the helper returns. Both handles are closed before the output is read back.
 */
#include "stream_helpers.h"

#include "core/lzhuf/stream.h"

Bytes Compress(const Bytes& data, const StreamHooks& hooks) {
  ScratchDir dir;
  WriteAll(dir / "in", data);
  FileHandle in = FileOpenRead((dir / "in").c_str());
  FileHandle out = FreshOutput(dir / "out");
  CompressStream(in, out, static_cast<int32_t>(data.size()), hooks);
  FileClose(in);
  FileClose(out);
  return ReadAll(dir / "out");
}

Expanded Expand(const Bytes& stream, const StreamHooks& hooks) {
  ScratchDir dir;
  WriteAll(dir / "in", stream);
  FileHandle in = FileOpenRead((dir / "in").c_str());
  FileHandle out = FreshOutput(dir / "out");
  Expanded e;
  // Data is filled even when this reports failure, so tests can check partial output.
  e.Result = ExpandStream(in, out, hooks);
  FileClose(in);
  FileClose(out);
  e.Data = ReadAll(dir / "out");
  return e;
}
