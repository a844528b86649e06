// Checks of an archive that the reader has open, for the tools and the
// installer program: is every piece where the directory says, and does every
// compressed piece expand, block check by block check, to its stated size?
//
// GlueOpen trusts a directory whose probe succeeds; these checks are what a
// program does before it relies on a file that somebody else may have made.
#pragma once

#include <cstddef>

#include "core/glue/format.h"
#include "core/lzhuf/stream.h"

inline constexpr size_t GlueReasonSize = 160;

// The directory as a whole: at least one entry, no more entries than the
// probe found, the entry added first a data entry. 1 when sound, else 0 with
// a reason ("damaged directory: ...").
int GlueVerifyDirectory(char reason[GlueReasonSize]);

// One entry (0 = the entry added first): a plain name of at most 15 characters, kind, sizes, offsets inside the file
// before the directory, the marker position, and for a compressed entry its
// block framing over exactly StoredSize bytes and its expansion to DataSize
// (with `progress` told of the expansion). 1 when sound, else 0 with a reason
// naming the entry.
int GlueVerifyEntry(int index, char reason[GlueReasonSize], const StreamProgress& progress = {});

// The CHECKSUMS entry, when the archive has one: the last entry, covering
// every other, and every entry's stored bytes (inline bytes) hash to what it
// holds. 1 when sound or absent, else 0 with a reason naming the entry.
int GlueVerifyChecksums(char reason[GlueReasonSize]);

// 1 when the open archive carries a CHECKSUMS entry. Without one (an older
// or a foreign archive) the checks below find damage in compressed pieces
// but check plain pieces for place and size only.
int GlueArchiveHasChecksums();

// The one check every reader makes before it relies on an archive: the
// directory, every entry, then the checksums, as above. 1 when all are
// sound, else 0 with the first reason found.
int GlueVerifyArchive(char reason[GlueReasonSize], const StreamProgress& progress = {});

// 1 when an entry name can serve as a file name inside a folder: not empty, not ".",
// no '/', '\', "..", or control characters.
int GlueNameIsSafe(const char* name);

// The entry's name made printable for messages (control and non-ASCII bytes
// shown as '?').
void GluePrintableName(const GlueEntry& entry, char out[GlueNameSize + 1]);
