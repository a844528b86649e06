// The settings records that make the installer and screensaver programs of
// an installer belong to one project. The build writes them over a marker in
// each program (core/glue/inject.h); the programs read them back.
//
// Text fields are 8-bit texts zero-padded to the field; a text that fills its
// field has no terminator, so readers bound every text by its width. Numbers
// are little-endian. Both records start from fixed initial contents; the
// build overwrites the fields it owns before each injection.
#pragma once

#include <cstdint>
#include <string>

// Each field is an offset and a width in bytes (Width), side by side; the
// lists at the end hold that the fields tile each record exactly.

// ---------------------------------------------------------------------------
// SaverRecord, 1004 bytes, in the screensaver program ("SCRSAVER").
inline constexpr int SaverRecordSize = 1004;
inline constexpr int SaverFixed7 = 0, SaverFixed7Width = 4;              // the value 7
inline constexpr int SaverExeName = 4, SaverExeNameWidth = 128;          // the projector's file name, ending ".exe"
inline constexpr int SaverName = 132, SaverNameWidth = 64;               // the screensaver name (no extension)
inline constexpr int SaverMessage1 = 196, SaverMessage1Width = 48;       // SaverMsg1
inline constexpr int SaverMessage2 = 244, SaverMessage2Width = 48;       // SaverMsg2
inline constexpr int SaverMessage3 = 292, SaverMessage3Width = 48;       // SaverMsg3
inline constexpr int SaverTextA = 340, SaverTextAWidth = 48;             // built-in saver text A
inline constexpr int SaverReserved1 = 388, SaverReserved1Width = 296;    // reserved
inline constexpr int SaverTextB = 684, SaverTextBWidth = 40;             // built-in saver text B
inline constexpr int SaverReserved2 = 724, SaverReserved2Width = 20;     // reserved
inline constexpr int SaverClass1 = 744, SaverClass1Width = 16;           // "ShockwaveFlash"
inline constexpr int SaverClass2 = 760, SaverClass2Width = 16;           // "Shockwave Flash"
inline constexpr int SaverClass3 = 776, SaverClass3Width = 16;           // "ASIMainWndClass"
inline constexpr int SaverClass4 = 792, SaverClass4Width = 12;           // "ImlWinCls"
inline constexpr int SaverClass5 = 804, SaverClass5Width = 20;           // "ImlWinBackdropClass"
inline constexpr int SaverClass6 = 824, SaverClass6Width = 16;           // "APWMainClass"
inline constexpr int SaverLibrary = 840, SaverLibraryWidth = 9;          // "kvst.dll", the run-time library
inline constexpr int SaverInteractive = 849, SaverInteractiveWidth = 1;  // 3 when interactive, else 0
inline constexpr int SaverHasPreview = 850, SaverHasPreviewWidth = 1;    // nonzero: a "PREVIEW" entry is there
inline constexpr int SaverFlag851 = 851, SaverFlag851Width = 1;          // 1
inline constexpr int SaverLinkUrl = 852, SaverLinkUrlWidth = 128;        // the web link's address
inline constexpr int SaverLinkX = 980, SaverLinkXWidth = 4;              // signed; -1 = no link
inline constexpr int SaverLinkY = 984, SaverLinkYWidth = 4;
inline constexpr int SaverLinkWidth = 988, SaverLinkWidthWidth = 4;
inline constexpr int SaverLinkHeight = 992, SaverLinkHeightWidth = 4;
inline constexpr int SaverFixed8 = 996, SaverFixed8Width = 4;            // the value 8
inline constexpr int SaverFixed1 = 1000, SaverFixed1Width = 4;           // the value 1

// ---------------------------------------------------------------------------
// InstallerRecord, 848 bytes, in the installer program ("INSTALLER").
inline constexpr int InstallerRecordSize = 848;
// The messages: five of InstallerMessageWidth bytes, by slot (question,
// installed, error, reserved, unpacking).
inline constexpr int InstallerMessageCount = 5;
inline constexpr int InstallerMessageWidth = 64;
inline constexpr int InstallerFixed7 = 0, InstallerFixed7Width = 4;                // the value 7
inline constexpr int InstallerReserved = 4, InstallerReservedWidth = 20;           // reserved
inline constexpr int InstallerSaverName = 24, InstallerSaverNameWidth = 64;        // the saver's file name, ".scr"
inline constexpr int InstallerProjector = 88, InstallerProjectorWidth = 64;        // the projector's file name, ".exe"
inline constexpr int InstallerFixed2a = 152, InstallerFixed2aWidth = 64;           // "2a", never written
inline constexpr int InstallerExtraName = 216, InstallerExtraNameWidth = 64;       // the extra file's name, or empty
inline constexpr int InstallerMessages = 280,  // the five messages
    InstallerMessagesWidth = InstallerMessageCount * InstallerMessageWidth;
inline constexpr int InstallerYes = 600, InstallerYesWidth = 32;                   // "Yes"
inline constexpr int InstallerNo = 632, InstallerNoWidth = 32;                     // "No"
inline constexpr int InstallerCompressed = 664, InstallerCompressedWidth = 4;      // low byte of CompressInstaller
// The action after installing: 0 nothing, 1 start the saver, 2 the display
// settings, 3 the readme.
inline constexpr int InstallerAction = 668, InstallerActionWidth = 4;
inline constexpr int InstallerReadme = 672, InstallerReadmeWidth = 64;             // the readme's name (action 3)
inline constexpr int InstallerLibrary = 736, InstallerLibraryWidth = 12;           // "kvst.dll"
// The command that opens the display settings.
inline constexpr int InstallerDisplayCommand = 748, InstallerDisplayCommandWidth = 52;
inline constexpr int InstallerDllEntry = 800, InstallerDllEntryWidth = 4;          // "DLL"
inline constexpr int InstallerExtraEntry = 804, InstallerExtraEntryWidth = 8;      // "EXTRA"
inline constexpr int InstallerPreviewEntry = 812, InstallerPreviewEntryWidth = 8;  // "PREVIEW"
inline constexpr int InstallerSettingEntry = 820, InstallerSettingEntryWidth = 8;  // "SETTING"
inline constexpr int InstallerSaverEntry = 828, InstallerSaverEntryWidth = 12;     // "SCRSAVER"
// The build's size total for its progress bar; else 7.
inline constexpr int InstallerProgressTotal = 840, InstallerProgressTotalWidth = 4;
inline constexpr int InstallerFixed12 = 844, InstallerFixed12Width = 4;            // the bytes 12 12 12 12 (hex)

// ---------------------------------------------------------------------------
// The fields in their order, each (offset, width): they must tile the record.
struct RecordField {
  int Offset;
  int Width;
};

inline constexpr RecordField SaverRecordFields[] = {
    {SaverFixed7, SaverFixed7Width},         {SaverExeName, SaverExeNameWidth},
    {SaverName, SaverNameWidth},             {SaverMessage1, SaverMessage1Width},
    {SaverMessage2, SaverMessage2Width},     {SaverMessage3, SaverMessage3Width},
    {SaverTextA, SaverTextAWidth},           {SaverReserved1, SaverReserved1Width},
    {SaverTextB, SaverTextBWidth},           {SaverReserved2, SaverReserved2Width},
    {SaverClass1, SaverClass1Width},         {SaverClass2, SaverClass2Width},
    {SaverClass3, SaverClass3Width},         {SaverClass4, SaverClass4Width},
    {SaverClass5, SaverClass5Width},         {SaverClass6, SaverClass6Width},
    {SaverLibrary, SaverLibraryWidth},       {SaverInteractive, SaverInteractiveWidth},
    {SaverHasPreview, SaverHasPreviewWidth}, {SaverFlag851, SaverFlag851Width},
    {SaverLinkUrl, SaverLinkUrlWidth},       {SaverLinkX, SaverLinkXWidth},
    {SaverLinkY, SaverLinkYWidth},           {SaverLinkWidth, SaverLinkWidthWidth},
    {SaverLinkHeight, SaverLinkHeightWidth}, {SaverFixed8, SaverFixed8Width},
    {SaverFixed1, SaverFixed1Width},
};

inline constexpr RecordField InstallerRecordFields[] = {
    {InstallerFixed7, InstallerFixed7Width},
    {InstallerReserved, InstallerReservedWidth},
    {InstallerSaverName, InstallerSaverNameWidth},
    {InstallerProjector, InstallerProjectorWidth},
    {InstallerFixed2a, InstallerFixed2aWidth},
    {InstallerExtraName, InstallerExtraNameWidth},
    {InstallerMessages, InstallerMessagesWidth},
    {InstallerYes, InstallerYesWidth},
    {InstallerNo, InstallerNoWidth},
    {InstallerCompressed, InstallerCompressedWidth},
    {InstallerAction, InstallerActionWidth},
    {InstallerReadme, InstallerReadmeWidth},
    {InstallerLibrary, InstallerLibraryWidth},
    {InstallerDisplayCommand, InstallerDisplayCommandWidth},
    {InstallerDllEntry, InstallerDllEntryWidth},
    {InstallerExtraEntry, InstallerExtraEntryWidth},
    {InstallerPreviewEntry, InstallerPreviewEntryWidth},
    {InstallerSettingEntry, InstallerSettingEntryWidth},
    {InstallerSaverEntry, InstallerSaverEntryWidth},
    {InstallerProgressTotal, InstallerProgressTotalWidth},
    {InstallerFixed12, InstallerFixed12Width},
};

// True when each field starts where the one before it ends, the first at 0
// and the last ending at the record's size.
template <int N>
constexpr bool FieldsTile(const RecordField (&fields)[N], int record_size) {
  int end = 0;
  for (const RecordField& f : fields) {
    if (f.Offset != end || f.Width <= 0) return false;
    end = f.Offset + f.Width;
  }
  return end == record_size;
}
static_assert(FieldsTile(SaverRecordFields, SaverRecordSize), "the saver record's fields tile it");
static_assert(FieldsTile(InstallerRecordFields, InstallerRecordSize), "the installer record's fields tile it");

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

// Whether an unpacked installer record is one the build wrote: its fixed
// values in place, its action and compression flag in range, and no control
// character in any of its texts. A program checks this before it uses any
// of the record's texts, so a damaged record shows as damaged and never as
// bytes taken for a message.
bool InstallerRecordIsSound(const uint8_t record[InstallerRecordSize]);
