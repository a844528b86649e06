// Names planted by somebody else where the programs write: a link to a file
// of the user's, a file of another user's that anybody may write. Whatever
// the program writes goes into a new file of its own; the planted names and
// what they point to stay exactly as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/start/app.h"
#include "app_support.h"
#include "core/glue/glue.h"
#include "core/glue/verify.h"
#include "os/new_file.h"
#include "os/profile.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"
#include "core/glue/inject.h"

namespace {

const std::string VictimText = "the user's own file";
const std::string PlantedText = "planted by somebody else";

// What sits at a planted name, and how to tell it was left alone.
class Planted {
 public:
  Planted(const ScratchDir& dir, const std::string& at, bool link, int owner) : at_(at), link_(link) {
    static int count;
    victim_ = dir / ("victim" + std::to_string(++count));
    WriteText(victim_, VictimText);
    if (link) {
      EXPECT_EQ(symlink(victim_.c_str(), at.c_str()), 0) << at;
    } else {
      WriteText(at, PlantedText);
      EXPECT_EQ(chown(at.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)), 0);
      EXPECT_EQ(chmod(at.c_str(), 0666), 0);
    }
    lstat(at.c_str(), &before_);
  }
  // Nothing changed: the link still leads to the victim, which holds what it
  // held; the planted file is the same file with the same bytes, owner and mode.
  void ExpectUntouched() const {
    struct stat now {};
    ASSERT_EQ(lstat(at_.c_str(), &now), 0) << at_;
    EXPECT_EQ(now.st_ino, before_.st_ino) << at_;
    EXPECT_EQ(now.st_uid, before_.st_uid) << at_;
    EXPECT_EQ(now.st_mode, before_.st_mode) << at_;
    Bytes victim = ReadAll(victim_);
    EXPECT_EQ(std::string(victim.begin(), victim.end()), VictimText);
    if (!link_) {
      Bytes b = ReadAll(at_);
      EXPECT_EQ(std::string(b.begin(), b.end()), PlantedText) << at_;
    }
  }
  const std::string& At() const { return at_; }

 private:
  std::string at_;
  std::string victim_;
  bool link_;
  struct stat before_ {};
};

enum class Writer { Build, Installer, Settings };

struct PlantCase {
  const char* Name;
  Writer Program;
  bool Link;  // else a file of another user's
};
void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.Name; }

class PlantedName : public LumivertTest, public ::testing::WithParamInterface<PlantCase> {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    WriteAll(dir / "MOVIE.EXE", MakeProjector(200000, 5));
  }
  void TearDown() override {
    SetRandomNamePartsForTesting(nullptr);
    LumivertTest::TearDown();
  }
  bool Build() {
    WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n");
    return Run("-a") == 0;
  }
};

TEST_P(PlantedName, IsNeverOpenedAndTheWriteSucceeds) {
  const PlantCase& c = GetParam();
  int owner = ForeignUser();
  if (!c.Link && owner < 0) GTEST_SKIP() << "no other user can be made here";
  // The first name the program tries is planted, and so is the fixed name a
  // temporary could have; it goes on to a name of its own.
  const char* first = "AAAAAA";
  if (c.Program == Writer::Build) {
    Planted planted(dir, dir / ("setup." + std::string(first) + ".T$$"), c.Link, owner);
    Planted fixed(dir, dir / "setup.T$$", c.Link, owner);
    SetRandomNamePartsForTesting("AAAAAABBBBBB");
    ASSERT_TRUE(Build()) << Err;
    planted.ExpectUntouched();
    fixed.ExpectUntouched();
    GlueResetErrors(0);
    ASSERT_NE(GlueOpen((dir / "setup.exe").c_str()), InvalidFile);
    char reason[GlueReasonSize];
    EXPECT_EQ(GlueVerifyArchive(reason), 1) << reason;
    GlueClose(GlueReaderHandle());
    EXPECT_FALSE(Exists(dir / "setup.BBBBBB.T$$"));
  } else if (c.Program == Writer::Installer) {
    ASSERT_TRUE(Build()) << Err;
    std::string target = dir / "target";
    mkdir(target.c_str(), 0755);
    Planted planted(dir, target + "/.MOVIE.scr." + first + ".lumivert-part", c.Link, owner);
    Planted fixed(dir, target + "/.MOVIE.scr.lumivert-part", c.Link, owner);
    SetRandomNamePartsForTesting("AAAAAABBBBBB");
    std::string err;
    ASSERT_EQ(RunInstallerOn(dir / "setup.exe", {"--yes", "--target", target}, nullptr, &err), 0) << err;
    planted.ExpectUntouched();
    fixed.ExpectUntouched();
    EXPECT_EQ(ReadAll(target + "/MOVIE.exe"), ReadAll(dir / "MOVIE.EXE"));
    struct stat st {};
    ASSERT_EQ(lstat((target + "/MOVIE.scr").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~static_cast<unsigned>(umask(umask(0))));
  } else {
    WriteIni("ProjectorFile=/old/movie.exe\n");
    Planted planted(dir, dir / ("cfg/lumivert/Lumivert.ini.lumivert-" + std::string(first) + ".tmp"), c.Link, owner);
    SetRandomNamePartsForTesting("AAAAAABBBBBB");
    ResetRunState();
    UnpackRecord(DefaultTextsRecord.data());
    LoadSettings();
    CopyText(Settings.ProjectorFile, "/new/movie.exe", 256);
    SaveSettings();
    planted.ExpectUntouched();
    char value[256];
    GetPrivateProfileString("Lumivert", "ProjectorFile", "", value, sizeof value, IniPath().c_str());
    EXPECT_STREQ(value, "/new/movie.exe");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedName,
                         ::testing::Values(PlantCase{"BuildLink", Writer::Build, true},
                                           PlantCase{"BuildForeignFile", Writer::Build, false},
                                           PlantCase{"InstallerLink", Writer::Installer, true},
                                           PlantCase{"InstallerForeignFile", Writer::Installer, false},
                                           PlantCase{"SettingsLink", Writer::Settings, true},
                                           PlantCase{"SettingsForeignFile", Writer::Settings, false}),
                         [](const ::testing::TestParamInfo<PlantCase>& p) { return std::string(p.param.Name); });

}  // namespace
