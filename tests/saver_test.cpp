// The screensaver's command line as screensaver hosts give it, and how it
// chooses the program that runs its movie.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/process.h"
#include "programs/common/probe.h"
#include "programs/common/runner.h"
#include "programs/screensaver/linux/options.h"
#include "support.h"

namespace {

// One row gives the arguments after the program name, the value of the variable (nullptr for
// unset) and the command expected from them. Root is true just when the root window itself is
// meant, so a row that knows a window id has it false.
struct CommandCase {
  std::vector<const char*> Args;
  const char* Variable;  // XSCREENSAVER_WINDOW
  SaverMode Mode;
  unsigned long Window;
  bool Root;
  const char* Problem;  // part of the reason, when refused
};

// The rows fix the precedence. A window id on the command line beats the variable: "-window-id
// 0x10" with "0x20" in the variable gives 16. The variable alone is enough to select InWindow, and
// --root turns into InWindow on a named window as soon as the variable holds an id.
TEST(SaverCommandLine, HostConventionsAndOwnModes) {
  // Ids are decimal or hexadecimal with 0x or 0X, so 0x2a gives 42 and 0X1F gives 31. Zero, a
  // sign, trailing letters, a bare prefix and a number too large are refused, and a refused
  // command carries window 0.
  const CommandCase cases[] = {
      {{}, nullptr, SaverMode::Settings, 0, false, ""},
      {{"-c"}, nullptr, SaverMode::Settings, 0, false, ""},
      {{"-p"}, nullptr, SaverMode::Preview, 0, false, ""},
      {{"-p", "-window-id", "0x2a"}, nullptr, SaverMode::Preview, 42, false, ""},
      {{"-p"}, "4711", SaverMode::Preview, 4711, false, ""},
      {{"-s"}, nullptr, SaverMode::FullScreen, 0, false, ""},
      // -s keeps its own window even when a host names one.
      {{"-s", "--window-id", "99"}, "77", SaverMode::FullScreen, 0, false, ""},
      {{"--root"}, nullptr, SaverMode::InWindow, 0, true, ""},
      {{"-root"}, nullptr, SaverMode::InWindow, 0, true, ""},
      // xscreensaver runs "NAME.scr --root" and names its window in the variable.
      {{"--root"}, "0x400001", SaverMode::InWindow, 0x400001, false, ""},
      {{"-window-id", "12345"}, nullptr, SaverMode::InWindow, 12345, false, ""},
      {{"--window-id=0X1F"}, nullptr, SaverMode::InWindow, 31, false, ""},
      {{"-window-id", "0x10"}, "0x20", SaverMode::InWindow, 16, false, ""},
      {{}, "0x600002", SaverMode::InWindow, 0x600002, false, ""},
      // Options of hosts that a hack may ignore, some with a value.
      {{"--root", "--fps", "-install", "-visual", "TrueColor", "-no-fps", "-geometry", "640x480"},
       nullptr, SaverMode::InWindow, 0, true, ""},
      {{"-display", ":3", "--root"}, nullptr, SaverMode::InWindow, 0, true, ""},
      {{"--help"}, nullptr, SaverMode::Help, 0, false, ""},
      {{"--version"}, nullptr, SaverMode::Version, 0, false, ""},
      {{"-window-id"}, nullptr, SaverMode::Refused, 0, false, "needs a window id"},
      {{"-window-id", "12ab"}, nullptr, SaverMode::Refused, 0, false, "not a window id"},
      {{"-window-id", "0"}, nullptr, SaverMode::Refused, 0, false, "not a window id"},
      {{"-window-id", "-5"}, nullptr, SaverMode::Refused, 0, false, "not a window id"},
      {{"-window-id", "0x"}, nullptr, SaverMode::Refused, 0, false, "not a window id"},
      {{"-window-id", "99999999999"}, nullptr, SaverMode::Refused, 0, false, "not a window id"},
      {{"--root"}, "garbage", SaverMode::Refused, 0, false, "XSCREENSAVER_WINDOW=garbage"},
      {{"-c", "-s"}, nullptr, SaverMode::Refused, 0, false, "both given"},
      {{"-visual"}, nullptr, SaverMode::Refused, 0, false, "needs a value"},
      {{"--frobnicate"}, nullptr, SaverMode::Refused, 0, false, "unknown option --frobnicate"},
  };
  for (const CommandCase& c : cases) {
    // The parser is given a count that includes the program name, as main gets it, so a row
    // without arguments passes 1.
    std::vector<const char*> argv = {"MOVIE.scr"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::string shown;
    for (const char* a : c.Args) shown += std::string(" ") + a;
    // The variable's value is handed in as a parameter, so the rows need no change to the
    // environment of the test process.
    SaverCommand got = ParseSaverCommand(static_cast<int>(argv.size()), argv.data(), c.Variable);
    EXPECT_EQ(got.Mode, c.Mode) << shown;
    EXPECT_EQ(got.Window, c.Window) << shown;
    EXPECT_EQ(got.Root, c.Root) << shown;
    // An empty text is found at position 0 of any string, so this line compares the reason just in
    // the refused rows.
    EXPECT_NE(got.Problem.find(c.Problem), std::string::npos) << shown << ": " << got.Problem;
  }
  // The display is also accepted joined to its option by an equals sign, and is kept for the
  // caller while -p still takes effect.
  const char* with_display[] = {"MOVIE.scr", "--display=:7", "-p"};
  EXPECT_EQ(ParseSaverCommand(3, with_display, nullptr).Display, ":7");
}

// A folder with programs in it, first on PATH for the test.
class RunnerChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir / "bin").c_str(), 1);
    mkdir((dir / "bin").c_str(), 0755);
    WriteText(dir / "movie.exe", WindowsProbeProgram(WindowsMachine::I386));
    // An MZ file whose header names no PE header: an MS-DOS program.
    WriteText(dir / "movie-dos.exe", std::string("MZ\x90") + std::string(100, '\0'));
    WriteText(dir / "movie.elf", "\x7f" "ELF and more");
    WriteText(dir / "movie.sh", "#!/bin/sh\necho\n");
    WriteText(dir / "movie.swf", "FWS flash");
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
  void AddWine() {
    WriteText(dir / "bin/wine", "#!/bin/sh\n");
    chmod((dir / "bin/wine").c_str(), 0755);
  }
  ScratchDir dir;
  std::string old_path_;
};

// The setting comes before the recorded runner, and that before the kind of the projector file.
// The kind of runner follows from its command: wine64 by its full path and wine-stable behind env
// both count as Wine, but winedbg is Other, so beginning with "wine" is not enough.
TEST_F(RunnerChoice, SettingThenRecordedThenTheProjectorsKind) {
  AddWine();
  struct Case {
    const char* Projector;
    const char* Setting;
    const char* Recorded;
    RunnerKind Kind;
    // The runner's command split into words, with quotes removed, so a path with a blank stays one
    // word. Empty when the movie is started directly.
    std::vector<std::string> Words;
  };
  const Case cases[] = {
      {"movie.exe", nullptr, "", RunnerKind::Wine, {"wine"}},
      {"movie.elf", nullptr, "", RunnerKind::Direct, {}},
      {"movie.sh", nullptr, "", RunnerKind::Direct, {}},
      {"movie.exe", "", "", RunnerKind::Wine, {"wine"}},  // set but empty: as unset
      {"movie.exe", "/opt/wine-8/bin/wine64", "", RunnerKind::Wine, {"/opt/wine-8/bin/wine64"}},
      {"movie.exe", "env WINEPREFIX=/p wine-stable", "", RunnerKind::Wine, {"env", "WINEPREFIX=/p", "wine-stable"}},
      {"movie.exe", "\"/my emulator/run\" --fast", "", RunnerKind::Other, {"/my emulator/run", "--fast"}},
      {"movie.exe", nullptr, "/usr/bin/wine", RunnerKind::Wine, {"/usr/bin/wine"}},
      {"movie.exe", "winedbg", "/usr/bin/wine", RunnerKind::Other, {"winedbg"}},  // the setting wins
      {"movie.swf", "flashplayer", "", RunnerKind::Other, {"flashplayer"}},
  };
  for (const Case& c : cases) {
    MovieRunner r = ChooseRunner(dir / c.Projector, c.Setting, c.Recorded);
    EXPECT_EQ(r.Kind, c.Kind) << c.Projector << " " << (c.Setting ? c.Setting : "(unset)");
    EXPECT_EQ(r.Words, c.Words) << c.Projector << " " << (c.Setting ? c.Setting : "(unset)");
    EXPECT_TRUE(r.Problem.empty()) << r.Problem;
  }
}

TEST_F(RunnerChoice, WhatCannotRunSaysWhatToDo) {
  struct Case {
    const char* Projector;
    const char* Says;
  };
  const Case cases[] = {
      {"movie.exe", "wine is not installed"},  // no wine on the PATH
      {"movie-dos.exe", "an MS-DOS program"},
      {"movie.swf", "set LUMIVERT_RUNNER"},
      {"gone.exe", "the movie is missing"},
  };
  for (const Case& c : cases) {
    MovieRunner r = ChooseRunner(dir / c.Projector, nullptr, "");
    EXPECT_EQ(r.Kind, RunnerKind::Unavailable) << c.Projector;
    EXPECT_NE(r.Problem.find(c.Says), std::string::npos) << r.Problem;
    EXPECT_NE(r.Problem.find(dir / c.Projector), std::string::npos) << r.Problem;
  }
}

// Follows a runner from the installer's choice through the text file to the saver's choice. The
// first check must come before AddWine, as it needs a PATH without wine.
TEST_F(RunnerChoice, TheInstallerRecordsWhatTheSaverWillReadBack) {
  // Nothing to record while wine is missing, or for a program of this system.
  EXPECT_EQ(RunnerToRecord(dir / "movie.exe", nullptr), "");
  AddWine();
  EXPECT_EQ(RunnerToRecord(dir / "movie.elf", nullptr), "");
  // The cast gives both list elements the type const char*; a plain nullptr beside a string would
  // leave the loop's list without a common type.
  for (const char* setting : {static_cast<const char*>(nullptr), "\"/opt/my wine/wine\" --x"}) {
    std::string recorded = RunnerToRecord(dir / "movie.exe", setting);
    // The comment and the blank line, both ending in CRLF, stand before the recorded line to show
    // that the reader skips them.
    WriteText(dir / RunnerFileName, "# a comment\r\n\r\n" + RunnerFileText(recorded));
    EXPECT_EQ(ReadRecordedRunner(dir.Path()), recorded);
    // Without a setting the full path of the wine found is recorded, not the bare word "wine" that
    // ChooseRunner gives when nothing is recorded.
    std::vector<std::string> expected =
        setting ? std::vector<std::string>{"/opt/my wine/wine", "--x"} : std::vector<std::string>{dir / "bin/wine"};
    EXPECT_EQ(ChooseRunner(dir / "movie.exe", nullptr, ReadRecordedRunner(dir.Path())).Words, expected);
  }
}

TEST(WindowsProgram, TheMachineFromThePeHeader) {
  ScratchDir dir;
  std::string pe32 = WindowsProbeProgram(WindowsMachine::I386);
  std::string pe64 = WindowsProbeProgram(WindowsMachine::Amd64);
  std::string arm64 = pe64;
  arm64[0x44] = '\x64', arm64[0x45] = '\xAA';  // the machine field after "PE\0\0" at 0x40
  std::string far = pe32;
  far[0x3C] = '\x00', far[0x3D] = '\x10';  // a PE header past the end of the file
  struct Case {
    const char* Name;
    std::string Bytes;
    WindowsMachine Machine;
    const char* Text;
  };
  const Case cases[] = {
      {"pe32.exe", pe32, WindowsMachine::I386, "32-bit"},
      {"pe64.exe", pe64, WindowsMachine::Amd64, "64-bit"},
      {"arm64.exe", arm64, WindowsMachine::Other, "ARM64"},
      {"dos.exe", std::string("MZ") + std::string(62, '\0'), WindowsMachine::NotWindows, "MS-DOS"},
      {"far.exe", far, WindowsMachine::NotWindows, "MS-DOS"},
      {"cut.exe", pe32.substr(0, 0x42), WindowsMachine::NotWindows, "MS-DOS"},
      {"elf", "\x7f" "ELF and more", WindowsMachine::NotWindows, "MS-DOS"},
  };
  for (const Case& c : cases) {
    WriteText(dir / c.Name, c.Bytes);
    WindowsProgram p = WindowsProgramOf(dir / c.Name);
    EXPECT_EQ(p.Machine, c.Machine) << c.Name;
    if (p.Machine != WindowsMachine::NotWindows) {
      EXPECT_EQ(WindowsMachineText(p), c.Text) << c.Name;
    }
  }
  EXPECT_EQ(WindowsProgramOf(dir / "missing.exe").Machine, WindowsMachine::NotWindows);
  EXPECT_EQ(ChooseRunner(dir / "pe32.exe", "wine", "").Program.Machine, WindowsMachine::I386);
}

// The words are those that quoting can spoil: blanks, quotes inside a word, a backslash at the end
// that would touch a closing quote, and an empty word that would vanish without quotes.
TEST(RunnerCommandLine, JoinedWordsSplitBackTheSame) {
  const std::vector<std::vector<std::string>> cases = {
      {"/usr/bin/wine"},
      {"/opt/my wine/wine", "a b"},
      {"say \"hi\"", "back\\slash", "end\\"},
      {"\\\\server\\share\\", "\"", ""},
  };
  for (const auto& words : cases) {
    std::string line = JoinCommandLine(words);
    EXPECT_EQ(SplitCommandLine(line.c_str()), words) << line;
  }
}

}  // namespace
