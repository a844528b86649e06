// Settings records and their injection into the programs an installer carries.
//
// Each such program holds an 8-byte InjectionMarker in its data, followed by
// room for a record. While its bytes pass through GlueTransfer with
// TransferInject, InjectRecord finds the marker and writes over it a tagged
// record:
//
//   offset 0  4  RecordTag  0x47335533 ("3U3G")
//          4  4  L          record length, signed; readers accept 0 < L < 2048
//          8  L  the record bytes, one Pc1 stream keyed with DefaultKey
//
// The marker is the 32-bit values 0x474C5531, 0x474C5532 ("1ULG2ULG"). It is
// found only when all 8 bytes lie in one block with at least one byte of the
// block after them; a record that does not fit in that block continues at the
// start of the next block, as the continuation of the same Pc1 stream.
#pragma once

#include <cstdint>

inline constexpr uint32_t InjectionMarkerFirst = 0x474C5531;   // "1ULG"
inline constexpr uint32_t InjectionMarkerSecond = 0x474C5532;  // "2ULG"
inline constexpr int InjectionMarkerSize = 8;
inline constexpr uint32_t RecordTag = 0x47335533;  // "3U3G"
inline constexpr int RecordHeaderSize = 8;
inline constexpr int32_t RecordMaxLength = 2047;

// Injection state; lives from SetInjection to the end of the next transfer.
extern const uint8_t* InjectionSource;  // next record byte to write
extern int32_t InjectionRemaining;      // record bytes still to write; 0 = no record
extern int InjectionScramble;
extern int RecordPlaced;  // the last record byte has been written
extern int RecordSplit;   // the record continues at the start of the next block
// Data bytes the hook has seen in the current transfer; once the marker is
// found, the marker's position in the data.
extern int32_t BytesSeen;

// Arms the injection for the next transfer.
void SetInjection(const uint8_t* record, int32_t length, int scramble);

// The data hook of an injecting transfer; works in place on the block.
// Returns 0 when it is no longer needed for this transfer.
int InjectRecord(uint8_t* block, int32_t length);

// Unscrambles a tagged record in place when its tag and length are valid;
// 1 then, else 0 and nothing changes. A record is unpacked once: the tag stays.
int UnpackRecord(uint8_t* record);

// Scrambles `length` bytes into a tagged record (tag, length, scrambled
// bytes) at `out`, which has room for RecordHeaderSize + length bytes; the
// form UnpackRecord reads. For records carried in a program's own data.
void PackRecord(uint8_t* out, const uint8_t* bytes, int32_t length);
