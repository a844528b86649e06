// Building archives for tests: raw directories written byte by byte (to make
// what the writer never would), and small archives made with the writer.
#pragma once

#include <string>
#include <vector>

#include "core/glue/format.h"
#include "support.h"

GlueEntry MakeEntry(const char* name, uint8_t kind, uint8_t xor_byte, uint32_t offset, int32_t stored,
                    int32_t data, int32_t marker = -1);
GlueEntry MakeInline(const char* name, const Bytes& bytes, uint8_t length_byte);

// Writes body followed by the directory of `entries` (in the order of
// addition); the count goes into byte 0 of the first entry.
void WriteRawArchive(const std::string& path, const Bytes& body, std::vector<GlueEntry> entries,
                     int count = -1);

// Writes the hashes of an archive's CHECKSUMS entry anew for what its entries
// hold now: a changed piece that the checksums no longer find, as somebody
// who changes an installer on purpose can make it.
void Rehash(const std::string& path);

// Arms the latch and closes whatever an earlier test left open.
void ResetGlue();
