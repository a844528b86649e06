// The project being built: one ProjectSettings for the whole run, kept
// between runs in the INI file "Lumivert.ini", section "Lumivert", in the
// configuration folder. Each persisted field bears the name of its INI key,
// except the installer's messages, kept under MsgQuestion, MsgInstalled,
// MsgError and MsgDecompr. Most keys are deleted while they hold their
// default; ProjectorFile, Installer, InteractiveSaver and LinkPos1 ..
// LinkPos4 are always written. The key table in settings.cpp says how each
// key is read and written, in the order the file lists them.
#pragma once

#include <cstdint>

struct ProjectSettings {
  char ProjectorFile[256];   // the Director projector to convert
  char Installer[256];       // the installer file to write
  int CompressInstaller;     // nonzero: compress the installer's entries
  int InteractiveSaver;      // nonzero: an interactive screensaver
  int TargetSystem;          // TargetLinux or TargetWindows: the system the installer's programs are for
  int PostInstall;           // 0 nothing, 1 display settings, 2 start the saver, 3 show the readme
  char ReadMe[256];
  int TestAfterCreate;       // start the new installer after a successful build
  char SettingsPicture[256]; // picture of the saver's settings window; empty = built-in screen
  int EnableWebLink;         // the settings picture carries a web link
  char Url[128];
  int LinkPos1;              // the link's area on the settings picture: X, Y, width, height
  int LinkPos2;
  int LinkPos3;
  int LinkPos4;
  char SaverMsg1[48];        // three lines of the saver's settings window
  char SaverMsg2[48];
  char SaverMsg3[48];
  char PreviewPicture[256];  // picture of the saver's preview window
  int UsePreviewPicture;
  int MsgActive[5];                 // per message slot: the installer shows it
  char InstallerMessages[5][64];    // slot 0 question, 1 installed, 2 error, 3 reserved, 4 unpacking
  char ExtraFile[256];              // from the command line only, never stored
};

extern ProjectSettings Settings;

inline constexpr char IniFileName[] = "Lumivert.ini";
inline constexpr char IniSection[] = "Lumivert";

// The installer's message slots; the reserved one has no key and stays empty.
inline constexpr int MessageSlots = 5;
inline constexpr int ReservedSlot = 3;

// Every field from the INI file, with defaults and the load rules (after the
// built-in texts are unpacked, before the command line is applied).
void LoadSettings();
// Every persisted field back, in the order of the key table.
void SaveSettings();

void LoadScreenSettings();
void SaveScreenSettings();
void LoadInstallerMessages();
void SaveInstallerMessages();
void LoadPreviewSettings();
void SavePreviewSettings();

int ReadIniString(const char* key, char* buffer, int size, const char* default_text);
int ReadIniInt(const char* key);
void WriteIniIfChanged(const char* key, const char* value, const char* default_text);
void WriteIniFlag(const char* key, int flag);
// The first character of "Mode" minus '0' (default "0"); empty gives a
// negative number.
int ReadModeSetting();

// The link the saver record carries; 1 when the user's settings picture is
// used (url and area from the settings, X = -1 without a web link), 0 when
// the built-in screen is (HomePageUrl and 172, 45, 157, 14).
int ResolveSettingsLink(char url[128], int* x, int* y, int* width, int* height);

// The slot's text when its flag is on, else zero bytes; size bytes in all.
void ActiveInstallerMessage(int slot, char* buffer, int size);

// Decimal with optional blanks and sign, stopping at the first other
// character; no digits give 0.
int DecimalValue(const char* text);

// Copies at most size - 1 characters and a terminator.
void CopyText(char* to, const char* from, int size);

void ResetSettings();
