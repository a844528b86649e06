// The command line, as the start-up reads it.
#include <gtest/gtest.h>

#include <string>

#include "app/start/app.h"
#include "app/shell/frame.h"
#include "core/records/program_sets.h"
#include "app/settings/settings.h"

namespace {

// Feeds command lines to ParseCommandLine and checks what it leaves in the global Settings,
// AutoMode and CommandLineError. Those globals outlive a test, so each run starts with
// ResetRunState, then stores the values an INI file would have given where the case needs them,
// and only then sets the line and parses it. The table compares the resulting fields one by one,
// the refusal tests expect a return of 0 with a message, and the last test covers the choice of
// target system.
struct Case {
  const char* Line;
  const char* StoredProjector;  // from the INI file, before the command line
  const char* StoredInstaller;
  // Expected AutoMode: 1 after an accepted -a, 2 after -q or -r, and 0 where no automatic build
  // follows, as with a projector name of four characters or fewer.
  int Auto;
  const char* Projector;
  // With -a a stored name is kept and an empty one becomes install.exe or install.run by target.
  // With -q and -r the name comes from the movie's path with its extension replaced, even over a
  // stored "old.exe".
  const char* Installer;
  const char* Extra;
  // The target system stored before the command line: the described
  // examples are of Windows installers; a Linux installer is NAME.run.
  int Target = TargetWindows;
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, ReadsTheOptions) {
  const Case& c = GetParam();
  ResetRunState();
  CopyText(Settings.ProjectorFile, c.StoredProjector, 256);
  CopyText(Settings.Installer, c.StoredInstaller, 256);
  // A value from before, so the rows that expect an empty Extra prove that parsing clears it even
  // when the line has no -e.
  CopyText(Settings.ExtraFile, "left over", 256);
  Settings.TargetSystem = c.Target;
  SetCommandLine(c.Line);
  // An unknown option is no error: "-x -a" still returns 1, but reading stops at -x, so AutoMode
  // stays 0.
  EXPECT_EQ(ParseCommandLine(), 1) << CommandLineError;
  EXPECT_EQ(AutoMode, c.Auto) << c.Line;
  EXPECT_STREQ(Settings.ProjectorFile, c.Projector) << c.Line;
  EXPECT_STREQ(Settings.Installer, c.Installer) << c.Line;
  EXPECT_STREQ(Settings.ExtraFile, c.Extra) << c.Line;
}

// A value runs until a blank followed by a hyphen: "a-b.exe" keeps its hyphen, and "-pC:\x.exe-a"
// is one name with no -a in it. Quotes around a -p value are dropped, while -e keeps them.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        Case{"", "C:\\m\\movie.exe", "", 0, "C:\\m\\movie.exe", "", ""},
        Case{"-a", "C:\\m\\movie.exe", "", 1, "C:\\m\\movie.exe", "install.exe", ""},
        Case{"-a", "", "", 0, "", "", ""},
        Case{"-a", "a.ex", "", 0, "a.ex", "", ""},  // four characters: no automatic build
        Case{"-q C:\\Movies\\intro.swf", "", "", 2, "C:\\Movies\\intro.swf", "C:\\Movies\\intro.exe", ""},
        Case{"-qC:\\Movies\\INTRO.SWF", "", "old.exe", 2, "C:\\Movies\\INTRO.SWF", "C:\\Movies\\INTRO.exe", ""},
        Case{"-p \"C:\\My Movies\\a-b.exe\" -a", "", "", 1, "C:\\My Movies\\a-b.exe", "install.exe", ""},
        Case{"-pC:\\x.exe-a", "", "", 0, "C:\\x.exe-a", "", ""},
        Case{"-e -a", "C:\\m\\movie.exe", "", 1, "C:\\m\\movie.exe", "install.exe", ""},
        Case{"-e extra file.txt -a", "/m/movie.exe", "out.exe", 1, "/m/movie.exe", "out.exe", "extra file.txt"},
        Case{"-x -a", "C:\\m\\movie.exe", "", 0, "C:\\m\\movie.exe", "", ""},
        Case{"-A", "C:\\m\\movie.exe", "", 0, "C:\\m\\movie.exe", "", ""},
        Case{"-ad", "C:\\m\\movie.exe", "", 1, "C:\\m\\movie.exe", "install.exe", ""},
        Case{"-p one.exe -p two.exe", "", "", 0, "two.exe", "", ""},
        Case{"-p -a", "C:\\m\\movie.exe", "", 0, "", "", ""},
        Case{"-r", "/movies/clip.swf", "", 2, "/movies/clip.swf", "/movies/clip.exe", ""},
        Case{"-d -a -e /tmp/x", "/m/movie.exe", "", 1, "/m/movie.exe", "install.exe", "/tmp/x"},
        Case{"   -a   ", "/m/movie.exe", "", 1, "/m/movie.exe", "install.exe", ""},
        Case{"-p \"\"", "", "", 0, "\"\"", "", ""},
        Case{"-e \"quoted extra\" -a", "/m/movie.exe", "", 1, "/m/movie.exe", "install.exe", "\"quoted extra\""},
        Case{"a -a", "/m/movie.exe", "", 0, "/m/movie.exe", "", ""},
        Case{"-a", "/m/movie.exe", "", 1, "/m/movie.exe", "install.run", "", TargetLinux},
        Case{"-q /m/intro.swf", "", "", 2, "/m/intro.swf", "/m/intro.run", "", TargetLinux},
        Case{"-r", "/m/CLIP.SWF", "", 2, "/m/CLIP.SWF", "/m/CLIP.run", "", TargetLinux},
        Case{"--windows -a", "/m/movie.exe", "", 1, "/m/movie.exe", "install.exe", "", TargetLinux},
        Case{"--linux -a", "/m/movie.exe", "", 1, "/m/movie.exe", "install.run", "", TargetWindows},
        Case{"-a", "/m/movie.exe", "setup.exe", 1, "/m/movie.exe", "setup.exe", "", TargetLinux}));

TEST(CommandLineRefusal, LongOrControlValuesAreRefusedNotCut) {
  ResetRunState();
  // One character more than the 256-byte field can hold beside its terminator. The message must
  // name both the option and the limit of 255.
  SetCommandLine(("-p " + std::string(256, 'x') + " -a").c_str());
  EXPECT_EQ(ParseCommandLine(), 0);
  EXPECT_NE(CommandLineError.find("-p"), std::string::npos) << CommandLineError;
  EXPECT_NE(CommandLineError.find("255"), std::string::npos) << CommandLineError;

  ResetRunState();
  // 255 characters and the terminator fill the field exactly, so this length is still accepted
  // whole.
  SetCommandLine(("-p " + std::string(255, 'y')).c_str());
  EXPECT_EQ(ParseCommandLine(), 1) << "255 characters fit";
  EXPECT_EQ(std::string(Settings.ProjectorFile), std::string(255, 'y'));

}

// Only a line break in a value that the settings file keeps is refused (it
// would write keys of its own there). Blanks are spaces only, so a tab is a
// character of the value; the extra file is never stored and takes any.
TEST(CommandLineRefusal, OnlyLineBreaksInStoredValues) {
  struct ControlCase {
    const char* Line;
    bool Accepted;
    const char* Projector;
    const char* Extra;
  };
  // In "-p\t/m/lead.exe" the tab is not skipped as a blank would be, so it stays as the first
  // character of the name.
  const ControlCase cases[] = {
      {"-p a\nInstaller=/etc/x -a", false, "/m/movie.exe", ""},
      {"-q a\r.swf", false, "/m/movie.exe", ""},
      {"-p /m/tab\there.exe -a", true, "/m/tab\there.exe", ""},
      {"-p\t/m/lead.exe", true, "\t/m/lead.exe", ""},
      {"-e a\nExtraKey=1 -a", true, "/m/movie.exe", "a\nExtraKey=1"},
      {"-e bell\a\ttab\x1f -a", true, "/m/movie.exe", "bell\a\ttab\x1f"},
  };
  for (const ControlCase& c : cases) {
    ResetRunState();
    CopyText(Settings.ProjectorFile, "/m/movie.exe", 256);
    SetCommandLine(c.Line);
    EXPECT_EQ(ParseCommandLine(), c.Accepted ? 1 : 0) << c.Line << ": " << CommandLineError;
    if (!c.Accepted) {
      EXPECT_NE(CommandLineError.find("line break"), std::string::npos) << CommandLineError;
      // After a refusal the settings are not compared, so Projector and Extra have no effect in
      // those rows.
      continue;
    }
    EXPECT_STREQ(Settings.ProjectorFile, c.Projector) << c.Line;
    EXPECT_STREQ(Settings.ExtraFile, c.Extra) << c.Line;
  }
}

}  // namespace

// --windows and --linux choose the installer's system among the other
// options; a longer word is no such option and ends the options as any
// unknown one does.
TEST(CommandLineTarget, WindowsAndLinuxAreWholeWords) {
  struct TargetCase {
    const char* Line;
    int Stored;
    int Target;
    int Auto;
    const char* Projector;
  };
  // Traced for "--windowsx -a": reading ends at the first word, so the stored Linux target stays
  // and -a is not seen, giving AutoMode 0. In "-a --linux" the target still changes, as the order
  // of the two does not matter.
  const TargetCase cases[] = {
      {"--windows -a", TargetLinux, TargetWindows, 1, "/m/movie.exe"},
      {"-a --linux", TargetWindows, TargetLinux, 1, "/m/movie.exe"},
      {"-p /m/x.exe --windows -a", TargetLinux, TargetWindows, 1, "/m/x.exe"},
      {"--windowsx -a", TargetLinux, TargetLinux, 0, "/m/movie.exe"},
      {"-a", TargetWindows, TargetWindows, 1, "/m/movie.exe"},
  };
  for (const TargetCase& c : cases) {
    ResetRunState();
    CopyText(Settings.ProjectorFile, "/m/movie.exe", 256);
    Settings.TargetSystem = c.Stored;
    SetCommandLine(c.Line);
    EXPECT_EQ(ParseCommandLine(), 1) << c.Line;
    EXPECT_EQ(Settings.TargetSystem, c.Target) << c.Line;
    EXPECT_EQ(AutoMode, c.Auto) << c.Line;
    EXPECT_STREQ(Settings.ProjectorFile, c.Projector) << c.Line;
  }
}
