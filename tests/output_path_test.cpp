// Where the build writes: an installer path that names one of the build's
// own inputs, or something that is not a file, is refused before anything
// is written; two builds into one installer at once leave one whole build.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/start/app.h"
#include "app_support.h"
#include "core/glue/glue.h"
#include "core/glue/verify.h"

namespace {

// The dialog's title says what the path is; its text is the build's usual one.
const char* const CantCreate = ": Can't create the installer file.";

struct PathCase {
  const char* Name;
  // Makes the installer path from the scratch folder; returns it and the
  // input it names (empty when it names no input).
  std::function<std::string(const ScratchDir&, std::string* input)> Installer;
  const char* Reason;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.Name; }

class InstallerPath : public LumivertTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(InstallerPath, IsRefusedAndNothingChanges) {
  const PathCase& c = GetParam();
  WriteAll(dir / "MOVIE.EXE", MakeProjector(100000, 3));
  WriteAll(dir / "preview.bmp", MakeBmp(100, 80));
  WriteAll(dir / "setting.bmp", MakeBmp(120, 90));
  WriteText(dir / "readme.txt", "read me");
  WriteText(dir / "extra.dat", "extra");
  // The program's own file, as a copy: a refusal that failed must not
  // destroy the program the other tests use.
  WriteAll(dir / "lumivert", ReadAll(LUMIVERT_PROGRAM));
  SetOwnModulePath((dir / "lumivert").c_str());
  std::string input;
  std::string installer = c.Installer(dir, &input);
  Bytes before = input.empty() ? Bytes() : ReadAll(input);
  WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + installer + "\nPreviewPicture=" +
           (dir / "preview.bmp") + "\nUsePreviewPicture=1\nSettingsPicture=" + (dir / "setting.bmp") +
           "\nPostInstall=3\nReadMe=" + (dir / "readme.txt") + "\n");
  std::string listing = RunCommand("ls -lA " + Quote(dir.Path())).Out;
  EXPECT_EQ(Run("-a -e " + (dir / "extra.dat")), 1) << Err;
  EXPECT_NE(Err.find(CantCreate), std::string::npos) << Err;
  EXPECT_NE(Err.find("lumivert: The installer path is "), std::string::npos) << Err;
  EXPECT_NE(Err.find("lumivert: " + installer + ": " + c.Reason), std::string::npos) << Err;
  if (!input.empty()) {
    EXPECT_NE(Err.find(input), std::string::npos) << "the message names the input too: " << Err;
    EXPECT_EQ(ReadAll(input), before) << input;
  }
  EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty());
  // Nothing written: the folder lists as before.
  EXPECT_EQ(RunCommand("ls -lA " + Quote(dir.Path())).Out, listing);
}

std::string Named(const ScratchDir& d, const char* name, std::string* input) {
  *input = d / name;
  return d / name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerPath,
    ::testing::Values(
        PathCase{"TheProjector", [](const ScratchDir& d, std::string* i) { return Named(d, "MOVIE.EXE", i); },
                 "it is the same file as the projector"},
        PathCase{"TheProjectorThroughALink",
                 [](const ScratchDir& d, std::string* i) {
                   *i = d / "MOVIE.EXE";
                   EXPECT_EQ(symlink((d / "MOVIE.EXE").c_str(), (d / "setup.exe").c_str()), 0);
                   return d / "setup.exe";
                 },
                 "it is the same file as the projector"},
        PathCase{"TheProjectorThroughAHardLink",
                 [](const ScratchDir& d, std::string* i) {
                   *i = d / "MOVIE.EXE";
                   EXPECT_EQ(link((d / "MOVIE.EXE").c_str(), (d / "setup.exe").c_str()), 0);
                   return d / "setup.exe";
                 },
                 "it is the same file as the projector"},
        PathCase{"TheReadme", [](const ScratchDir& d, std::string* i) { return Named(d, "readme.txt", i); },
                 "it is the same file as the readme"},
        PathCase{"ThePreviewPicture", [](const ScratchDir& d, std::string* i) { return Named(d, "preview.bmp", i); },
                 "it is the same file as the preview picture"},
        PathCase{"TheSettingsPicture", [](const ScratchDir& d, std::string* i) { return Named(d, "setting.bmp", i); },
                 "it is the same file as the settings picture"},
        PathCase{"TheExtraFile", [](const ScratchDir& d, std::string* i) { return Named(d, "extra.dat", i); },
                 "it is the same file as the extra file"},
        PathCase{"TheProgramItself", [](const ScratchDir& d, std::string* i) { return Named(d, "lumivert", i); },
                 "it is the same file as the program itself"},
        PathCase{"AFifo",
                 [](const ScratchDir& d, std::string*) {
                   EXPECT_EQ(mkfifo((d / "setup.exe").c_str(), 0644), 0);
                   return d / "setup.exe";
                 },
                 "it is not a regular file"},
        PathCase{"AFolder",
                 [](const ScratchDir& d, std::string*) {
                   EXPECT_EQ(mkdir((d / "setup.exe").c_str(), 0755), 0);
                   return d / "setup.exe";
                 },
                 "it is a folder"}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.Name); });

// --- Two builds at once -------------------------------------------------------

class TwoBuilds : public LumivertTest {
 protected:
  // Starts lumivert -a with its own settings folder; returns its process.
  pid_t Start(const std::string& projector, const std::string& installer, const std::string& config) {
    std::string folder = config + "/lumivert";
    RunCommand("mkdir -p " + Quote(folder));
    WriteText(folder + "/Lumivert.ini", "[Lumivert]\nProjectorFile=" + projector + "\nInstaller=" + installer + "\n");
    pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      execl(LUMIVERT_PROGRAM, LUMIVERT_PROGRAM, "-a", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(TwoBuilds, IntoOneInstallerLeaveOneWholeBuild) {
  WriteAll(dir / "A.EXE", MakeProjector(20 * 1000 * 1000, 1));
  WriteAll(dir / "B.EXE", MakeProjector(12 * 1000 * 1000, 2));
  // Each build alone, for comparison: a build does not depend on where it goes.
  ASSERT_EQ(Wait(Start(dir / "A.EXE", dir / "a.exe", dir / "cfg-a")), 0);
  ASSERT_EQ(Wait(Start(dir / "B.EXE", dir / "b.exe", dir / "cfg-b")), 0);
  Bytes a = ReadAll(dir / "a.exe");
  Bytes b = ReadAll(dir / "b.exe");
  ASSERT_NE(a, b);
  for (int round = 0; round < 3; ++round) {
    pid_t first = Start(dir / "A.EXE", dir / "setup.exe", dir / "cfg-a");
    pid_t second = Start(dir / "B.EXE", dir / "setup.exe", dir / "cfg-b");
    EXPECT_EQ(Wait(first), 0) << round;
    EXPECT_EQ(Wait(second), 0) << round;
    Bytes result = ReadAll(dir / "setup.exe");
    EXPECT_TRUE(result == a || result == b) << "round " << round << ": a mix of the two builds";
    EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty()) << round;
    std::remove((dir / "setup.exe").c_str());
  }
}

}  // namespace
