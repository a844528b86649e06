/*
 * Turns a Manifest into its text form and back, and sums up a file's contents in a short text that
 * can be compared later. ManifestText and ParseManifest share one set of key names, so a key added
 * to one has to be added to the other, or its value is lost between install and uninstall.
 * Fingerprint stands apart from both; its result is stored in the manifest as an ordinary value.
 */
#include "programs/installer/linux/manifest.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* Header = "Lumivert-Manifest=1";

void Put(std::string* out, const char* key, const std::string& value) {
  // An empty value gets no line; the reader starts from an empty Manifest, so a missing key and an
  // empty field come back the same.
  if (!value.empty()) *out += std::string(key) + "=" + value + "\n";
}

}  // namespace

std::string ManifestText(const Manifest& m) {
  std::string out = std::string(Header) + "\n";
  out += "# What the screensaver's installer put in place; its --uninstall removes exactly this.\n";
  Put(&out, "Name", m.Name);
  if (m.AllUsers) Put(&out, "Scope", "all-users");
  for (const std::string& f : m.Files) Put(&out, "File", f);
  for (const std::string& f : m.MadeFolders) Put(&out, "MadeFolder", f);
  Put(&out, "XScreenSaver", m.XScreenSaverFile);
  Put(&out, "XScreenSaverCommand", m.XScreenSaverCommand);
  if (m.XScreenSaverCreated) Put(&out, "XScreenSaverCreated", "1");
  if (m.XScreenSaverBackup) Put(&out, "XScreenSaverBackup", "1");
  Put(&out, "XScreenSaverWritten", m.XScreenSaverWritten);
  Put(&out, "Launcher", m.Launcher);
  for (const std::string& f : m.LauncherMadeFolders) Put(&out, "LauncherMadeFolder", f);
  Put(&out, "DesktopEntry", m.DesktopEntry);
  for (const std::string& f : m.DesktopMadeFolders) Put(&out, "DesktopMadeFolder", f);
  Put(&out, "HackDescription", m.HackDescription);
  for (const std::string& f : m.HackDescriptionMadeFolders) Put(&out, "HackDescriptionMadeFolder", f);
  Put(&out, "IdleStarter", m.IdleStarter);
  Put(&out, "IdleStarterSaver", m.IdleStarterSaver);
  Put(&out, "WinePrefix", m.WinePrefix);
  for (const std::string& f : m.WinePrefixMadeFolders) Put(&out, "WinePrefixMadeFolder", f);
  for (const std::string& f : m.IdleStarterMadeFolders) Put(&out, "IdleStarterMadeFolder", f);
  return out;
}

int ParseManifest(const std::string& text, Manifest* m) {
  *m = Manifest();
  // The line break is part of the comparison, so a first line of "Lumivert-Manifest=10" is
  // refused. The manifest has been reset already, so a caller that gets 0 holds an empty one.
  if (text.compare(0, std::string(Header).size() + 1, std::string(Header) + "\n") != 0) return 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a line break still counts; `at` then lands past the end and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    // Only the first '=' splits: "File=a=b" gives the key File and the value "a=b".
    std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    // A repeated single key keeps its last value, while list keys append in file order, which
    // preserves the order of the folders.
    if (key == "Name") m->Name = value;
    if (key == "Scope") m->AllUsers = value == "all-users";
    if (key == "HackDescription") m->HackDescription = value;
    if (key == "HackDescriptionMadeFolder") m->HackDescriptionMadeFolders.push_back(value);
    if (key == "File") m->Files.push_back(value);
    if (key == "MadeFolder") m->MadeFolders.push_back(value);
    if (key == "XScreenSaver") m->XScreenSaverFile = value;
    if (key == "XScreenSaverCommand") m->XScreenSaverCommand = value;
    if (key == "XScreenSaverCreated") m->XScreenSaverCreated = value == "1";
    if (key == "XScreenSaverBackup") m->XScreenSaverBackup = value == "1";
    if (key == "XScreenSaverWritten") m->XScreenSaverWritten = value;
    if (key == "Launcher") m->Launcher = value;
    if (key == "LauncherMadeFolder") m->LauncherMadeFolders.push_back(value);
    if (key == "DesktopEntry") m->DesktopEntry = value;
    if (key == "DesktopMadeFolder") m->DesktopMadeFolders.push_back(value);
    if (key == "IdleStarter") m->IdleStarter = value;
    if (key == "IdleStarterSaver") m->IdleStarterSaver = value;
    if (key == "WinePrefix") m->WinePrefix = value;
    if (key == "WinePrefixMadeFolder") m->WinePrefixMadeFolders.push_back(value);
    if (key == "IdleStarterMadeFolder") m->IdleStarterMadeFolders.push_back(value);
  }
  return 1;
}

std::string Fingerprint(const std::string& bytes) {
  // FNV-1a: enough to notice that a file was changed, not a seal.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char text[48];
  // The byte count, a dash and sixteen hex digits: empty input gives "0-cbf29ce484222325".
  // PlainName cuts digits out by their distance from the dash, so the zero padding matters.
  std::snprintf(text, sizeof text, "%zu-%016llx", bytes.size(), static_cast<unsigned long long>(hash));
  return text;
}
