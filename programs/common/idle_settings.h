// What the idle starter (programs/idle_starter) knows of a user's Lumivert
// screensavers, shared by the installers that put it in place, the settings
// windows of the screensavers and the starter itself: which screensavers it
// serves, which of them plays, after how long, and what the installs made for
// it so that the last uninstall takes it all away again.
//
// One file per user, $XDG_CONFIG_HOME/lumivert/idle-starter.conf: KEY=VALUE
// lines, the first "Lumivert-Idle-Starter=1"; keys that repeat list several
// values; unknown keys and comment lines ('#') are kept out of the way
// (ignored). Values hold no line breaks: a path with one is never listed.
//
//   Lumivert-Idle-Starter=1
//   Delay=270                 seconds; absent or 0: the desktop's own default
//   Plays=/home/a/.local/share/lumivert/screensavers/AURORA/AURORA.scr
//   Saver=/home/a/.local/share/lumivert/screensavers/AURORA/AURORA.scr
//   Program=/home/a/.local/share/lumivert/idle-starter/lumivert-idle-starter
//   Autostart=/home/a/.config/autostart/lumivert-idle-starter.desktop
//   MadeFolder=/home/a/.config/autostart
//
// "Plays=" with no value: the user chose that none plays.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* IdleStarterProgramName = "lumivert-idle-starter";
inline constexpr const char* IdleStarterEntryName = "lumivert-idle-starter.desktop";
// The delays the settings window offers, in seconds.
inline constexpr int IdleDelayShortest = 10;
inline constexpr int IdleDelayLongest = 4 * 3600;

struct IdleSettings {
  int DelaySeconds = 0;              // 0: a little under the desktop's own blank delay
  std::string Plays;                 // the screensaver program that plays ("" none)
  std::vector<std::string> Savers;   // the screensaver programs it serves, in the order installed
  std::string Program;               // the starter program the installs put in place
  std::string Autostart;             // its autostart entry
  std::vector<std::string> MadeFolders;  // folders made for these, outermost first
};

// $XDG_CONFIG_HOME/lumivert/idle-starter.conf ("" when no home is known).
std::string IdleSettingsPath();

std::string IdleSettingsText(const IdleSettings& settings);
// 0 when the text is not such a file. A Delay that is no number of seconds
// between IdleDelayShortest and IdleDelayLongest counts as none.
int ParseIdleSettings(const std::string& text, IdleSettings* settings);

// Reads the file: 1 with *settings filled, *exists telling whether there was
// one (an empty IdleSettings when not); 0 when it exists but cannot be read
// or is not such a file (*error says which and why).
int ReadIdleSettings(const std::string& path, IdleSettings* settings, bool* exists, std::string* error);

// Writes the file whole: a new file beside it (its temporary named as
// CreateNewFile names one with `prefix` and `suffix`), flushed, then renamed
// over it. A symbolic link is followed only to a file of the user's in a
// folder of the user's, as for the user's other settings files. 1 on
// success, else 0 with *error naming the file and the reason.
int WriteIdleSettings(const std::string& path, const IdleSettings& settings, std::string* error,
                      const char* prefix = nullptr, const char* suffix = nullptr);

// Whether the list holds the screensaver program.
bool IdleServes(const IdleSettings& settings, const std::string& saver);
