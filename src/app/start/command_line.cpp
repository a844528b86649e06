#include <cstring>

#include "app/start/app.h"
#include "app/checks/paths.h"
#include "app/shell/frame.h"
#include "core/records/program_sets.h"
#include "app/settings/settings.h"

std::string CommandLineError;
int AutomaticAsked;

namespace {

std::string CommandLineText;
char RefusedOption;

// "--windows" or "--linux" as a whole word at p: the length taken, else 0.
size_t TargetOption(const char* p, int* target) {
  for (int t : {TargetWindows, TargetLinux}) {
    std::string word = std::string("--") + TargetSystemNames[t];
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (std::strncmp(p, word.c_str(), word.size()) == 0 && (p[word.size()] == ' ' || p[word.size()] == '\0')) {
      *target = t;
      return word.size();
    }
  }
  return 0;
}

}  // namespace

void SetCommandLine(const char* text) { CommandLineText = text ? text : ""; }

const char* ReadOptionValue(const char* text, char* destination) {
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '-') return p;  // no value: the destination keeps what it holds
  const char* start = p;
  while (*p != '\0' && !(*p == '-' && p > start && p[-1] == ' ')) ++p;
  const char* end = p;
  while (end > start && end[-1] == ' ') --end;
  size_t length = static_cast<size_t>(end - start);
  // A value longer than its field is refused, never cut. So is a line break
  // in a value the settings file keeps: it would write keys of its own there.
  // Any other character is the value's, a tab too (blanks are spaces only).
  bool line_break = false;
  if (destination != Settings.ExtraFile) {  // the extra file is for the run only
    for (const char* c = start; c < end; ++c) line_break |= *c == '\r' || *c == '\n';
  }
  if (length > static_cast<size_t>(PathMax) || line_break) {
    if (CommandLineError.empty()) {
      RefusedOption = text[-1];
      CommandLineError = std::string("the value of option -") + RefusedOption +
                         (line_break ? " holds a line break, which the settings file cannot keep: give it on one line"
                                     : " is longer than 255 characters: give a shorter path (move the file, or "
                                       "start from a folder nearer it)");
    }
    return p;
  }
  std::memcpy(destination, start, length);
  destination[length] = '\0';
  return p;
}

int ParseCommandLine() {
  AutoMode = 0;
  Settings.ExtraFile[0] = '\0';
  CommandLineError.clear();
  const char* p = CommandLineText.c_str();
  for (;;) {
    while (*p == ' ') ++p;
    if (*p != '-') break;
    char letter = p[1];
    if (letter == 'a') {
      AutoMode = 1;
      p += 2;
    } else if (letter == 'd') {
      p += 2;
    } else if (letter == 'e') {
      p = ReadOptionValue(p + 2, Settings.ExtraFile);
    } else if (letter == 'p') {
      Settings.ProjectorFile[0] = '\0';
      p = ReadOptionValue(p + 2, Settings.ProjectorFile);
    } else if (letter == 'q') {
      AutoMode = 2;
      Settings.ProjectorFile[0] = '\0';
      p = ReadOptionValue(p + 2, Settings.ProjectorFile);
    } else if (letter == 'r') {
      AutoMode = 2;
      p += 2;
    } else if (size_t taken = TargetOption(p, &Settings.TargetSystem)) {
      p += taken;  // the installer's system, for this run and the next
    } else {
      break;  // any other letter, or none: the rest is ignored
    }
  }
  char* projector = Settings.ProjectorFile;
  size_t n = std::strlen(projector);
  if (n > 2 && projector[0] == '"' && projector[n - 1] == '"') {
    std::memmove(projector, projector + 1, n - 2);
    projector[n - 2] = '\0';
    n -= 2;
  }
  AutomaticAsked = AutoMode != 0;
  if (n <= 4) AutoMode = 0;  // no automatic build without a projector path
  if (AutoMode == 2 && EndsWithIgnoringCase(projector, ".swf")) {
    CopyText(Settings.Installer, projector, sizeof Settings.Installer);
    std::memcpy(Settings.Installer + n - 4, InstallerExtensions[Settings.TargetSystem == TargetWindows ? 1 : 0], 4);
  }
  if (AutoMode != 0 && Settings.Installer[0] == '\0') {
    CopyText(Settings.Installer, DefaultInstallerNames[Settings.TargetSystem == TargetWindows ? 1 : 0],
             sizeof Settings.Installer);
  }
  return CommandLineError.empty() ? 1 : 0;
}
