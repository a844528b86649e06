// The glue archive: named pieces of data appended to a file, found through a
// directory of fixed 40-byte entries at the very end of that file.
//
//   offset 0                                                      end of file
//   +----------------------------------------+-------+-----+-----+--------+
//   | stored bytes of the data entries, each | entry | ... |entry| entry  |
//   | at its Offset (other bytes may lie     | added |     |added| added  |
//   | between them, e.g. a program image)    | last  |     |2nd  | first  |
//   +----------------------------------------+-------+-----+-----+--------+
//                                            |<--- directory: n x 40 ---->|
//
// The directory (1 <= n <= 16 entries) is one Pc1 stream keyed with
// DirectoryKey, running from its first byte (the entry added last) to the end
// of the file. The entry added first is always a data entry: its byte 0 holds
// the entry count and its Magic is the one readers test. There is no header,
// length field or trailer; a reader finds n by probing (see GlueOpen).
//
// All numbers are little-endian. Fields are read and written one at a time
// through the helpers below, never by copying a struct to or from disk.
#pragma once

#include <cstdint>
#include <cstring>

#include "os/bytes.h"

// Entry layout. The inline data of an inline entry overlays bytes 23..38.
enum GlueEntryField : int {
  EntryCountField = 0,        // 1  count (entry added first) / inline length / 0
  EntryKindField = 1,         // 1  KindPlain, KindCompressed or KindInline
  EntryXorField = 2,          // 1  XOR byte of a plain entry's stored bytes, 0 = none
  EntryNameField = 3,         // 16 name, zero-padded, compared without case
  EntryOffsetField = 19,      // 4  unsigned: file offset of the first stored byte
  EntryStoredSizeField = 23,  // 4  signed: bytes stored at Offset
  EntryDataSizeField = 27,    // 4  signed: bytes of data before compression
  EntryMarkerField = 31,      // 4  signed: settings-marker position in the data, -1 none
  EntrySizeField = 35,        // 1  40
  EntryMagicField = 36,       // 4  GlueMagic ("EULG" in the file)
  EntryInlineField = 23,      // 16 inline bytes (inline entries only)
};

inline constexpr int GlueEntrySize = 40;
inline constexpr int GlueNameSize = 16;     // 15 characters and a terminator
inline constexpr int GlueInlineMax = 16;
inline constexpr int GlueDirectorySlots = 16;  // what a reader probes for
inline constexpr int GlueMaxEntries = 15;   // what a writer stores: a 16th would read as count 0
inline constexpr uint32_t GlueMagic = 0x474C5545;  // "GLUE" as a four-character code

enum GlueKind : uint8_t { KindPlain = 0, KindCompressed = 1, KindInline = 0xFF };

// Kinds accepted by GlueFind.
enum GlueFindKinds : int { FindData = 1, FindInline = 2 };

// The two key texts of the Pc1 scrambler. They are part of the file format:
// every program that reads or writes these archives and the settings records
// (the tool, the installer and the screensaver) must use the same texts. They
// hide the directory and the records from casual view; they are no secret.
inline constexpr char DefaultKey[] = "Lumivert";  // settings records
inline constexpr char DirectoryKey[] = "Glue";    // archive directory

struct GlueEntry {
  uint8_t Bytes[GlueEntrySize];
};
static_assert(sizeof(GlueEntry) == GlueEntrySize, "a directory entry is 40 bytes");

// Field access.
inline uint8_t EntryCount(const GlueEntry& e) { return e.Bytes[EntryCountField]; }
inline uint8_t EntryKind(const GlueEntry& e) { return e.Bytes[EntryKindField]; }
inline uint8_t EntryXorByte(const GlueEntry& e) { return e.Bytes[EntryXorField]; }
inline bool EntryIsInline(const GlueEntry& e) { return e.Bytes[EntryKindField] == KindInline; }
inline uint32_t EntryOffset(const GlueEntry& e) { return LoadU32(e.Bytes + EntryOffsetField); }
inline int32_t EntryStoredSize(const GlueEntry& e) { return LoadI32(e.Bytes + EntryStoredSizeField); }
inline int32_t EntryDataSize(const GlueEntry& e) { return LoadI32(e.Bytes + EntryDataSizeField); }
inline int32_t EntryMarkerPosition(const GlueEntry& e) { return LoadI32(e.Bytes + EntryMarkerField); }
inline uint32_t EntryMagic(const GlueEntry& e) { return LoadU32(e.Bytes + EntryMagicField); }
inline const uint8_t* EntryInlineData(const GlueEntry& e) { return e.Bytes + EntryInlineField; }

// The name as a terminated text (at most 16 characters when the field is full).
inline void EntryNameText(const GlueEntry& e, char out[GlueNameSize + 1]) {
  std::memcpy(out, e.Bytes + EntryNameField, GlueNameSize);
  out[GlueNameSize] = '\0';
}

// Sets the name, cut at 16 bytes and zero-padded.
inline void SetEntryName(GlueEntry& e, const char* name) {
  std::memset(e.Bytes + EntryNameField, 0, GlueNameSize);
  for (int i = 0; i < GlueNameSize && name[i] != '\0'; ++i) {
    e.Bytes[EntryNameField + i] = static_cast<uint8_t>(name[i]);
  }
}

// Compares a name with the entry's name without regard to ASCII case; a name
// is compared over at most 16 bytes, like the field.
inline bool EntryNameIs(const GlueEntry& e, const char* name) {
  for (int i = 0; i < GlueNameSize; ++i) {
    auto a = static_cast<uint8_t>(e.Bytes[EntryNameField + i]);
    auto b = static_cast<uint8_t>(name[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<uint8_t>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The CHECKSUMS entry, written last into every archive Lumivert makes: a
// plain entry (XOR byte 0) whose data is a hash of every other entry, so
// that a changed byte in any piece is found before the piece is used. A
// reader that does not know it sees one more plain entry; an archive without
// it is still read, its plain pieces then checked for place and size only.
// The hash finds damage; it is no signature.
//
//   offset 0   8  ChecksumsTagField   "XXH3-128", the hash used (no terminator)
//          8   4  ChecksumsCountField n: the entries covered, those added
//                                     before this one (all the others)
//         12  16n ChecksumsHashField  for entry i (0 = the entry added first)
//                                     the XXH3-128 hash of its stored bytes,
//                                     for an inline entry of its inline bytes,
//                                     in the canonical byte order (big-endian,
//                                     as xxh128sum prints it)
inline constexpr char ChecksumsEntryName[] = "CHECKSUMS";
inline constexpr char ChecksumsTag[] = "XXH3-128";
enum ChecksumsField : int {
  ChecksumsTagField = 0,
  ChecksumsCountField = 8,
  ChecksumsHashField = 12,
};
inline constexpr int ChecksumSize = 16;
inline constexpr int32_t ChecksumsDataSize(int covered) { return ChecksumsHashField + ChecksumSize * covered; }
static_assert(sizeof ChecksumsTag - 1 == ChecksumsCountField, "the tag fills its field");

// TransferFlags: the word that steers GlueTransfer.
using TransferFlags = uint32_t;
inline constexpr TransferFlags TransferXorMask = 0xFF;        // the XOR byte, 0 = none
inline constexpr TransferFlags TransferCompress = 0x100;      // write through the compressor
inline constexpr TransferFlags TransferExpand = 0x200;        // read through the expander
inline constexpr TransferFlags TransferInject = 0x1000;       // inject the settings record
inline constexpr TransferFlags TransferDescramble = 0x2000;   // plain copy: output unscrambled
inline constexpr TransferFlags TransferToMemory = 0x10000;    // plain copy into memory
inline constexpr TransferFlags TransferRescramble = 0x80000;  // plain copy: hook sees clear data
// Clearing the XOR byte also clears bit 31.
inline constexpr TransferFlags TransferXorClear = ~(TransferXorMask | 0x80000000u);
