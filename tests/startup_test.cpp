// Start-up: the page rendering, the completeness check of the program file,
// runs without a display, and the end of the run.
#include <gtest/gtest.h>

#include "app/start/app.h"
#include "app_support.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "os/file.h"
#include "ui/headless/headless.h"
#include "ui/ui.h"
#include "app/settings/settings.h"

namespace hl = ui::headless;

namespace {

// Checks start-up mostly by running the program inside the test process with Run, and in two tests
// by running the built binary with RunCommand. A test that needs the window queues a callback with
// hl::Then before Run; the callback may read the program's globals and posts WM_DESTROY so that
// the run ends. The other in-process tests compare the exit status, the text in Err and what is
// left in the settings file.
constexpr int PlainProgress = ProgressTemplate + PlainSkin;
// PlainSkin has no part in this sum: on the NT family both skins lead to the same progress dialog.
constexpr int NtProgress = ProgressTemplate + NtSkinOffset;

// One row of the table: colour depth, stored Mode and NT flag go in, and the two offsets and the
// dialog number they add up to come out.
struct SkinCase {
  int Depth;
  const char* Mode;  // nullptr: no "Mode" key
  int Nt;
  int Skin;
  int NtOffset;
  int ProgressId;
};

class Skin : public LumivertTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(Skin, IsChosenAtStartUp) {
  const SkinCase& c = GetParam();
  if (c.Mode != nullptr) WriteIni(std::string("Mode=") + c.Mode + "\n");
  hl::SetColorDepth(c.Depth);
  ui::SetNtFamilyForTesting(c.Nt);
  // -1 stands until the callback has run.
  int skin = -1, nt = -1;
  // The offsets are read while the main window exists, and the posted message then lets Run
  // return.
  hl::Then([&] {
    skin = SkinOffset;
    nt = NtDialogOffset;
    ui::PostMessage(MainWindow, ui::WM_DESTROY, 0, 0);
  });
  Run("", false);
  EXPECT_FALSE(hl::Failed()) << hl::FailureReport();
  EXPECT_EQ(skin, c.Skin);
  EXPECT_EQ(nt, c.NtOffset);
  // Checks the sum as well as its parts, because the dialog is found by adding both offsets to the
  // template number.
  EXPECT_EQ(ProgressTemplate + skin + nt, c.ProgressId);
}

// Without a Mode the depth decides: 24 gives the bitmap skin, 8 the plain one. A Mode overrides it
// both ways: "8" gives plain at depth 24, "2" gives bitmap at depth 8. For plain on NT the second
// offset is NtSkinOffset - PlainSkin, so PlainSkin cancels out: ProgressTemplate + PlainSkin +
// NtSkinOffset - PlainSkin is NtProgress.
INSTANTIATE_TEST_SUITE_P(Table, Skin,
                         ::testing::Values(SkinCase{24, nullptr, 0, BitmapSkin, 0, ProgressTemplate},
                                           SkinCase{24, nullptr, 1, BitmapSkin, NtSkinOffset, NtProgress},
                                           SkinCase{24, "8", 1, PlainSkin, NtSkinOffset - PlainSkin, NtProgress},
                                           SkinCase{8, nullptr, 0, PlainSkin, 0, PlainProgress},
                                           SkinCase{8, "2", 0, BitmapSkin, 0, ProgressTemplate},
                                           SkinCase{8, "2", 1, BitmapSkin, NtSkinOffset, NtProgress},
                                           SkinCase{16, "8x", 0, PlainSkin, 0, PlainProgress},
                                           SkinCase{4, "", 0, PlainSkin, 0, PlainProgress},
                                           SkinCase{32, "5", 0, BitmapSkin, 0, ProgressTemplate}));

// The program file can be read here but is only 5000 letters, so the run stops before it builds or
// saves anything.
TEST_F(LumivertTest, ProgramFileWithoutItsArchiveStopsTheRun) {
  WriteText(dir / "lumivert.exe", std::string(5000, 'x'));
  SetOwnModulePath((dir / "lumivert.exe").c_str());
  EXPECT_EQ(Run("-a -p /m/movie.exe"), 1);
  EXPECT_EQ(Err, "lumivert: Error: LUMIVERT.EXE is not complete. Please reinstall.\n");
  EXPECT_FALSE(Exists(IniPath())) << "nothing is saved";
  EXPECT_FALSE(Exists(dir / "install.run"));
}

// Unlike an incomplete program file, one that cannot be opened passes the start-up check. The run
// gets as far as the build, which fails, and the settings are still written.
TEST_F(LumivertTest, UnreadableProgramFileIsReportedByTheBuildOnly) {
  SetOwnModulePath((dir / "no-such-program").c_str());
  // A usable projector leaves the program file as the only input that cannot be read.
  WriteAll(dir / "movie.exe", MakeProjector(5000));
  EXPECT_EQ(Run("-a -p movie.exe"), 1);
  EXPECT_EQ(Err.find("not complete"), std::string::npos) << Err;
  EXPECT_NE(Err.find("lumivert: Error opening file: Error reading input file."), std::string::npos) << Err;
  EXPECT_TRUE(Exists(IniPath())) << "the settings are saved after a failed build";
}

TEST_F(LumivertTest, WizardWithoutADisplayEndsWithAMessage) {
  EXPECT_EQ(Run(""), 1);
  EXPECT_EQ(Err, "lumivert: the wizard needs a display; use -a, -q or -r for an automatic build\n");
  EXPECT_TRUE(Exists(IniPath())) << "the settings are saved";
}

// Without a display, an automatic build asked for without a projector path
// of more than 4 characters says so, where the settings are, and what to do.
TEST_F(LumivertTest, AnAutomaticBuildWithoutAProjectorSaysWhatToDo) {
  // Line is the command line, Said a part of the message it must give.
  struct Case {
    const char* Line;
    const char* Said;
  } cases[] = {
      {"-a", "an automatic build needs a projector, and none is stored in "},
      {"-q", "an automatic build needs a projector, and none is stored in "},
      {"-a -p a.ex", "an automatic build needs a projector path of more than 4 characters, not \"a.ex\": give it "
                     "longer (lumivert -a -p./a.ex)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.Line), 1) << c.Line;
    EXPECT_NE(Err.find(c.Said), std::string::npos) << c.Line << ": " << Err;
    // The general wizard message must not appear in place of the specific one.
    EXPECT_EQ(Err.find("the wizard needs a display"), std::string::npos) << Err;
    if (std::string(c.Line) == "-a") {
      EXPECT_NE(Err.find(IniPath() + ": store one with the wizard, or give one with -pFILE"), std::string::npos) << Err;
    }
  }
}

// The 300-character path is refused with status 2, not 1, and the file must stay exactly as it
// was, not merely keep its projector.
TEST_F(LumivertTest, RefusedCommandLineKeepsTheStoredSettings) {
  WriteIni("ProjectorFile=/kept/movie.exe\n");
  std::string before = Ini();
  EXPECT_EQ(Run("-a -p " + std::string(300, 'z')), 2);
  EXPECT_NE(Err.find("option -p"), std::string::npos) << Err;
  EXPECT_EQ(Ini(), before);
}

// "a.ex" has 4 characters, one too few for an automatic build. With a display the run turns into a
// wizard run, seen as AutoMode 0, and builds nothing.
TEST_F(LumivertTest, AutomaticRunWithAShortProjectorIsAWizardRun) {
  int mode = -1;
  hl::Then([&] {
    mode = AutoMode;
    ui::PostMessage(MainWindow, ui::WM_DESTROY, 0, 0);
  });
  Run("-a -p a.ex", false);
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(Exists(dir / "install.run"));
}

// Each window but "Editor" has one trait that rules it out: no title, minimised, always on top or
// hidden. "Hidden" shares the class "Gedit" with "Editor", so the class cannot be what decides.
TEST_F(LumivertTest, TheNextWindowIsBroughtToTheFront) {
  hl::AddForeignWindow("", "Untitled");              // no title: passed over
  hl::AddForeignWindow("Minimised", "Xterm", true, true);
  hl::AddForeignWindow("Always on top", "Panel", true, false, true);
  hl::AddForeignWindow("Editor", "Gedit");
  hl::AddForeignWindow("Hidden", "Gedit", false);
  ui::HWND chosen = 0;
  hl::Then([] { ui::PostMessage(MainWindow, ui::WM_DESTROY, 0, 0); });
  Run("", false);
  // Asked after Run has returned, so this is the window left in front once the program's own is
  // gone.
  chosen = ui::GetForegroundWindow();
  char title[64] = "";
  ui::GetWindowText(chosen, title, sizeof title);
  EXPECT_STREQ(title, "Editor");
}

// --help tells what a run does with the options, and a run does it: the
// settings are stored again with the options' changes, the extra file is not.
TEST_F(LumivertTest, HelpTellsThatARunStoresWhatTheOptionsChange) {
  CommandResult help = RunCommand(Quote(LUMIVERT_PROGRAM) + " --help");
  std::string text = help.Out;
  // The help text is broken into lines, so newlines become spaces and a phrase is found even
  // across a break.
  for (char& c : text) c = c == '\n' ? ' ' : c;
  EXPECT_NE(text.find("when it ends, stores them again"), std::string::npos) << help.Out;
  EXPECT_NE(text.find("-p alone empties the stored projector path"), std::string::npos) << help.Out;
  EXPECT_NE(text.find("to carry (this run only)"), std::string::npos) << help.Out;

  WriteIni("ProjectorFile=/m/movie.exe\nInstaller=/m/setup.exe\n");
  Run("-p");
  EXPECT_EQ(Ini().find("movie.exe"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("Installer=/m/setup.exe"), std::string::npos) << Ini();
  // Starts from the settings the run before stored, with the projector path now empty.
  Run("-p /m/other.exe -e /m/extra.txt");
  EXPECT_NE(Ini().find("ProjectorFile=/m/other.exe"), std::string::npos) << Ini();
  EXPECT_EQ(Ini().find("extra"), std::string::npos) << Ini();
}

TEST(ProgramBinary, HelpAndVersionAreTheWholeCommandLine) {
  CommandResult help = RunCommand(Quote(LUMIVERT_PROGRAM) + " --help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("Usage: lumivert"), std::string::npos);
  CommandResult version = RunCommand(Quote(LUMIVERT_PROGRAM) + " --version");
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, "lumivert 4.01\n");
  // Writing to /dev/full fails with "No space left on device", so this shows that lost output is
  // reported and changes the status. The redirection inside the command wins over RunCommand's own
  // for standard output, while standard error is still captured.
  CommandResult full = RunCommand(Quote(LUMIVERT_PROGRAM) + " --help >/dev/full");
  EXPECT_NE(full.Status, 0);
  EXPECT_NE(full.Err.find("No space left on device"), std::string::npos) << full.Err;
}

}  // namespace
