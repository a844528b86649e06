// The built-in texts: the defaults of the screensaver's three settings-window
// lines and of the installer's messages, and the two saver texts the saver
// record carries. They travel in the program's data as the
// DefaultTextsRecord, a tagged record scrambled like the settings records,
// which start-up unpacks before the settings are loaded.
#pragma once

#include <array>
#include <cstdint>

// Record layout (offsets in the record's bytes after its 8-byte tag):
//   0   48  SaverMsg1     48  48  SaverMsg2     96  48  SaverMsg3
//   144 64  MsgQuestion   208 64  MsgInstalled  272 64  MsgError
//   336 64  MsgDecompr    400 48  saver text A  448 40  saver text B
inline constexpr int DefaultTextsLength = 488;

extern std::array<uint8_t, 8 + DefaultTextsLength> DefaultTextsRecord;

// The product's home page: the default of Url and the link of the built-in
// settings screen (a setting of the build, at most 127 characters).
extern const char* const HomePageUrl;

// After UnpackRecord(DefaultTextsRecord):
const char* BuiltInSaverMsg(int index);    // 0..2
const char* BuiltInMessage(int slot);      // 0, 1, 2, 4; slot 3 is ""
const char* BuiltInSaverTextA();           // at most 47 characters
const char* BuiltInSaverTextB();           // at most 39 characters

// Puts the record back in its scrambled form (a new run in the same process).
void ResetDefaultTexts();
