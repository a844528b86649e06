#include "settings/settings.h"

#include <cstdio>
#include <cstring>

#include "checks/checks.h"
#include "platform/profile.h"
#include "settings/builtin_texts.h"

ProjectSettings Settings;

const char* const MessageKeys[MessageSlots] = {"MsgQuestion", "MsgInstalled", "MsgError", nullptr, "MsgDecompr"};

namespace {

constexpr char DefaultMsgActive[] = "01111";

bool FirstCharIsOne(const char* key) {
  char value[2];
  ReadIniString(key, value, sizeof value, "0");
  return value[0] == '1';
}

int FirstCharDigit(const char* key) {
  char value[2];
  ReadIniString(key, value, sizeof value, "0");
  return value[0] - '0';
}

void WriteDecimal(const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileString(IniSection, key, text, IniFileName);
}

}  // namespace

void CopyText(char* to, const char* from, int size) {
  if (size <= 0) return;
  size_t n = from ? std::strlen(from) : 0;
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  if (n) std::memcpy(to, from, n);
  to[n] = '\0';
}

int DecimalValue(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 0x7FFFFFFFLL) value = 0x80000000LL;  // stays in range however long the text
  }
  return static_cast<int>(negative ? -value : (value > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : value));
}

int ReadIniString(const char* key, char* buffer, int size, const char* default_text) {
  return GetPrivateProfileString(IniSection, key, default_text, buffer, size, IniFileName);
}

int ReadIniInt(const char* key) { return GetPrivateProfileInt(IniSection, key, 0, IniFileName); }

void WriteIniIfChanged(const char* key, const char* value, const char* default_text) {
  bool same = std::strcmp(value, default_text) == 0;
  WritePrivateProfileString(IniSection, key, same ? nullptr : value, IniFileName);
}

void WriteIniFlag(const char* key, int flag) {
  WritePrivateProfileString(IniSection, key, flag ? "1" : nullptr, IniFileName);
}

int ReadModeSetting() {
  char value[3];
  ReadIniString("Mode", value, sizeof value, "0");
  return value[0] - '0';
}

void LoadScreenSettings() {
  ReadIniString("SettingsPicture", Settings.SettingsPicture, sizeof Settings.SettingsPicture, "");
  Settings.EnableWebLink = FirstCharIsOne("EnableWebLink");
  Settings.TestAfterCreate = FirstCharIsOne("TestAfterCreate");
  Settings.PostInstall = FirstCharDigit("PostInstall");
  ReadIniString("ReadMe", Settings.ReadMe, sizeof Settings.ReadMe, "");
  ReadIniString("Url", Settings.Url, sizeof Settings.Url, HomePageUrl);
  if (Settings.PostInstall < 0 || Settings.PostInstall > 3) {
    Settings.PostInstall = FileExists(Settings.ReadMe) ? 3 : 0;
  }
  // A picture that is missing, unreadable or unsuitable is forgotten; one
  // that is only larger than a preview may be stays.
  if (CheckBmpFile(Settings.SettingsPicture) > BmpTooBig) Settings.SettingsPicture[0] = '\0';
  char* lines[3] = {Settings.SaverMsg1, Settings.SaverMsg2, Settings.SaverMsg3};
  const char* keys[3] = {"SaverMsg1", "SaverMsg2", "SaverMsg3"};
  for (int i = 0; i < 3; ++i) ReadIniString(keys[i], lines[i], 48, BuiltInSaverMsg(i));
  // An older version line ("Lumivert V" and four more characters) becomes
  // this version's.
  if (std::strncmp(Settings.SaverMsg1, "Lumivert V", 10) == 0 && std::strlen(Settings.SaverMsg1) == 14) {
    CopyText(Settings.SaverMsg1, BuiltInSaverMsg(0), sizeof Settings.SaverMsg1);
  }
  int* positions[4] = {&Settings.LinkPos1, &Settings.LinkPos2, &Settings.LinkPos3, &Settings.LinkPos4};
  const char* position_keys[4] = {"LinkPos1", "LinkPos2", "LinkPos3", "LinkPos4"};
  for (int i = 0; i < 4; ++i) {
    char text[16];
    ReadIniString(position_keys[i], text, sizeof text, "");
    *positions[i] = DecimalValue(text);
  }
}

void LoadInstallerMessages() {
  char flags[6];
  ReadIniString("MsgActive", flags, sizeof flags, DefaultMsgActive);
  size_t n = std::strlen(flags);
  for (int i = 0; i < MessageSlots; ++i) {
    Settings.MsgActive[i] = static_cast<size_t>(i) < n && flags[i] == '1';
  }
  for (int slot = 0; slot < MessageSlots; ++slot) {
    if (slot == ReservedSlot) {
      std::memset(Settings.InstallerMessages[slot], 0, 64);
      continue;
    }
    ReadIniString(MessageKeys[slot], Settings.InstallerMessages[slot], 64, BuiltInMessage(slot));
  }
}

void LoadPreviewSettings() {
  ReadIniString("PreviewPicture", Settings.PreviewPicture, sizeof Settings.PreviewPicture, "");
  Settings.UsePreviewPicture = FirstCharIsOne("UsePreviewPicture");
  if (CheckBmpFile(Settings.PreviewPicture) != BmpAccepted) {
    Settings.PreviewPicture[0] = '\0';
    Settings.UsePreviewPicture = 0;
  }
}

void LoadSettings() {
  Settings.CompressInstaller = ReadIniInt("CompressInstaller");
  Settings.InteractiveSaver = ReadIniInt("InteractiveSaver");
  ReadIniString("ProjectorFile", Settings.ProjectorFile, sizeof Settings.ProjectorFile, "");
  ReadIniString("Installer", Settings.Installer, sizeof Settings.Installer, "");
  LoadScreenSettings();
  LoadInstallerMessages();
  LoadPreviewSettings();
}

void SaveScreenSettings() {
  WriteIniIfChanged("SettingsPicture", Settings.SettingsPicture, "");
  WriteIniFlag("TestAfterCreate", Settings.TestAfterCreate);
  WriteIniFlag("EnableWebLink", Settings.EnableWebLink);
  WriteIniIfChanged("Url", Settings.Url, HomePageUrl);
  char number[16];
  std::snprintf(number, sizeof number, "%d", Settings.PostInstall);
  WriteIniIfChanged("PostInstall", number, "0");
  WriteIniIfChanged("ReadMe", Settings.ReadMe, "");
  WriteIniIfChanged("SaverMsg1", Settings.SaverMsg1, BuiltInSaverMsg(0));
  WriteIniIfChanged("SaverMsg2", Settings.SaverMsg2, BuiltInSaverMsg(1));
  WriteIniIfChanged("SaverMsg3", Settings.SaverMsg3, BuiltInSaverMsg(2));
  WriteDecimal("LinkPos1", Settings.LinkPos1);
  WriteDecimal("LinkPos2", Settings.LinkPos2);
  WriteDecimal("LinkPos3", Settings.LinkPos3);
  WriteDecimal("LinkPos4", Settings.LinkPos4);
}

void SaveInstallerMessages() {
  char flags[6];
  for (int i = 0; i < MessageSlots; ++i) flags[i] = Settings.MsgActive[i] ? '1' : '0';
  flags[5] = '\0';
  WriteIniIfChanged("MsgActive", flags, DefaultMsgActive);
  for (int slot = 0; slot < MessageSlots; ++slot) {
    if (slot == ReservedSlot) continue;
    char text[64];
    CopyText(text, Settings.InstallerMessages[slot], sizeof text);
    WriteIniIfChanged(MessageKeys[slot], text, BuiltInMessage(slot));
  }
}

void SavePreviewSettings() {
  WriteIniIfChanged("PreviewPicture", Settings.PreviewPicture, "");
  WriteIniIfChanged("UsePreviewPicture", Settings.UsePreviewPicture ? "1" : "0", "0");
}

void SaveSettings() {
  WriteIniFlag("CompressInstaller", Settings.CompressInstaller);
  WritePrivateProfileString(IniSection, "ProjectorFile", Settings.ProjectorFile, IniFileName);
  WritePrivateProfileString(IniSection, "Installer", Settings.Installer, IniFileName);
  WritePrivateProfileString(IniSection, "InteractiveSaver", Settings.InteractiveSaver ? "1" : "0", IniFileName);
  SaveScreenSettings();
  SaveInstallerMessages();
  SavePreviewSettings();
}

int ResolveSettingsLink(char url[128], int* x, int* y, int* width, int* height) {
  int result = CheckBmpFile(Settings.SettingsPicture);
  if (result == BmpAccepted || result == BmpTooBig) {
    CopyText(url, Settings.Url, 128);
    *x = Settings.EnableWebLink ? Settings.LinkPos1 : -1;
    *y = Settings.LinkPos2;
    *width = Settings.LinkPos3;
    *height = Settings.LinkPos4;
    return 1;
  }
  CopyText(url, HomePageUrl, 128);
  *x = 172;
  *y = 45;
  *width = 157;
  *height = 14;
  return 0;
}

void ActiveInstallerMessage(int slot, char* buffer, int size) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (slot < 0 || slot >= MessageSlots || !Settings.MsgActive[slot]) return;
  const char* text = Settings.InstallerMessages[slot];
  for (int i = 0; i < size && i < 64 && text[i] != '\0'; ++i) buffer[i] = text[i];
}

void ResetSettings() { Settings = ProjectSettings(); }
