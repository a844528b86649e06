#include "records/records.h"

#include <cstring>

#include "platform/bytes.h"

// Clearing first removes the tail of a longer earlier text. A null text leaves the field all zero.
void SetRecordText(uint8_t* field, const char* text, int width) {
  std::memset(field, 0, static_cast<size_t>(width));
  for (int i = 0; i < width && text != nullptr && text[i] != '\0'; ++i) field[i] = static_cast<uint8_t>(text[i]);
}

// Stops at the first zero or at width: a 4-byte field gives 3 characters for "DLL" and 4 for
// "ABCD", which has no terminator.
std::string RecordText(const uint8_t* field, int width) {
  int n = 0;
  while (n < width && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(n));
}

void InitSaverRecord(uint8_t r[SaverRecordSize]) {
  std::memset(r, 0, SaverRecordSize);
  StoreU32(r + SaverFixed7, 7);
  SetRecordText(r + SaverClass1, "ShockwaveFlash", 16);
  SetRecordText(r + SaverClass2, "Shockwave Flash", 16);
  SetRecordText(r + SaverClass3, "ASIMainWndClass", 16);
  SetRecordText(r + SaverClass4, "ImlWinCls", 12);
  SetRecordText(r + SaverClass5, "ImlWinBackdropClass", 20);
  SetRecordText(r + SaverClass6, "APWMainClass", 16);
  SetRecordText(r + SaverLibrary, "kvst.dll", 9);
  r[SaverFlag851] = 1;
  StoreI32(r + SaverLinkX, -1);
  StoreU32(r + SaverFixed8, 8);
  StoreU32(r + SaverFixed1, 1);
}

void InitInstallerRecord(uint8_t r[InstallerRecordSize]) {
  std::memset(r, 0, InstallerRecordSize);
  StoreU32(r + InstallerFixed7, 7);
  SetRecordText(r + InstallerFixed2a, "2a", 64);
  SetRecordText(r + InstallerYes, "Yes", 32);
  SetRecordText(r + InstallerNo, "No", 32);
  SetRecordText(r + InstallerLibrary, "kvst.dll", 12);
  SetRecordText(r + InstallerDisplayCommand, "Rundll32 Shell32.dll,Control_RunDLL Desk.cpl @0,1", 52);
  SetRecordText(r + InstallerDllEntry, "DLL", 4);
  SetRecordText(r + InstallerExtraEntry, "EXTRA", 8);
  SetRecordText(r + InstallerPreviewEntry, "PREVIEW", 8);
  SetRecordText(r + InstallerSettingEntry, "SETTING", 8);
  SetRecordText(r + InstallerSaverEntry, "SCRSAVER", 12);
  StoreU32(r + InstallerProgressTotal, 7);
  std::memset(r + InstallerFixed12, 0x12, 4);
}
