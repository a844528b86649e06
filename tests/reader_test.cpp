// Opening files as archives, and looking entries up.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "core/glue/glue.h"
#include "core/glue/verify.h"
#include "os/bytes.h"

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

// A Windows program that carries an archive and was signed afterwards: the
// signing tool sets the PE checksum and the security entry of the data
// directories, pads the file to 8 bytes with zeros and appends the
// certificate table. A small program of that shape, with the bytes a signing
// tool writes.
namespace signing {

constexpr size_t PeAt = 0x80;
constexpr size_t Optional = PeAt + 24;
constexpr size_t CheckSum = Optional + 64;
constexpr size_t Security = Optional + 112 + 4 * 8;

Bytes Program() {
  Bytes p = Generate("random", 1001, 7);  // odd: the signature needs padding
  p[0] = 'M';
  p[1] = 'Z';
  StoreU32(p.data() + 0x3C, PeAt);
  StoreU32(p.data() + PeAt, 0x00004550);
  StoreU32(p.data() + Optional, 0x20B);
  StoreU32(p.data() + Optional + 108, 16);
  StoreU32(p.data() + CheckSum, 0);
  StoreU32(p.data() + Security, 0);
  StoreU32(p.data() + Security + 4, 0);
  return p;
}

// The file signed: what sign tools write, with `change` applied last.
Bytes Signed(Bytes file, size_t padding_at_fault = 0, bool trailing_byte = false) {
  size_t padded = (file.size() + 7) / 8 * 8;
  file.resize(padded, 0);
  if (padding_at_fault) file[padded - padding_at_fault] = 0x01;
  Bytes table(24, 0x5A);
  StoreU32(table.data(), 24);
  size_t at = file.size();
  file.insert(file.end(), table.begin(), table.end());
  StoreU32(file.data() + Security, static_cast<uint32_t>(at));
  StoreU32(file.data() + Security + 4, 24);
  StoreU32(file.data() + CheckSum, 0x0A1B2C3D);
  if (trailing_byte) file.push_back(0);
  return file;
}

}  // namespace signing

TEST_F(Reader, SignedWindowsProgramIsReadAsBeforeTheSigning) {
  Bytes program = signing::Program();
  WriteAll(dir / "program.exe", program);
  WriteAll(dir / "data", Generate("text", 3000, 2));
  ASSERT_NE(GlueCreate((dir / "carrier").c_str()), InvalidFile);
  ASSERT_TRUE(GlueAddFile((dir / "program.exe").c_str(), "PROGRAM", 0));
  ASSERT_TRUE(GlueAddFile((dir / "data").c_str(), "DATA", TransferCompress));
  ASSERT_TRUE(GlueAddChecksums());
  GlueClose(GlueWriterHandle());
  ASSERT_EQ(GlueError, 0);
  Bytes unsigned_file = ReadAll(dir / "carrier");
  ASSERT_NE(unsigned_file.size() % 8, 0u);

  Bytes signed_file = signing::Signed(unsigned_file);
  WriteAll(dir / "signed.exe", signed_file);
  ASSERT_NE(GlueOpen((dir / "signed.exe").c_str()), InvalidFile);
  EXPECT_EQ(GlueCertificateTableOffset(), static_cast<int64_t>(signed_file.size() - 24));
  EXPECT_EQ(GlueDirectoryOffset() + GlueEntrySize * GlueProbedEntries(), static_cast<int64_t>(unsigned_file.size()));
  char reason[GlueReasonSize] = "";
  EXPECT_TRUE(GlueVerifyArchive(reason)) << reason;
  // The program comes out as it went in, its checksum and security entry
  // as they were before the signing.
  ASSERT_TRUE(GlueExtract("PROGRAM", (dir / "out.exe").c_str()));
  EXPECT_EQ(ReadAll(dir / "out.exe"), program);
  uint8_t head[16];
  ASSERT_TRUE(GlueReadEntryData("PROGRAM", static_cast<int32_t>(signing::CheckSum) - 4, head, 16));
  EXPECT_EQ(Bytes(head, head + 16), Bytes(program.begin() + signing::CheckSum - 4, program.begin() + signing::CheckSum + 12));
  ASSERT_TRUE(GlueExtract("DATA", (dir / "data.out").c_str()));
  EXPECT_EQ(ReadAll(dir / "data.out"), ReadAll(dir / "data"));
  GlueClose(GlueReaderHandle());

  // An unsigned archive reports no table; a table that does not end the
  // file, or padding that is not zero, is not a signature of this archive.
  ASSERT_NE(GlueOpen((dir / "carrier").c_str()), InvalidFile);
  EXPECT_EQ(GlueCertificateTableOffset(), -1);
  GlueClose(GlueReaderHandle());
  struct Case {
    const char* What;
    Bytes File;
  } refused[] = {{"a byte after the table", signing::Signed(unsigned_file, 0, true)},
                 {"padding that is not zero", signing::Signed(unsigned_file, 1)}};
  for (const Case& c : refused) {
    WriteAll(dir / "bad.exe", c.File);
    GlueResetErrors(1);
    EXPECT_EQ(GlueOpen((dir / "bad.exe").c_str()), InvalidFile) << c.What;
  }

  // A changed byte of the program, outside the two fields, is found.
  Bytes changed = signed_file;
  changed[signing::CheckSum + 40] ^= 0x01;
  WriteAll(dir / "changed.exe", changed);
  GlueResetErrors(1);
  ASSERT_NE(GlueOpen((dir / "changed.exe").c_str()), InvalidFile);
  EXPECT_FALSE(GlueVerifyArchive(reason));
  EXPECT_NE(std::string(reason).find("PROGRAM"), std::string::npos) << reason;
}
