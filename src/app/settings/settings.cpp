#include "app/settings/settings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/checks/checks.h"
#include "os/profile.h"
#include "core/records/program_sets.h"
#include "app/settings/builtin_texts.h"

ProjectSettings Settings;

namespace {

constexpr char DefaultMsgActive[] = "01111";

// How a key is read and written.
enum class Stored {
  Integer,     // read by the profile's integer rule; written "1", deleted when 0
  IntegerAll,  // read by the profile's integer rule; written "1" or "0", never deleted
  Path,        // a text; written as it stands, never deleted (an empty one as an empty value)
  Text,        // a text; deleted when equal to its default
  Flag,        // on when the first character is "1"; written "1", deleted when off
  Digit,       // the first character minus "0"; written in decimal, deleted when 0
  Decimal,     // a text of up to 15 characters read as a decimal number; written in decimal, never deleted
  SlotFlags,   // one character "1" or "0" per message slot; deleted when "01111"
  System,      // "Linux" or "Windows" (case ignored; anything else is Linux); deleted when Linux
};

// Where a text key's default comes from: the built-in texts are there only
// once start-up has unpacked them.
enum class Default { Empty, HomePage, SaverLine, Message };

// The groups of the load and save operations.
enum class Group { Project, Screen, Messages, Preview };

struct Key {
  const char* Name;
  Group Part;
  Stored How;
  char* Text;   // Path, Text: the field, Size bytes
  size_t Size;
  int* Number;  // the other kinds: the field (SlotFlags: the first of MessageSlots)
  Default From;
  int Index;    // SaverLine, Message: which one
};

// A key held in a text field, and one held in a number.
template <size_t N>
constexpr Key TextKey(const char* name, Group part, Stored how, char (&field)[N], Default from = Default::Empty,
                      int index = 0) {
  return Key{name, part, how, field, N, nullptr, from, index};
}
constexpr Key NumberKey(const char* name, Group part, Stored how, int* field) {
  return Key{name, part, how, nullptr, 0, field, Default::Empty, 0};
}

// Every key of the settings file, in the order SaveSettings writes them.
constexpr Key Keys[] = {
    NumberKey("CompressInstaller", Group::Project, Stored::Integer, &Settings.CompressInstaller),
    TextKey("ProjectorFile", Group::Project, Stored::Path, Settings.ProjectorFile),
    TextKey("Installer", Group::Project, Stored::Path, Settings.Installer),
    NumberKey("InteractiveSaver", Group::Project, Stored::IntegerAll, &Settings.InteractiveSaver),
    NumberKey("TargetSystem", Group::Project, Stored::System, &Settings.TargetSystem),
    TextKey("SettingsPicture", Group::Screen, Stored::Text, Settings.SettingsPicture),
    NumberKey("TestAfterCreate", Group::Screen, Stored::Flag, &Settings.TestAfterCreate),
    NumberKey("EnableWebLink", Group::Screen, Stored::Flag, &Settings.EnableWebLink),
    TextKey("Url", Group::Screen, Stored::Text, Settings.Url, Default::HomePage),
    NumberKey("PostInstall", Group::Screen, Stored::Digit, &Settings.PostInstall),
    TextKey("ReadMe", Group::Screen, Stored::Text, Settings.ReadMe),
    TextKey("SaverMsg1", Group::Screen, Stored::Text, Settings.SaverMsg1, Default::SaverLine, 0),
    TextKey("SaverMsg2", Group::Screen, Stored::Text, Settings.SaverMsg2, Default::SaverLine, 1),
    TextKey("SaverMsg3", Group::Screen, Stored::Text, Settings.SaverMsg3, Default::SaverLine, 2),
    NumberKey("LinkPos1", Group::Screen, Stored::Decimal, &Settings.LinkPos1),
    NumberKey("LinkPos2", Group::Screen, Stored::Decimal, &Settings.LinkPos2),
    NumberKey("LinkPos3", Group::Screen, Stored::Decimal, &Settings.LinkPos3),
    NumberKey("LinkPos4", Group::Screen, Stored::Decimal, &Settings.LinkPos4),
    NumberKey("MsgActive", Group::Messages, Stored::SlotFlags, Settings.MsgActive),
    TextKey("MsgQuestion", Group::Messages, Stored::Text, Settings.InstallerMessages[0], Default::Message, 0),
    TextKey("MsgInstalled", Group::Messages, Stored::Text, Settings.InstallerMessages[1], Default::Message, 1),
    TextKey("MsgError", Group::Messages, Stored::Text, Settings.InstallerMessages[2], Default::Message, 2),
    TextKey("MsgDecompr", Group::Messages, Stored::Text, Settings.InstallerMessages[4], Default::Message, 4),
    TextKey("PreviewPicture", Group::Preview, Stored::Text, Settings.PreviewPicture),
    NumberKey("UsePreviewPicture", Group::Preview, Stored::Flag, &Settings.UsePreviewPicture),
};

const char* DefaultOf(const Key& k) {
  switch (k.From) {
    case Default::HomePage: return HomePageUrl;
    case Default::SaverLine: return BuiltInSaverMsg(k.Index);
    case Default::Message: return BuiltInMessage(k.Index);
    default: return "";
  }
}

// The first character of the key's value ("0" when absent).
char FirstChar(const char* key) {
  char value[2];
  ReadIniString(key, value, sizeof value, "0");
  return value[0];
}

void Load(const Key& k) {
  switch (k.How) {
    case Stored::Integer:
    case Stored::IntegerAll:
      *k.Number = ReadIniInt(k.Name);
      break;
    case Stored::Path:
    case Stored::Text:
      ReadIniString(k.Name, k.Text, static_cast<int>(k.Size), DefaultOf(k));
      break;
    case Stored::Flag:
      *k.Number = FirstChar(k.Name) == '1';
      break;
    case Stored::Digit:
      *k.Number = FirstChar(k.Name) - '0';
      break;
    case Stored::Decimal: {
      char text[16];
      ReadIniString(k.Name, text, sizeof text, "");
      *k.Number = DecimalValue(text);
      break;
    }
    case Stored::System: {
      char name[16];
      // By default installers are for the system Lumivert runs on.
      ReadIniString(k.Name, name, sizeof name, TargetSystemNames[HostSystem]);
      *k.Number = strcasecmp(name, TargetSystemNames[TargetWindows]) == 0 ? TargetWindows
                  : strcasecmp(name, TargetSystemNames[TargetLinux]) == 0 ? TargetLinux
                                                                          : HostSystem;
      break;
    }
    case Stored::SlotFlags: {
      char flags[MessageSlots + 1];
      ReadIniString(k.Name, flags, sizeof flags, DefaultMsgActive);
      // Characters missing from a shorter value count as off.
      size_t n = std::strlen(flags);
      for (int i = 0; i < MessageSlots; ++i) k.Number[i] = static_cast<size_t>(i) < n && flags[i] == '1';
      break;
    }
  }
}

void Save(const Key& k) {
  char text[16];
  switch (k.How) {
    case Stored::Integer:
    case Stored::Flag:
      WriteIniFlag(k.Name, *k.Number);
      break;
    case Stored::IntegerAll:
      WritePrivateProfileString(IniSection, k.Name, *k.Number ? "1" : "0", IniFileName);
      break;
    case Stored::Path:
      WritePrivateProfileString(IniSection, k.Name, k.Text, IniFileName);
      break;
    case Stored::Text:
      WriteIniIfChanged(k.Name, k.Text, DefaultOf(k));
      break;
    case Stored::Digit:
      std::snprintf(text, sizeof text, "%d", *k.Number);
      WriteIniIfChanged(k.Name, text, "0");
      break;
    case Stored::Decimal:
      std::snprintf(text, sizeof text, "%d", *k.Number);
      WritePrivateProfileString(IniSection, k.Name, text, IniFileName);
      break;
    case Stored::System:
      WriteIniIfChanged(k.Name, TargetSystemNames[*k.Number == TargetWindows ? TargetWindows : TargetLinux],
                        TargetSystemNames[HostSystem]);
      break;
    case Stored::SlotFlags: {
      char flags[MessageSlots + 1];
      for (int i = 0; i < MessageSlots; ++i) flags[i] = k.Number[i] ? '1' : '0';
      flags[MessageSlots] = '\0';
      WriteIniIfChanged(k.Name, flags, DefaultMsgActive);
      break;
    }
  }
}

void LoadGroup(Group part) {
  for (const Key& k : Keys) {
    if (k.Part == part) Load(k);
  }
}

void SaveGroup(Group part) {
  for (const Key& k : Keys) {
    if (k.Part == part) Save(k);
  }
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
  LoadGroup(Group::Screen);
  if (Settings.PostInstall < 0 || Settings.PostInstall > 3) {
    Settings.PostInstall = FileExists(Settings.ReadMe) ? 3 : 0;
  }
  // A picture that is missing, unreadable or unsuitable is forgotten; one
  // that is only larger than a preview may be stays.
  if (CheckBmpFile(Settings.SettingsPicture) > BmpTooBig) Settings.SettingsPicture[0] = '\0';
  // An older version line ("Lumivert V" and four more characters) becomes
  // this version's.
  if (std::strncmp(Settings.SaverMsg1, "Lumivert V", 10) == 0 && std::strlen(Settings.SaverMsg1) == 14) {
    CopyText(Settings.SaverMsg1, BuiltInSaverMsg(0), sizeof Settings.SaverMsg1);
  }
}

void LoadInstallerMessages() {
  LoadGroup(Group::Messages);
  std::memset(Settings.InstallerMessages[ReservedSlot], 0, sizeof Settings.InstallerMessages[ReservedSlot]);
}

void LoadPreviewSettings() {
  LoadGroup(Group::Preview);
  if (CheckBmpFile(Settings.PreviewPicture) != BmpAccepted) {
    Settings.PreviewPicture[0] = '\0';
    Settings.UsePreviewPicture = 0;
  }
}

void LoadSettings() {
  // One read of the file for all the keys.
  ProfileBeginUpdate(IniFileName);
  LoadGroup(Group::Project);
  LoadScreenSettings();
  LoadInstallerMessages();
  LoadPreviewSettings();
  ProfileEndUpdate();
}

void SaveScreenSettings() { SaveGroup(Group::Screen); }
void SaveInstallerMessages() { SaveGroup(Group::Messages); }
void SavePreviewSettings() { SaveGroup(Group::Preview); }

void SaveSettings() {
  // All the keys in one replacement of the file.
  ProfileBeginUpdate(IniFileName);
  SaveGroup(Group::Project);
  SaveScreenSettings();
  SaveInstallerMessages();
  SavePreviewSettings();
  ProfileEndUpdate();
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
