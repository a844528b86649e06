/*
 * Decides how a screensaver's movie is started, from a configured command line or else from the
 * first bytes of the projector file. ChooseRunner prefers the setting, then the recorded line, and
 * only then examines the file and looks for wine. The recorded line comes from RunnerToRecord, is
 * wrapped by RunnerFileText and is found again by ReadRecordedRunner. A choice that cannot work is
 * told by the text in Problem.
 */
#include "programs/common/runner.h"

#include <cstdio>
#include <cstring>

#include "os/file.h"
#include "os/process.h"

namespace {

// "wine", "wine64", "wine-stable", "wine64-development": the programs that
// take a Windows program and its arguments.
bool IsWine(const std::string& word) {
  // Only the part after the last slash counts, so a full path to wine is recognised too.
  std::string name = word.substr(word.rfind('/') == std::string::npos ? 0 : word.rfind('/') + 1);
  if (name.rfind("wine", 0) != 0) return false;
  std::string rest = name.substr(4);
  // "wine64-stable" leaves "-stable" and is accepted; "winetricks" leaves "tricks" and is not.
  if (rest.rfind("64", 0) == 0) rest = rest.substr(2);
  return rest.empty() || rest == "-stable" || rest == "-development" || rest == "-staging";
}

// Where a runner's words after "env" stop being its options and variables.
size_t AfterEnv(const std::vector<std::string>& words) {
  // {"env", "WINEPREFIX=/w", "wine"} gives 2, the index of the program. Without a leading env the
  // result is 0, whatever the words hold.
  size_t i = 0;
  if (i < words.size() && (words[i] == "env" || words[i] == "/usr/bin/env")) {
    ++i;
    while (i < words.size() && (words[i].find('=') != std::string::npos || words[i].rfind('-', 0) == 0)) ++i;
  }
  return i;
}

MovieRunner FromCommandLine(const std::string& command_line) {
  MovieRunner r;
  // The words are kept whole, env and its variables included; only the kind is judged by the
  // program's name.
  r.Words = SplitCommandLine(command_line.c_str());
  if (r.Words.empty()) {
    r.Kind = RunnerKind::Direct;
  } else {
    r.Kind = IsWine(RunnerProgram(r.Words)) ? RunnerKind::Wine : RunnerKind::Other;
  }
  return r;
}

// Put together byte by byte, so neither the host's byte order nor the alignment matters: 4C 01
// gives 0x014C.
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const unsigned char* p) {
  // Each byte is widened before it is shifted, as a high byte moved up 24 bits would not fit an
  // int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::string RunnerProgram(const std::vector<std::string>& words) {
  size_t i = AfterEnv(words);
  // Words that hold nothing but env and its variables name no program and give "".
  return i < words.size() ? words[i] : "";
}

bool RunnerNamesPrefix(const std::vector<std::string>& words) {
  // Words after the program are its arguments, so a "WINEPREFIX=" among them does not count.
  size_t end = AfterEnv(words);
  for (size_t i = 0; i < end; ++i) {
    if (words[i].rfind("WINEPREFIX=", 0) == 0) return true;
  }
  return false;
}

WindowsProgram WindowsProgramOf(const std::string& path) {
  // The MS-DOS header names where the PE header begins (at 0x3C); the PE
  // header starts "PE\0\0" and its machine field follows.
  WindowsProgram program;
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return program;
  unsigned char dos[64] = {};
  unsigned char pe[6] = {};
  // A file shorter than the 64-byte header fails here and keeps the result's default values.
  bool mz = FileRead(f, dos, sizeof dos) == static_cast<int64_t>(sizeof dos) && dos[0] == 'M' && dos[1] == 'Z';
  uint32_t at = mz ? Le32(dos + 0x3C) : 0;
  // The offset comes from the file, so it must lie past the MS-DOS header, and the seek and the
  // full read must both succeed before the signature is compared. An offset beyond the end of the
  // file fails at the read.
  bool found = mz && at >= sizeof dos && FileSeek(f, at, SeekStart) == static_cast<int64_t>(at) &&
               FileRead(f, pe, sizeof pe) == static_cast<int64_t>(sizeof pe) && std::memcmp(pe, "PE\0\0", 4) == 0;
  FileClose(f);
  if (!found) return program;
  program.Code = Le16(pe + 4);
  program.Machine = program.Code == 0x014C   ? WindowsMachine::I386
                    : program.Code == 0x8664 ? WindowsMachine::Amd64
                                             : WindowsMachine::Other;
  return program;
}

std::string WindowsMachineText(const WindowsProgram& program) {
  switch (program.Machine) {
    case WindowsMachine::I386:
      return "32-bit";
    case WindowsMachine::Amd64:
      return "64-bit";
    case WindowsMachine::NotWindows:
      return "MS-DOS";
    default:
      break;
  }
  // Machines without an enum value of their own are told by the raw code; an unlisted 0x01F0 reads
  // "machine 0x01F0".
  switch (program.Code) {
    case 0xAA64:
      return "ARM64";
    case 0x01C4:
      return "ARM";
    case 0x0200:
      return "Itanium";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "machine 0x%04X", program.Code);
      return text;
    }
  }
}

ProjectorKind ProjectorKindOf(const std::string& path) {
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return ProjectorKind::Missing;
  unsigned char head[4] = {};
  int64_t n = FileRead(f, head, sizeof head);
  FileClose(f);
  // Each test asks for as many bytes as it compares, so a very short file is not matched on the
  // zeros that fill the buffer.
  if (n >= 2 && head[0] == 'M' && head[1] == 'Z') return ProjectorKind::Windows;
  if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return ProjectorKind::Native;
  // A script counts as native because the system starts it through the interpreter its first line
  // names.
  if (n >= 2 && head[0] == '#' && head[1] == '!') return ProjectorKind::Native;
  return ProjectorKind::Unknown;
}

MovieRunner ChooseRunner(const std::string& projector, const char* setting, const std::string& recorded) {
  MovieRunner r;
  // An empty setting counts as unset. A configured command is taken without looking for wine or
  // judging the projector's kind; the program's machine is still filled in for the caller.
  if ((setting != nullptr && setting[0] != '\0') || !recorded.empty()) {
    r = FromCommandLine(setting != nullptr && setting[0] != '\0' ? setting : recorded);
    r.Program = WindowsProgramOf(projector);
    return r;
  }
  switch (ProjectorKindOf(projector)) {
    case ProjectorKind::Missing:
      // The error text is still that of the failed open in ProjectorKindOf, so no other file call
      // may come between.
      r.Problem = projector + ": the movie is missing (" + FileErrorText() + ")";
      break;
    case ProjectorKind::Windows:
      r.Program = WindowsProgramOf(projector);
      // ProjectorKindOf goes by "MZ" alone, which MS-DOS programs have too; only the PE header
      // tells them apart.
      if (r.Program.Machine == WindowsMachine::NotWindows) {
        r.Problem = projector + " is an MS-DOS program, not a Windows program; it cannot play as a screensaver";
      } else if (ProgramOnPath("wine")) {
        r.Kind = RunnerKind::Wine;
        r.Words = {"wine"};
      } else {
        r.Problem = projector + " is a Windows program and wine is not installed; install wine, or set "
                                "LUMIVERT_RUNNER to a program that runs it";
      }
      break;
    case ProjectorKind::Native:
      r.Kind = RunnerKind::Direct;
      break;
    case ProjectorKind::Unknown:
      r.Problem = projector + " is not a program this system runs; set LUMIVERT_RUNNER to one that runs it "
                              "(for example wine)";
      break;
  }
  return r;
}

std::string ReadRecordedRunner(const std::string& folder) {
  std::string path = folder + "/" + RunnerFileName;
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return "";
  char buffer[4096];
  int64_t n = FileRead(f, buffer, sizeof buffer);
  FileClose(f);
  // Covers both a failed read and an empty file; either means that no runner is recorded.
  if (n <= 0) return "";
  std::string text(buffer, static_cast<size_t>(n));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    // The first line that is neither blank nor a comment is the command; later lines are ignored.
    // Blanks before it are dropped, those after it stay.
    if (first != std::string::npos && line[first] != '#') return line.substr(first);
    at = end + 1;
  }
  return "";
}

// The reader skips the first line for its '#'. An empty command line leaves a blank second line,
// which reads back as "".
std::string RunnerFileText(const std::string& command_line) {
  return "# The program that runs this screensaver's movie, used when LUMIVERT_RUNNER is not set.\n" + command_line +
         "\n";
}

std::string RunnerToRecord(const std::string& projector, const char* setting) {
  if (setting != nullptr && setting[0] != '\0') return setting;
  // A projector that is no Windows program needs no runner, so nothing is recorded for it.
  if (WindowsProgramOf(projector).Machine == WindowsMachine::NotWindows) return "";
  std::string wine = ProgramPath("wine");
  // The path goes through the quoting because it may hold a blank, which would split it in two
  // when read back.
  return wine.empty() ? "" : JoinCommandLine({wine});
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    // An empty word is quoted as well, since it would otherwise vanish from the line.
    if (!w.empty() && w.find_first_of(" \t\"") == std::string::npos) {
      line += w;
      continue;
    }
    // Quoted: backslashes double only where a quote follows them.
    line += '"';
    size_t slashes = 0;
    for (char c : w) {
      if (c == '\\') {
        // Backslashes are held back until the next character shows whether they must double.
        ++slashes;
        continue;
      }
      if (c == '"') {
        // One backslash before a quote becomes three: two stand for the backslash itself, the
        // third escapes the quote.
        line.append(slashes * 2 + 1, '\\');
      } else {
        line.append(slashes, '\\');
      }
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}
