// The settings records that make the installer and screensaver programs of
// an installer belong to one project. The build writes them over a marker in
// each program (glue/inject.h); the programs read them back.
//
// Text fields are 8-bit texts zero-padded to the field; a text that fills its
// field has no terminator, so readers bound every text by its width. Numbers
// are little-endian. Both records start from fixed initial contents; the
// build overwrites the fields it owns before each injection.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// SaverRecord, 1004 bytes, in the screensaver program ("SCRSAVER").
inline constexpr int SaverRecordSize = 1004;
enum SaverRecordField : int {
  SaverFixed7 = 0,           // 4   the value 7
  SaverExeName = 4,          // 128 projector file name, last four characters ".exe"
  SaverName = 132,           // 64  the screensaver name: that name without its extension
  SaverMessage1 = 196,       // 48  SaverMsg1
  SaverMessage2 = 244,       // 48  SaverMsg2
  SaverMessage3 = 292,       // 48  SaverMsg3
  SaverTextA = 340,          // 48  built-in saver text A
  SaverReserved1 = 388,      // 296 reserved
  SaverTextB = 684,          // 40  built-in saver text B
  SaverReserved2 = 724,      // 20  reserved
  SaverClass1 = 744,         // 16  "ShockwaveFlash"
  SaverClass2 = 760,         // 16  "Shockwave Flash"
  SaverClass3 = 776,         // 16  "ASIMainWndClass"
  SaverClass4 = 792,         // 12  "ImlWinCls"
  SaverClass5 = 804,         // 20  "ImlWinBackdropClass"
  SaverClass6 = 824,         // 16  "APWMainClass"
  SaverLibrary = 840,        // 9   "kvst.dll", the run-time library
  SaverInteractive = 849,    // 1   3 when interactive, else 0
  SaverHasPreview = 850,     // 1   nonzero when the installer carries a "PREVIEW" entry
  SaverFlag851 = 851,        // 1   1
  SaverLinkUrl = 852,        // 128 the web link's address
  SaverLinkX = 980,          // 4   signed; -1 = no link
  SaverLinkY = 984,          // 4
  SaverLinkWidth = 988,      // 4
  SaverLinkHeight = 992,     // 4
  SaverFixed8 = 996,         // 4   the value 8
  SaverFixed1 = 1000,        // 4   the value 1
};

// ---------------------------------------------------------------------------
// InstallerRecord, 848 bytes, in the installer program ("INSTALLER").
inline constexpr int InstallerRecordSize = 848;
enum InstallerRecordField : int {
  InstallerFixed7 = 0,        // 4   the value 7
  InstallerReserved = 4,      // 20  reserved
  InstallerSaverName = 24,    // 64  the screensaver's file name, ".scr"
  InstallerProjector = 88,    // 64  the projector's file name, ".exe"
  InstallerFixed2a = 152,     // 64  "2a", never written
  InstallerExtraName = 216,   // 64  the extra file's name; empty when there is none
  InstallerMessages = 280,    // 5 x 64: question, installed, error, reserved, unpacking
  InstallerYes = 600,         // 32  "Yes"
  InstallerNo = 632,          // 32  "No"
  InstallerCompressed = 664,  // 4   low byte of CompressInstaller
  InstallerAction = 668,      // 4   0 nothing, 1 start the saver, 2 display settings, 3 readme
  InstallerReadme = 672,      // 64  the readme's file name; empty unless the action is 3
  InstallerLibrary = 736,     // 12  "kvst.dll"
  InstallerDisplayCommand = 748,  // 52 the command that opens the display settings
  InstallerDllEntry = 800,    // 4   "DLL"
  InstallerExtraEntry = 804,  // 8   "EXTRA"
  InstallerPreviewEntry = 812,   // 8  "PREVIEW"
  InstallerSettingEntry = 820,   // 8  "SETTING"
  InstallerSaverEntry = 828,  // 12  "SCRSAVER"
  InstallerProgressTotal = 840,  // 4 the build's size total for its progress bar; else 7
  InstallerFixed12 = 844,     // 4   the bytes 12 12 12 12 (hex)
};
inline constexpr int InstallerMessageWidth = 64;

// Actions after installing, as the installer record counts them.
enum InstallerActionCode : int { ActionNothing = 0, ActionStartSaver = 1, ActionDisplaySettings = 2, ActionReadme = 3 };

// Fills a record with its fixed initial contents (zero elsewhere).
void InitSaverRecord(uint8_t record[SaverRecordSize]);
void InitInstallerRecord(uint8_t record[InstallerRecordSize]);

// Fills the field with width zero bytes, then copies at most width
// characters of the text.
void SetRecordText(uint8_t* field, const char* text, int width);
// A text field read back, bounded by its width.
std::string RecordText(const uint8_t* field, int width);
