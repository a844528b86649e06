/*
 * Fills, reads and checks the settings records at the offsets of records.h, as plain bytes. Both
 * Init functions zero the whole record first and then store the fixed values, so a field they do
 * not name reads as 0 or as an empty text. InstallerRecordIsSound tests some of the same constants
 * that InitInstallerRecord stores, so the two must change together.
 */
#include "core/records/records.h"

#include <cstring>
#include <vector>

#include "os/bytes.h"

// A null text leaves the field empty. "kvst.dll" in 9 bytes keeps one zero after it, while a text
// as long as the field keeps none.
void SetRecordText(uint8_t* field, const char* text, int width) {
  std::memset(field, 0, static_cast<size_t>(width));
  for (int i = 0; i < width && text != nullptr && text[i] != '\0'; ++i) field[i] = static_cast<uint8_t>(text[i]);
}

// Whatever follows the first zero is ignored.
std::string RecordText(const uint8_t* field, int width) {
  int n = 0;
  while (n < width && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(n));
}

void InitSaverRecord(uint8_t r[SaverRecordSize]) {
  std::memset(r, 0, SaverRecordSize);
  StoreU32(r + SaverFixed7, 7);
  SetRecordText(r + SaverClass1, "ShockwaveFlash", SaverClass1Width);
  SetRecordText(r + SaverClass2, "Shockwave Flash", SaverClass2Width);
  SetRecordText(r + SaverClass3, "ASIMainWndClass", SaverClass3Width);
  SetRecordText(r + SaverClass4, "ImlWinCls", SaverClass4Width);
  SetRecordText(r + SaverClass5, "ImlWinBackdropClass", SaverClass5Width);
  SetRecordText(r + SaverClass6, "APWMainClass", SaverClass6Width);
  SetRecordText(r + SaverLibrary, "kvst.dll", SaverLibraryWidth);
  r[SaverFlag851] = 1;
  // The zero left by the memset would not mean "no link", so the mark is stored explicitly.
  StoreI32(r + SaverLinkX, -1);
  StoreU32(r + SaverFixed8, 8);
  StoreU32(r + SaverFixed1, 1);
}

void InitInstallerRecord(uint8_t r[InstallerRecordSize]) {
  std::memset(r, 0, InstallerRecordSize);
  StoreU32(r + InstallerFixed7, 7);
  SetRecordText(r + InstallerFixed2a, "2a", InstallerFixed2aWidth);
  SetRecordText(r + InstallerYes, "Yes", InstallerYesWidth);
  SetRecordText(r + InstallerNo, "No", InstallerNoWidth);
  SetRecordText(r + InstallerLibrary, "kvst.dll", InstallerLibraryWidth);
  // The command has 49 characters, which leaves three zeros in its 52 bytes.
  SetRecordText(r + InstallerDisplayCommand, "Rundll32 Shell32.dll,Control_RunDLL Desk.cpl @0,1",
                InstallerDisplayCommandWidth);
  SetRecordText(r + InstallerDllEntry, "DLL", InstallerDllEntryWidth);
  SetRecordText(r + InstallerExtraEntry, "EXTRA", InstallerExtraEntryWidth);
  SetRecordText(r + InstallerPreviewEntry, "PREVIEW", InstallerPreviewEntryWidth);
  SetRecordText(r + InstallerSettingEntry, "SETTING", InstallerSettingEntryWidth);
  SetRecordText(r + InstallerSaverEntry, "SCRSAVER", InstallerSaverEntryWidth);
  StoreU32(r + InstallerProgressTotal, 7);
  std::memset(r + InstallerFixed12, 0x12, InstallerFixed12Width);
}

// A record fresh from InitInstallerRecord passes; one of zeros fails at the first test.
bool InstallerRecordIsSound(const uint8_t r[InstallerRecordSize]) {
  if (LoadU32(r + InstallerFixed7) != 7 || RecordText(r + InstallerFixed2a, InstallerFixed2aWidth) != "2a") return false;
  for (int i = 0; i < InstallerFixed12Width; ++i) {
    if (r[InstallerFixed12 + i] != 0x12) return false;
  }
  // Both loads are unsigned, so a stored -1 reads as 0xFFFFFFFF and is refused as too large.
  if (LoadU32(r + InstallerCompressed) > 0xFF || LoadU32(r + InstallerAction) > ActionReadme) return false;
  struct Text {
    int Offset, Width;
  };
  std::vector<Text> texts = {{InstallerSaverName, InstallerSaverNameWidth}, {InstallerProjector, InstallerProjectorWidth},
                             {InstallerExtraName, InstallerExtraNameWidth}, {InstallerYes, InstallerYesWidth},
                             {InstallerNo, InstallerNoWidth},               {InstallerReadme, InstallerReadmeWidth},
                             {InstallerLibrary, InstallerLibraryWidth},     {InstallerDllEntry, InstallerDllEntryWidth},
                             {InstallerExtraEntry, InstallerExtraEntryWidth}, {InstallerPreviewEntry, InstallerPreviewEntryWidth},
                             {InstallerSettingEntry, InstallerSettingEntryWidth}, {InstallerSaverEntry, InstallerSaverEntryWidth}};
  // Each message is a text of its own: slot 2 starts at 280 + 2 * 64 = 408.
  for (int slot = 0; slot < InstallerMessageCount; ++slot) {
    texts.push_back({InstallerMessages + slot * InstallerMessageWidth, InstallerMessageWidth});
  }
  for (const Text& t : texts) {
    // The unsigned type matters: byte 0xE9 counts as 233 and passes, where a signed char would
    // make it negative and refuse it as a control character.
    for (unsigned char c : RecordText(r + t.Offset, t.Width)) {
      if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
  }
  return true;
}
