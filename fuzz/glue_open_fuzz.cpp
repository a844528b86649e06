// Arbitrary file bytes opened as an archive: the probe, every lookup, the
// checks and the extraction of every entry.
#include <cstdint>

#include "fuzz_support.h"
#include "core/glue/glue.h"
#include "core/glue/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = WriteInput("archive", data, size);
  GlueResetErrors(0);
  if (GlueOpen(path.c_str()) == InvalidFile) return 0;
  char reason[GlueReasonSize];
  GlueVerifyDirectory(reason);
  FileHandle sink = FileOpenDiscard();
  for (int i = 0; i < GlueEntryCount(); ++i) {
    const GlueEntry* e = GlueEntryAt(i);
    char name[GlueNameSize + 1];
    EntryNameText(*e, name);
    GlueFind(name, FindData | FindInline);
    GlueStoredSize(name);
    uint8_t inline_bytes[16];
    int length = 0;
    GlueReadInline(name, inline_bytes, &length);
    GlueSetExtractHandle(sink);
    GlueExtract(name, nullptr);
    GlueSetExtractTarget(nullptr);
    uint8_t memory[4096];
    GlueReadToMemory(name, memory, sizeof memory);
    GlueVerifyEntry(i, reason);
    GlueNameIsSafe(name);
    // The window a settings record would take, read without the rest.
    uint8_t window[64];
    if (!EntryIsInline(*e)) GlueReadEntryData(name, EntryMarkerPosition(*e), window, sizeof window);
  }
  GlueVerifyChecksums(reason);
  GlueVerifyArchive(reason);
  FileClose(sink);
  GlueClose(GlueReaderHandle());
  return 0;
}
