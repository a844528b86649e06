// Projector and picture checks, their messages, and the path helpers.
#include <gtest/gtest.h>

#include "app/start/app.h"
#include "app_support.h"
#include "app/checks/checks.h"
#include "app/checks/paths.h"
#include "app/checks/report.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "os/bytes.h"
#include "ui/headless/headless.h"

namespace hl = ui::headless;

namespace {

// Fixture for tests that read results back from shared state: the last check's message, the split
// path parts and the headless dialog log.
class Checks : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    ResetRunState();
    hl::UseConsole(true);  // message dialogs are logged and return at once
  }
};

// Each file goes through CheckBmpFile first and ReportBmpError second. The report is given neither
// path nor result, so it depends on what the check just before it left behind.
TEST_F(Checks, PictureTable) {
  struct Case {
    const char* Name;
    Bytes File;
    int Result;
    const char* Message;
    // Null marks an accepted picture, for which no dialog is requested.
    const char* Shown;  // what ReportBmpError shows
  };
  // Only the two signature bytes: enough to get past the "Not a BMP file." result, so the file is
  // turned down for its colors instead.
  Bytes two = {'B', 'M'};
  // A negative height means rows stored top down. -500 is accepted where 114 is not, so the height
  // limit does not act on the magnitude.
  Bytes top_down = MakeBmp(100, -500);
  // The size limits are inclusive: 153 by 113 passes, while 154 wide or 114 high is too big.
  std::vector<Case> cases = {
      {"ok.bmp", MakeBmp(153, 113), BmpAccepted, "", nullptr},
      {"wide.bmp", MakeBmp(154, 100), BmpTooBig, "BMP too big.", "Lumivert: BMP too large."},
      {"high.bmp", MakeBmp(100, 114), BmpTooBig, "BMP too big.", "Lumivert: BMP too large."},
      {"deep.bmp", MakeBmp(50, 50, 24), BmpNot256Colors, "Not 256 colors.", "Lumivert: BMP is not 256 colors."},
      {"rle.bmp", MakeBmp(50, 50, 8, 1), BmpCompressed, "BMP is compressed.", "BMP is compressed.: Not a valid BMP file."},
      {"text.bmp", Bytes(200, 'x'), BmpNotBmp, "Not a BMP file.", "Not a BMP file.: Not a valid BMP file."},
      {"core.bmp", MakeBmp(50, 50, 8, 0, 12), BmpCoreHeader, "", "Lumivert: Not a valid BMP file."},
      {"two.bmp", two, BmpNot256Colors, "Not 256 colors.", "Lumivert: BMP is not 256 colors."},
      {"topdown.bmp", top_down, BmpAccepted, "", nullptr},
  };
  for (const Case& c : cases) {
    WriteAll(dir / c.Name, c.File);
    EXPECT_EQ(CheckBmpFile((dir / c.Name).c_str()), c.Result) << c.Name;
    EXPECT_STREQ(BmpCheckMessage, c.Message) << c.Name;
    if (c.Shown == nullptr) continue;
    // The log keeps growing across the cases, so each one is measured against the count just
    // before its call.
    size_t before = hl::Messages().size();
    testing::internal::CaptureStderr();
    ReportBmpError(0);
    testing::internal::GetCapturedStderr();
    // ASSERT leaves the test here if nothing was logged, so back() never reads an empty log or an
    // earlier case's message.
    ASSERT_EQ(hl::Messages().size(), before + 1) << c.Name;
    EXPECT_EQ(hl::Messages().back(), c.Shown) << c.Name;
  }
  EXPECT_EQ(CheckBmpFile(""), BmpEmptyPath);
  EXPECT_STREQ(BmpCheckMessage, "Can't open file.");
  EXPECT_EQ(CheckBmpFile((dir / "missing.bmp").c_str()), BmpCannotOpen);
  EXPECT_EQ(CheckBmpFile(dir.Path().c_str()), BmpCannotOpen) << "a folder";
}

TEST_F(Checks, ProjectorChecks) {
  Bytes flash = MakeProjector(3000);
  flash[0] = 'F', flash[1] = 'W', flash[2] = 'S';
  Bytes trailer = MakeProjector(3000);
  // Overwrites the first four of the file's last eight bytes; the start stays as MakeProjector
  // built it, so only the trailer can cause the refusal.
  StoreU32(trailer.data() + trailer.size() - 8, 0xFA123456u);
  WriteAll(dir / "flash.swf", flash);
  WriteAll(dir / "flashproj.exe", trailer);
  // Three bytes are the whole file, so the signature alone is enough to refuse it.
  WriteAll(dir / "fws3", {'F', 'W', 'S'});
  WriteAll(dir / "movie.exe", MakeProjector(3000));
  // Too short to hold an eight-byte trailer, and still accepted without a message.
  WriteAll(dir / "tiny.exe", {'M', 'Z'});
  struct Case {
    std::string Path;
    int Accepted;
    const char* Message;
  } cases[] = {
      {dir / "flash.swf", 0, "Lumivert: This is not a Director projector."},
      {dir / "flashproj.exe", 0, "Lumivert: This is not a Director projector."},
      {dir / "fws3", 0, "Lumivert: This is not a Director projector."},
      {dir / "movie.exe", 1, nullptr},
      {dir / "tiny.exe", 1, nullptr},
      {dir / "missing.exe", 0, "Error opening projector: Error reading input file."},
      {std::string(LUMIVERT_PROGRAM), 0, "Lumivert: This is not a Director projector."},  // carries an archive
  };
  for (const Case& c : cases) {
    size_t before = hl::Messages().size();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckProjector(0, InvalidFile, c.Path.c_str()), c.Accepted) << c.Path;
    testing::internal::GetCapturedStderr();
    if (c.Message == nullptr) {
      EXPECT_EQ(hl::Messages().size(), before) << c.Path;
    } else {
      ASSERT_EQ(hl::Messages().size(), before + 1) << c.Path;
      EXPECT_EQ(hl::Messages().back(), c.Message) << c.Path;
    }
  }
  // Through an open file there is no archive test: an installer passes.
  FileHandle f = FileOpenRead(LUMIVERT_PROGRAM);
  EXPECT_EQ(CheckProjector(0, f, nullptr), 1);
  FileClose(f);
}

// FileNamePart leaves its results in PathDirectory and PathFileName, which the next call replaces.
// The split is at the last separator of either kind, so "mixed\\win/posix.exe" gives "mixed\\win".
// A name with a forbidden character comes out empty but keeps its directory.
TEST_F(Checks, PathHelpers) {
  struct Case {
    const char* Path;
    const char* Directory;
    const char* Name;
  } cases[] = {
      {"C:\\Movies\\intro.exe", "C:\\Movies", "intro.exe"},
      {"C:\\intro.exe", "C:", "intro.exe"},
      {"C:\\dir\\..", "C:\\dir", ""},
      {"C:\\a|b.exe", "C:", ""},
      {"C:movie.exe", "", "movie.exe"},
      {"movie.exe", "", "movie.exe"},
      {"/home/user/movie.exe", "/home/user", "movie.exe"},
      {"/movie.exe", "/", "movie.exe"},
      {"relative/dir/x<y.exe", "relative/dir", ""},
      {"mixed\\win/posix.exe", "mixed\\win", "posix.exe"},
      {".", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    FileNamePart(c.Path);
    EXPECT_STREQ(PathDirectory, c.Directory) << c.Path;
    EXPECT_STREQ(PathFileName, c.Name) << c.Path;
  }
  char field[64];
  CopyFileName("/x/extra.dat", field);
  EXPECT_STREQ(field, "extra.dat");
  std::string long_name(70, 'n');
  CopyFileName(("C:\\" + long_name).c_str(), field);
  // The explicit length of 64 keeps the read inside the field.
  EXPECT_EQ(std::string(field, 64), std::string(64, 'n')) << "a full field has no terminator";
  EXPECT_EQ(JoinSeparator("C:\\movies\\a.exe"), '\\');
  EXPECT_EQ(JoinSeparator("/movies/a.exe"), '/');
}

TEST_F(Checks, SamePathIsTheSameFileOnThisHost) {
  WriteText(dir / "a.bmp", "x");
  // The extra "/./" makes the texts differ, so equal spelling is not required when the file
  // exists.
  EXPECT_TRUE(SamePath((dir / "a.bmp").c_str(), (dir.Path() + "/./a.bmp").c_str()));
  EXPECT_FALSE(SamePath((dir / "a.bmp").c_str(), (dir / "A.BMP").c_str())) << "case matters on this host";
  // With no file behind either path, identical text still counts as the same.
  EXPECT_TRUE(SamePath("/no/such", "/no/such"));
  EXPECT_FALSE(SamePath("/no/such", "/no/other"));
}

TEST_F(Checks, FileExists) {
  WriteText(dir / "f", "x");
  EXPECT_TRUE(FileExists((dir / "f").c_str()));
  EXPECT_FALSE(FileExists((dir / "g").c_str()));
  // A folder is present on disk but does not count as a file.
  EXPECT_FALSE(FileExists(dir.Path().c_str()));
}

TEST_F(Checks, MessageCaptionIsCutAndConsumedOnce) {
  // Of the 60 characters, 47 reach the first dialog; the second falls back to "Lumivert".
  SetMessageCaption(std::string(60, 'c').c_str());
  testing::internal::CaptureStderr();
  ShowMessageDialog(0, MessageReadError);
  ShowMessageDialog(0, MessageReadError);
  testing::internal::GetCapturedStderr();
  // Two entries are needed before size() - 2, which would wrap around on a shorter log.
  ASSERT_GE(hl::Messages().size(), 2u);
  EXPECT_EQ(hl::Messages()[hl::Messages().size() - 2], std::string(47, 'c') + ": Error reading input file.");
  EXPECT_EQ(hl::Messages().back(), "Lumivert: Error reading input file.");
  // Still 1 after two dialogs: a flag, not a counter.
  EXPECT_EQ(MessageShown, 1);
}

}  // namespace
