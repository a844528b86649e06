/*
 * Builds the text of a screensaver's desktop entry, recognizes such an entry later by its folder
 * key, and lists the programs that may open the desktop's screensaver settings. Entry text passes
 * two layers of quoting: DesktopExecArgument quotes for the Exec key, then EscapeValue doubles
 * backslashes as for the other values.
 */
#include "programs/installer/linux/desktop.h"

#include <cstdlib>
#include <strings.h>

#include "os/folders.h"

namespace {

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // C0 and C1 could only begin overlong forms. The length test refuses a sequence cut off by the
    // end: a two-byte lead at index 2 of 3 bytes gives 3 >= 3. The added 1 lets a last ASCII byte
    // pass.
    if (extra < 0 || (extra == 1 && c < 0xC2) || i + static_cast<size_t>(extra) >= s.size() + (extra == 0)) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool HasControl(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The string escapes of a desktop entry value.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string DataHome() {
  std::string data = XdgFolder("XDG_DATA_HOME", "/.local/share");
  return data.empty() ? "./.local/share" : data;
}

std::string AsUtf8(const std::string& text) {
  if (ValidUtf8(text)) return text;
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A Latin-1 byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The argument /a b/$x first becomes "/a b/\$x" and then, with the value's escapes, "/a b/\\$x". A
// percent sign is doubled even without quotes, as a single one would begin a field code.
std::string DesktopExecArgument(const std::string& argument) {
  // Inside double quotes, these four are escaped with a backslash.
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return EscapeValue(quote ? "\"" + quoted + "\"" : quoted);
}

std::string DesktopEntryText(const std::string& name, const std::string& saver_path, const std::string& folder) {
  // A line break in a value could add keys of its own. The name may be in another encoding, as it
  // is only shown and gets converted, but converting a path would make it name another file.
  if (HasControl(name) || HasControl(saver_path) || HasControl(folder) || !ValidUtf8(saver_path) ||
      !ValidUtf8(folder)) {
    return "";
  }
  std::string shown = AsUtf8(name);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + EscapeValue(shown) + "\n"
         "Comment=The screensaver " + EscapeValue(shown) + ", a Director movie\n"
         "TryExec=" + EscapeValue(saver_path) + "\n"
         "Exec=" + DesktopExecArgument(saver_path) + " --root\n"
         "Terminal=false\n"
         "StartupNotify=false\n"
         "Categories=Screensaver;\n"
         // The desktops whose settings list screensavers by desktop entry;
         // no application menu shows a screensaver.
         "OnlyShowIn=MATE;XFCE;\n"
         "X-Lumivert-Folder=" + EscapeValue(folder) + "\n";
}

bool IsOwnDesktopEntry(const std::string& text, const std::string& folder) {
  std::string key = "\nX-Lumivert-Folder=" + EscapeValue(folder) + "\n";
  // The added line break lets the key match on the first line too, and the one at its end keeps
  // folder /a from matching /ab.
  return ("\n" + text).find(key) != std::string::npos;
}

std::vector<std::vector<std::string>> SettingsPrograms(const char* current_desktop) {
  std::vector<std::vector<std::string>> programs;
  std::string desktops = current_desktop != nullptr ? current_desktop : "";
  size_t at = 0;
  // An empty or unset list gives one pass with an empty name, which matches nothing, so only the
  // two xscreensaver programs remain.
  while (at <= desktops.size()) {
    size_t end = desktops.find(':', at);
    if (end == std::string::npos) end = desktops.size();
    std::string d = desktops.substr(at, end - at);
    // The desktops whose own settings list screensaver hacks.
    if (strcasecmp(d.c_str(), "MATE") == 0) programs.push_back({"mate-screensaver-preferences"});
    if (strcasecmp(d.c_str(), "XFCE") == 0) programs.push_back({"xfce4-screensaver-preferences"});
    at = end + 1;
  }
  programs.push_back({"xscreensaver-settings"});
  programs.push_back({"xscreensaver-demo"});
  return programs;
}
