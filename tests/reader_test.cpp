// Opening files as archives, and looking entries up.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "glue/glue.h"

namespace {

// The open archive, the error flag and the open stage are shared by the whole process, so they are
// reset on both sides of each test. TearDown runs before dir is destroyed, while the test's files
// still exist.
class Reader : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlue(); }
  void TearDown() override { ResetGlue(); }
  ScratchDir dir;
};

TEST_F(Reader, ProbesToTheRightDirectoryLength) {
  Bytes body = Generate("random", 1000, 1);
  WriteRawArchive(dir / "a", body,
                  {MakeEntry("FIRST", KindPlain, 0, 0, 10, 10), MakeEntry("SECOND", KindPlain, 0, 10, 5, 5),
                   MakeInline("THIRD", {1, 2, 3}, 3)});
  FileHandle h = GlueOpen((dir / "a").c_str());
  ASSERT_NE(h, InvalidFile);
  // TailRead is the last stage a successful open reaches, but the refused files in the next test
  // stop there too. The stage alone does not tell success; the returned handle does.
  EXPECT_EQ(GlueOpenStage, OpenStage::TailRead);
  EXPECT_EQ(GlueEntryCount(), 3);
  EXPECT_EQ(GlueProbedEntries(), 3);
  // The directory follows directly after the 1000 bytes of body.
  EXPECT_EQ(GlueDirectoryOffset(), 1000);
  const char* order[] = {"FIRST", "SECOND", "THIRD"};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(EntryNameIs(*GlueEntryAt(i), order[i])) << i;
  EXPECT_EQ(GlueError, 0);
}

TEST_F(Reader, FilesThatAreNoArchive) {
  WriteAll(dir / "short", Bytes(39, 0x45));
  std::string text;
  while (text.size() < 5000) text += "This is a plain text file, not an archive.\n";
  WriteText(dir / "text", text);
  struct Case {
    std::string Path;
    OpenStage Stage;
  } cases[] = {{dir / "short", OpenStage::TailRead},
               {dir / "text", OpenStage::TailRead},
               {dir / "missing", OpenStage::NotOpened},
               {dir.Path(), OpenStage::NotOpened}};
  for (const Case& c : cases) {
    // The argument 1 arms the error flag, and each case needs it anew: an error left over from the
    // case before would stop GlueOpen at NotTried.
    GlueResetErrors(1);
    EXPECT_EQ(GlueOpen(c.Path.c_str()), InvalidFile) << c.Path;
    EXPECT_EQ(GlueOpenStage, c.Stage) << c.Path;
    EXPECT_NE(GlueError, 0) << c.Path;
    EXPECT_EQ(GlueReaderHandle(), InvalidFile);
  }
  // Disarmed, the same failure leaves the flag alone.
  GlueResetErrors(0);
  EXPECT_EQ(GlueOpen((dir / "missing").c_str()), InvalidFile);
  EXPECT_EQ(GlueError, 0);
}

TEST_F(Reader, LatchedErrorStopsOpenAndClosesTheReader) {
  WriteRawArchive(dir / "a", {}, {MakeEntry("X", KindPlain, 0, 0, 0, 0)});
  ASSERT_NE(GlueOpen((dir / "a").c_str()), InvalidFile);
  // The flag is set by hand while a good archive is open. The next open must give up before
  // touching the file, and must also let go of the reader it already had.
  GlueError = 1;
  EXPECT_EQ(GlueOpen((dir / "a").c_str()), InvalidFile);
  EXPECT_EQ(GlueOpenStage, OpenStage::NotTried);
  EXPECT_EQ(GlueError, 1);
  EXPECT_EQ(GlueReaderHandle(), InvalidFile);
}

TEST_F(Reader, FindByNameAndKind) {
  WriteRawArchive(dir / "a", Bytes(100, 0),
                  {MakeEntry("INSTALLER", KindPlain, 0x11, 0, 40, 40), MakeInline("ICON", {'i'}, 1),
                   MakeEntry("SETTING", KindCompressed, 0, 40, 30, 500),
                   MakeEntry("setting", KindPlain, 0, 70, 30, 30), MakeInline("PREVIEW", {}, 0),
                   MakeEntry("PREVIEW", KindPlain, 0, 0, 40, 40)});
  ASSERT_NE(GlueOpen((dir / "a").c_str()), InvalidFile);
  // Names match whatever their case, and the second argument is a mask of the kinds wanted. ICON
  // is inline, so FindData alone misses it while both bits together find it.
  ASSERT_NE(GlueFind("installer", FindData), nullptr);
  EXPECT_EQ(EntryXorByte(*GlueFind("installer", FindData)), 0x11);
  EXPECT_EQ(GlueFind("ICON", FindData), nullptr);
  EXPECT_NE(GlueFind("ICON", FindInline), nullptr);
  EXPECT_NE(GlueFind("icon", FindData | FindInline), nullptr);
  // Among equal names the entry added first wins, and a name whose first
  // entry is of the other kind is not found.
  EXPECT_EQ(EntryKind(*GlueFind("SETTING", FindData)), KindCompressed);
  EXPECT_EQ(GlueFind("PREVIEW", FindData), nullptr);
  EXPECT_EQ(GlueFind("MISSING", FindData | FindInline), nullptr);
  EXPECT_EQ(GlueStoredSize("MISSING"), -1);
  // This is the size in the archive, 30, not the unpacked size of 500.
  EXPECT_EQ(GlueStoredSize("SETTING"), 30);
  EXPECT_EQ(GlueSameData("INSTALLER", "SETTING"), 0);
  EXPECT_EQ(GlueSameData("SETTING", "SETTING"), 1);
}

TEST_F(Reader, InlineLengths) {
  Bytes sixteen = Generate("random", 16, 3);
  WriteRawArchive(dir / "a", {},
                  {MakeEntry("DATA", KindPlain, 0, 0, 0, 0), MakeInline("FULL", sixteen, 16),
                   MakeInline("BAD", sixteen, 0x90), MakeInline("OVER", sixteen, 17)});
  ASSERT_NE(GlueOpen((dir / "a").c_str()), InvalidFile);
  uint8_t buffer[16] = {};
  int length = -1;
  EXPECT_EQ(GlueReadInline("FULL", buffer, &length), 1);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(Bytes(buffer, buffer + 16), sixteen);
  for (const char* name : {"BAD", "OVER"}) {
    // Starting from -1 shows that the 0 was really written by the call.
    length = -1;
    EXPECT_EQ(GlueReadInline(name, buffer, &length), 1) << name;
    EXPECT_EQ(length, 0) << name;
  }
  length = -1;
  EXPECT_EQ(GlueReadInline("NONE", buffer, &length), 0);
  EXPECT_EQ(length, 0);
  // DATA exists but is not inline, so it counts as not found. The length pointer may be null.
  EXPECT_EQ(GlueReadInline("DATA", buffer, nullptr), 0);
}

}  // namespace
