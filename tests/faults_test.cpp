// Faults and hostile input: full disks and file-size limits, files that change
// under a build, damaged archives and records, odd settings files. Each test
// shows what the user is told and that nothing the user had is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/start/app.h"
#include "app_support.h"
#include "archive_helpers.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "os/bytes.h"
#include "os/profile.h"
#include "ui/headless/headless.h"
#include "core/records/records.h"
#include "app/settings/settings.h"
#include "core/glue/verify.h"
#include "programs/installer/linux/installer.h"

namespace hl = ui::headless;

namespace {

// Breaks builds and finished installers on purpose, then checks the message given and the files
// left behind. The Faults fixture supplies a scratch folder with a projector; Run builds inside
// this process, while RunCommand starts the real programs through a shell. Archive tests take a
// file apart with Dismantle, alter one directory entry and write it back with WriteRawArchive;
// record tests patch the settings record in place with AlteredCopy. DamageSweep puts cut and
// randomly changed installers through the same checks, mostly in this process and a few times
// through the programs.
const char* const CantCreate = "lumivert: Lumivert: Can't create the installer file.";
// Stands in the place of an earlier build; a failed build has to leave exactly these bytes there.
const std::string OldInstaller = "the old installer";

// The -A shows names that begin with a dot, so a forgotten temporary file cannot hide. Each name
// ends in a line feed, hence comparisons such as "setup.exe\n", and an empty folder gives an empty
// string.
std::string Listing(const std::string& folder) { return RunCommand("ls -A " + Quote(folder)).Out; }
// The same without the notes an install keeps of itself (.lumivert-manifest,
// and .lumivert-runner where wine was found).
std::string PiecesIn(const std::string& folder) {
  // The pattern is tied to the start of the name, so a piece called ".MOVIE.scr.lumivert-part" is
  // still listed.
  return RunCommand("ls -A " + Quote(folder) + " | grep -v '^\\.lumivert-'").Out;
}

std::string TextOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A small tmpfs mounted for the life of the object (needs root; Mounted()
// says whether it worked).
class SmallDisk {
 public:
  // A failed mount is not an error here: the folder then stays an ordinary one, so a test that
  // depends on the small size has to ask Mounted() and skip itself.
  SmallDisk(const std::string& folder, const std::string& size, unsigned long flags = 0) : folder_(folder) {
    mkdir(folder.c_str(), 0755);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", flags, ("size=" + size).c_str()) == 0;
  }
  // Tests hold the disk as a local variable, so it is unmounted before the fixture that owns the
  // scratch folder is torn down.
  ~SmallDisk() {
    if (mounted_) umount(folder_.c_str());
  }
  // A copy would unmount the same folder a second time, so copying is ruled out.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// An archive's directory entries (the entry added first at 0) and the bytes
// before the directory.
struct OpenedArchive {
  Bytes Body;
  std::vector<GlueEntry> Entries;
  // Gives a pointer into Entries, so a change made through it is what WriteRawArchive later
  // writes. It is valid only while the vector is neither resized nor destroyed. The first entry of
  // that name wins, and an unknown name gives nullptr.
  GlueEntry* Find(const char* name) {
    for (GlueEntry& e : Entries) {
      // One byte longer than the name field, which leaves room for a terminator even when the name
      // fills the field.
      char text[GlueNameSize + 1];
      EntryNameText(e, text);
      if (std::string(text) == name) return &e;
    }
    return nullptr;
  }
};

// Splits an archive into what lies before the directory and the entries themselves. A file that
// does not open gives an object with no entries, which callers notice through Find returning
// nullptr or by testing Entries. The glue reader is global state, so it is reset first and closed
// at the end.
OpenedArchive Dismantle(const std::string& path) {
  OpenedArchive a;
  ResetGlue();
  if (GlueOpen(path.c_str()) == InvalidFile) return a;
  // The entries are copied by value, since they are used long after the reader has been closed.
  for (int i = 0; i < GlueEntryCount(); ++i) a.Entries.push_back(*GlueEntryAt(i));
  Bytes file = ReadAll(path);
  // The directory offset belongs to the open archive, so it is asked for before GlueClose.
  a.Body.assign(file.begin(), file.begin() + static_cast<long>(GlueDirectoryOffset()));
  GlueClose(GlueReaderHandle());
  return a;
}

class Faults : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    // Two million bytes are more than the 1100k disk and the 1000-block limit used below can take,
    // which is what makes those cases run out of room.
    WriteAll(dir / "MOVIE.EXE", MakeProjector(2000000, 11));
  }
  // Extra settings are appended as they stand, so each line in `more` has to carry its own line
  // feed.
  void UseSettings(const std::string& installer, const std::string& more = "") {
    WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + installer + "\n" + more);
  }
  // Builds dir/setup.exe; true on success.
  bool BuildInstaller(const std::string& more = "", const std::string& options = "-a") {
    UseSettings(dir / "setup.exe", more);
    int code = Run(options);
    EXPECT_EQ(code, 0) << Err;
    // The tests start the finished file as a program, so it is given execute permission here
    // whatever mode the build left.
    chmod((dir / "setup.exe").c_str(), 0755);
    return code == 0;
  }
  // `limits` is shell text put in front of the program, such as "ulimit -f 1100 && ". It therefore
  // binds that one shell and its child, and the test process keeps its own limits.
  CommandResult Lumivert(const std::string& limits) {
    return RunCommand("cd " + Quote(dir.Path()) + " && " + limits + Quote(LUMIVERT_PROGRAM) + " -a");
  }
};

// --- The build runs out of room ---------------------------------------------

struct RoomCase {
  const char* Name;
  bool Compress;
  bool SmallDisk;  // else a file-size limit
};
// gtest finds this overload by argument type and prints the case by its name instead of dumping
// the bytes of the struct.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.Name; }

class BuildOutOfRoom : public Faults, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(BuildOutOfRoom, ReportsLeavesNoTemporaryFileAndKeepsTheOldInstaller) {
  const RoomCase& c = GetParam();
  std::string folder = dir / "out";
  SmallDisk disk(folder, "1100k");
  if (c.SmallDisk && !disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  if (!c.SmallDisk) mkdir(folder.c_str(), 0755);
  // Written after the mount, so the old installer lies on the small disk itself; a file put there
  // earlier would be hidden beneath the mount.
  WriteText(folder + "/setup.exe", OldInstaller);
  UseSettings(folder + "/setup.exe", c.Compress ? "CompressInstaller=1\n" : "");
  CommandResult r = Lumivert(c.SmallDisk ? "" : "ulimit -f 1100 && ");
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_NE(r.Err.find(CantCreate), std::string::npos) << r.Err;
  // The two limits fail with different system errors, and the text of the right one has to reach
  // the user.
  const char* reason = c.SmallDisk ? "No space left on device" : "File too large";
  // The temporary, named with six random characters.
  std::string named = folder + "/setup.";
  size_t at = r.Err.find(named);
  ASSERT_NE(at, std::string::npos) << r.Err;
  // For a message with ".../out/setup.Ab3xY9.T$$: it could not be written", `rest` starts at
  // "Ab3xY9". The length is tested before the six characters are looked at, so a short message
  // fails the test rather than reading past its end.
  std::string rest = r.Err.substr(at + named.size());
  EXPECT_TRUE(rest.size() > 6 && std::all_of(rest.begin(), rest.begin() + 6, [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }))
      << r.Err;
  // rfind with position 6 accepts a match at index 6 or before, so a result of 6 means that ".T$$"
  // follows the six random characters directly.
  EXPECT_EQ(rest.rfind(std::string(".T$$: it could not be written (") + reason + ")", 6), 6u) << r.Err;
  // One name in the listing shows two things at once: the temporary is gone and the old installer
  // was not removed.
  EXPECT_EQ(Listing(folder), "setup.exe\n");
  EXPECT_EQ(TextOf(ReadAll(folder + "/setup.exe")), OldInstaller);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildOutOfRoom,
                         ::testing::Values(RoomCase{"PlainSizeLimit", false, false},
                                           RoomCase{"CompressedSizeLimit", true, false},
                                           RoomCase{"PlainSmallDisk", false, true},
                                           RoomCase{"CompressedSmallDisk", true, true}),
                         [](const ::testing::TestParamInfo<RoomCase>& p) { return std::string(p.param.Name); });

// --- Inputs that change between the checks and the copy ----------------------

struct ChangeCase {
  const char* Name;
  // Runs once, between the build's checks and its copying, and gets the scratch folder to act on.
  std::function<void(const ScratchDir&)> Change;
  const char* Reason;  // after the file's path
  const char* File;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.Name; }

class ChangedInput : public Faults, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedInput, StopsTheBuildWithAMessageNamingTheFile) {
  const ChangeCase& c = GetParam();
  WriteAll(dir / "setting.bmp", MakeBmp(50, 50, 8));
  UseSettings(dir / "setup.exe", "SettingsPicture=" + (dir / "setting.bmp") + "\n");
  // The build asks a projector's own dialog (a window titled "MOVIE") to
  // close after its checks and before it copies anything: the moment when
  // the change happens.
  hl::AddForeignWindow("MOVIE", "#32770");
  bool changed = false;
  // The callback runs inside Run, on the first request to the foreign window. The flag keeps it to
  // one change, since a second unlink of the same file would fail its own assertion. A failed
  // ASSERT in a change leaves just the lambda; the build goes on, but the test is marked as
  // failed.
  hl::OnForeignCommand([&](const std::string&) {
    if (!changed) c.Change(dir);
    changed = true;
  });
  EXPECT_EQ(Run("-a"), 1) << Err;
  // Without this check a build that never reached the dialog could fail for another reason and
  // still look like a pass.
  EXPECT_TRUE(changed) << "the build did not ask the projector's dialog to close";
  EXPECT_NE(Err.find(CantCreate), std::string::npos) << Err;
  EXPECT_NE(Err.find(dir / c.File + ": " + c.Reason), std::string::npos) << Err;
  EXPECT_FALSE(Exists(dir / "setup.exe"));
  EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedInput,
    ::testing::Values(
        ChangeCase{"ProjectorShrinks",
                   [](const ScratchDir& d) { ASSERT_EQ(truncate((d / "MOVIE.EXE").c_str(), 1000000), 0); },
                   "it changed while the installer was being made", "MOVIE.EXE"},
        ChangeCase{"ProjectorReplacedBySameSize",
                   [](const ScratchDir& d) {
                     // Same length argument and another seed: the path then leads to a different
                     // file that a comparison of sizes alone would not tell apart.
                     WriteAll(d / "other.exe", MakeProjector(2000000, 12));
                     ASSERT_EQ(rename((d / "other.exe").c_str(), (d / "MOVIE.EXE").c_str()), 0);
                   },
                   "it changed while the installer was being made", "MOVIE.EXE"},
        ChangeCase{"ProjectorVanishes", [](const ScratchDir& d) { ASSERT_EQ(unlink((d / "MOVIE.EXE").c_str()), 0); },
                   "it cannot be opened", "MOVIE.EXE"},
        ChangeCase{"PictureVanishes", [](const ScratchDir& d) { ASSERT_EQ(unlink((d / "setting.bmp").c_str()), 0); },
                   "it cannot be opened", "setting.bmp"},
        ChangeCase{"PictureBecomesAFolder",
                   [](const ScratchDir& d) {
                     // The file has to go first, as mkdir fails on a name that is taken.
                     ASSERT_EQ(unlink((d / "setting.bmp").c_str()), 0);
                     ASSERT_EQ(mkdir((d / "setting.bmp").c_str(), 0755), 0);
                   },
                   "it cannot be opened", "setting.bmp"}),
    [](const ::testing::TestParamInfo<ChangeCase>& p) { return std::string(p.param.Name); });

// --- The program's own archive damaged --------------------------------------

struct OwnArchiveCase {
  const char* Name;
  // Gets the path of a private copy of the program, so the real one is left as it is for the other
  // tests.
  std::function<void(const std::string& copy)> Damage;
  const char* Message;
};
void PrintTo(const OwnArchiveCase& c, std::ostream* os) { *os << c.Name; }

class DamagedOwnArchive : public Faults, public ::testing::WithParamInterface<OwnArchiveCase> {};

// `keep` must not exceed the size of the data, because the end iterator is computed without a
// check.
Bytes Cut(const Bytes& b, size_t keep) { return Bytes(b.begin(), b.begin() + static_cast<long>(keep)); }

// Changes one entry and leaves the body and the other entries as they were. A `count` of 15 makes
// the directory claim 15 entries whatever it really holds; the other rows pass the default of -1.
// The assertions return from this function, which is why it has no result.
void Rewrite(const std::string& copy, const char* entry, const std::function<void(GlueEntry&)>& change,
             int count = -1) {
  OpenedArchive a = Dismantle(copy);
  ASSERT_FALSE(a.Entries.empty());
  GlueEntry* e = a.Find(entry);
  ASSERT_NE(e, nullptr) << entry;
  change(*e);
  WriteRawArchive(copy, a.Body, a.Entries, count);
}

TEST_P(DamagedOwnArchive, EndsWithAMessageAndWritesNothing) {
  const OwnArchiveCase& c = GetParam();
  std::string copy = dir / "lumivert";
  WriteAll(copy, ReadAll(LUMIVERT_PROGRAM));
  c.Damage(copy);
  // The build takes its pieces from its own program file, so this has to point to the damaged copy
  // before Run.
  SetOwnModulePath(copy.c_str());
  WriteText(dir / "setup.exe", OldInstaller);
  UseSettings(dir / "setup.exe");
  EXPECT_EQ(Run("-a"), 1) << Err;
  EXPECT_NE(Err.find(c.Message), std::string::npos) << Err;
  EXPECT_EQ(TextOf(ReadAll(dir / "setup.exe")), OldInstaller);
  EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty());
}

// Two stages of refusal: a cut file or a damaged directory gives this text, while a directory that
// reads well but describes an impossible piece gives the one below.
const char* const NotComplete = "lumivert: Error: LUMIVERT.EXE is not complete. Please reinstall.";
const char* const OpeningFile = "lumivert: Error opening file: Error reading input file.";

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedOwnArchive,
    ::testing::Values(
        OwnArchiveCase{"CutInHalf", [](const std::string& f) { WriteAll(f, Cut(ReadAll(f), ReadAll(f).size() / 2)); },
                       NotComplete},
        OwnArchiveCase{"LastByteMissing",
                       [](const std::string& f) { WriteAll(f, Cut(ReadAll(f), ReadAll(f).size() - 1)); }, NotComplete},
        OwnArchiveCase{"DirectoryByteFlipped",
                       [](const std::string& f) {
                         Bytes b = ReadAll(f);
                         // Flips a single bit 100 bytes before the end, which leaves the length of
                         // the file as it was.
                         b[b.size() - 100] ^= 0x40;
                         WriteAll(f, b);
                       },
                       NotComplete},
        OwnArchiveCase{"PieceBeyondTheEnd",
                       [](const std::string& f) {
                         // This offset is 2,147,483,392, still positive as a signed 32-bit number,
                         // so a test for negative values would let it through; it has to be
                         // compared with the size of the file.
                         Rewrite(f, "SCRSAVER", [](GlueEntry& e) { StoreU32(e.Bytes + EntryOffsetField, 0x7FFFFF00u); });
                       },
                       OpeningFile},
        OwnArchiveCase{"NegativeSize",
                       [](const std::string& f) {
                         Rewrite(f, "DLL", [](GlueEntry& e) {
                           // Both sizes get the same value, so they agree with each other and it
                           // is the sign that has to be noticed.
                           StoreI32(e.Bytes + EntryStoredSizeField, -40);
                           StoreI32(e.Bytes + EntryDataSizeField, -40);
                         });
                       },
                       OpeningFile},
        OwnArchiveCase{"MarkerOutsideTheData",
                       [](const std::string& f) {
                         // 1 << 30 is 1,073,741,824, far behind the last byte of the piece.
                         Rewrite(f, "INSTALLER", [](GlueEntry& e) { StoreI32(e.Bytes + EntryMarkerField, 1 << 30); });
                       },
                       OpeningFile},
        OwnArchiveCase{"CountOfFifteen", [](const std::string& f) { Rewrite(f, "INSTALLER", [](GlueEntry&) {}, 15); },
                       "it counts 15 entries but holds"}),
    [](const ::testing::TestParamInfo<OwnArchiveCase>& p) { return std::string(p.param.Name); });

// --- Installers altered after the build --------------------------------------

// Everything under a folder, with sizes: what a run may not change.
std::string Tree(const std::string& folder) {
  // find gives names in no fixed order, so the list is sorted; otherwise two equal trees could
  // compare as different.
  return RunCommand("cd " + Quote(folder) + " && find . -printf '%p %s\\n' | sort").Out;
}

// Runs lumivert-glue verify, the installer's --check, and an install into
// a target beside `copy`; every one must refuse with a message, and nothing
// may change anywhere in the scratch folder.
void ExpectRefused(const ScratchDir& dir, const std::string& copy, const std::string& what) {
  chmod(copy.c_str(), 0755);
  // Taken after the altered copy was written, so that file counts as part of the state that must
  // stay the same.
  std::string before = Tree(dir.Path());
  CommandResult verify = RunCommand(Quote(LUMIVERT_GLUE_TOOL) + " verify " + Quote(copy));
  EXPECT_EQ(verify.Status, 1) << what << verify.Out;
  // The tool starts its message with the path of the file, while the installer starts with its own
  // name; each is checked for its own form.
  EXPECT_NE(verify.Err.find(copy + ": "), std::string::npos) << what << verify.Err;
  // timeout ends a program that hangs with status 124, so an endless loop fails the comparison
  // with 1 instead of blocking the tests.
  CommandResult check = RunCommand("timeout 60 " + Quote(copy) + " --check");
  EXPECT_EQ(check.Status, 1) << what << check.Out;
  EXPECT_NE(check.Err.find("installer: "), std::string::npos) << what << check.Err;
  CommandResult install = RunCommand("timeout 60 " + Quote(copy) + " --yes --target " + Quote(dir / "target"));
  EXPECT_EQ(install.Status, 1) << what << install.Out;
  EXPECT_NE(install.Err.find("installer: "), std::string::npos) << what << install.Err;
  EXPECT_EQ(Tree(dir.Path()), before) << what;
}

struct DirectoryCase {
  const char* Name;
  const char* Entry;
  // `directory` is the length of the body, which is the offset where the directory starts, so a
  // change can aim just beyond the last piece.
  std::function<void(GlueEntry&, int32_t directory)> Change;
  // Passed on to WriteRawArchive as the number of entries to claim; 15 and 0 are false counts, and
  // the other rows give -1.
  int Count;
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.Name; }

class AlteredDirectory : public Faults, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(AlteredDirectory, IsRefusedByVerifyAndByTheInstaller) {
  const DirectoryCase& c = GetParam();
  WriteText(dir / "notes.txt", "read me first");
  // PostInstall and ReadMe bring a README entry into the archive, which several rows look up by
  // name; without it Find would return nullptr.
  ASSERT_TRUE(BuildInstaller("CompressInstaller=1\nPostInstall=3\nReadMe=" + (dir / "notes.txt") + "\n"));
  OpenedArchive a = Dismantle(dir / "setup.exe");
  GlueEntry* e = a.Find(c.Entry);
  ASSERT_NE(e, nullptr) << c.Entry;
  c.Change(*e, static_cast<int32_t>(a.Body.size()));
  std::string copy = dir / "altered.exe";
  WriteRawArchive(copy, a.Body, a.Entries, c.Count);
  ExpectRefused(dir, copy, c.Name);
}

void SetName(GlueEntry& e, const char* name) { SetEntryName(e, name); }

// Each row spoils one field of one entry, or just the count, and leaves the rest as built, so a
// refusal can be put down to that one change. The name rows cover a path separator, "..", a
// control character, and the 16 characters of README_LONGNAME1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlteredDirectory,
    ::testing::Values(
        DirectoryCase{"OffsetPastTheEnd", "PROJECTOR",
                      [](GlueEntry& e, int32_t end) { StoreU32(e.Bytes + EntryOffsetField, static_cast<uint32_t>(end) + 4096); },
                      -1},
        DirectoryCase{"StoredSizeIntoTheDirectory", "PROJECTOR",
                      [](GlueEntry& e, int32_t) {
                        StoreI32(e.Bytes + EntryStoredSizeField, EntryStoredSize(e) + 1);
                      },
                      -1},
        DirectoryCase{"NegativeStoredSize", "SCRSAVER",
                      [](GlueEntry& e, int32_t) { StoreI32(e.Bytes + EntryStoredSizeField, -5); }, -1},
        DirectoryCase{"NegativeDataSize", "DLL", [](GlueEntry& e, int32_t) { StoreI32(e.Bytes + EntryDataSizeField, -1); },
                      -1},
        DirectoryCase{"DataSizeOneMore", "PROJECTOR",
                      [](GlueEntry& e, int32_t) { StoreI32(e.Bytes + EntryDataSizeField, EntryDataSize(e) + 1); }, -1},
        DirectoryCase{"HugeDataSize", "SETTING",
                      [](GlueEntry& e, int32_t) { StoreI32(e.Bytes + EntryDataSizeField, 0x7FFFFFFF); }, -1},
        DirectoryCase{"CountOfFifteen", "INSTALLER", [](GlueEntry&, int32_t) {}, 15},
        DirectoryCase{"CountOfZero", "INSTALLER", [](GlueEntry&, int32_t) {}, 0},
        DirectoryCase{"InlineLengthOf40", "ICON", [](GlueEntry& e, int32_t) { e.Bytes[EntryCountField] = 40; }, -1},
        DirectoryCase{"UnknownKind", "README", [](GlueEntry& e, int32_t) { e.Bytes[EntryKindField] = 7; }, -1},
        DirectoryCase{"MarkerPastTheData", "SCRSAVER",
                      [](GlueEntry& e, int32_t) { StoreI32(e.Bytes + EntryMarkerField, EntryDataSize(e) + 8); }, -1},
        DirectoryCase{"NameWithASlash", "README", [](GlueEntry& e, int32_t) { SetName(e, "../README"); }, -1},
        DirectoryCase{"NameDotDot", "README", [](GlueEntry& e, int32_t) { SetName(e, ".."); }, -1},
        DirectoryCase{"NameWithAControlCharacter", "README", [](GlueEntry& e, int32_t) { SetName(e, "READ\nME"); },
                      -1},
        DirectoryCase{"NameWithoutATerminator", "README",
                      [](GlueEntry& e, int32_t) { SetName(e, "README_LONGNAME1"); }, -1},
        DirectoryCase{"ChecksumsCoverTooFew", "CHECKSUMS",
                      [](GlueEntry& e, int32_t) { StoreI32(e.Bytes + EntryStoredSizeField, EntryStoredSize(e) - 16); },
                      -1},
        DirectoryCase{"ChecksumsScrambled", "CHECKSUMS", [](GlueEntry& e, int32_t) { e.Bytes[EntryXorField] = 0x11; },
                      -1}),
    [](const ::testing::TestParamInfo<DirectoryCase>& p) { return std::string(p.param.Name); });

// The installer's settings record (or the screensaver's), rewritten in place.
struct RecordCase {
  const char* Name;
  std::function<void(uint8_t* tagged)> Change;  // the tagged record, unpacked
  // True gives a well-formed record with an unwelcome text, which has to be caught by the rules on
  // names. False writes the record back unpacked, which has to be caught as damage.
  bool Repack;
  const char* Message;
  const char* Entry = "INSTALLER";
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.Name; }

// A copy of setup.exe whose record in `entry` was changed; with `repack`
// the record is packed again and the checksums made to agree, as somebody
// who changes an installer on purpose would.
std::string AlteredCopy(const ScratchDir& dir, const char* entry, const std::function<void(uint8_t*)>& change,
                        bool repack) {
  OpenedArchive a = Dismantle(dir / "setup.exe");
  GlueEntry* carrier = a.Find(entry);
  EXPECT_NE(carrier, nullptr);
  // The record is edited in the raw bytes of the file, which works only where the piece is stored
  // as it is and not compressed.
  EXPECT_EQ(EntryKind(*carrier), KindPlain);
  // A function with a result cannot use ASSERT, so a missing entry is reported by the EXPECT above
  // and the empty string tells the caller to stop.
  if (carrier == nullptr) return std::string();
  // The marker position counts from the start of the piece, so the piece's own offset is added to
  // get the place in the file.
  size_t at = EntryOffset(*carrier) + static_cast<size_t>(EntryMarkerPosition(*carrier));
  int length = std::string(entry) == "INSTALLER" ? InstallerRecordSize : SaverRecordSize;
  Bytes file = ReadAll(dir / "setup.exe");
  Bytes tagged(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + RecordHeaderSize + length);
  EXPECT_EQ(UnpackRecord(tagged.data()), 1);
  change(tagged.data());
  if (repack) {
    // PackRecord writes into `tagged`, so the plain record is copied out first and source and
    // target do not overlap.
    Bytes record(tagged.begin() + RecordHeaderSize, tagged.end());
    PackRecord(tagged.data(), record.data(), length);
  }
  // The length has not changed, so the record goes back over itself and the offsets in the
  // directory stay right.
  std::copy(tagged.begin(), tagged.end(), file.begin() + static_cast<long>(at));
  std::string copy = dir / "altered.exe";
  WriteAll(copy, file);
  // Without new checksums the file would be refused for its hash, and the rule on the record's
  // contents would never be reached.
  if (repack) Rehash(copy);
  chmod(copy.c_str(), 0755);
  return copy;
}

class AlteredRecord : public Faults, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(AlteredRecord, IsRefusedAndNothingIsWrittenAnywhere) {
  const RecordCase& c = GetParam();
  WriteText(dir / "readme.txt", "read me first");
  WriteText(dir / "extra.txt", "extra notes");
  ASSERT_TRUE(BuildInstaller("PostInstall=3\nReadMe=" + (dir / "readme.txt") + "\n", "-a -e " + (dir / "extra.txt")));
  std::string copy = AlteredCopy(dir, c.Entry, c.Change, c.Repack);
  ASSERT_FALSE(copy.empty());
  std::string before = Tree(dir.Path());
  for (const char* option : {" --check", " --yes --target "}) {
    // The fourth character tells the options apart: " --check" has 'c' there and runs as it is,
    // while " --yes --target " has 'y' and gets the quoted folder added.
    std::string command = Quote(copy) + option + (option[3] == 'y' ? Quote(dir / "target") : "");
    CommandResult r = RunCommand("timeout 60 " + command);
    EXPECT_EQ(r.Status, 1) << option << r.Out;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << option << r.Err;
  }
  EXPECT_EQ(Tree(dir.Path()), before);
  // This path lies outside the scratch folder, where the comparison of trees would not see it, so
  // it is looked for by name.
  EXPECT_FALSE(Exists("/tmp/lumivert-evil.exe"));
  EXPECT_FALSE(Exists(dir.Path() + "/../../evil.scr"));
}

// `offset` counts from the start of the record, not of the header before it, and `width` is the
// size of the field in the record.
void Field(uint8_t* tagged, int offset, const char* text, int width) {
  SetRecordText(tagged + RecordHeaderSize + offset, text, width);
}

// A piece named as another piece's temporary would once have been: each
// goes into a new file of its own and both arrive whole.
TEST_F(Faults, PieceNamedLikeATemporaryInstallsWhole) {
  WriteText(dir / "extra.txt", "extra notes");
  ASSERT_TRUE(BuildInstaller("", "-a -e " + (dir / "extra.txt")));
  std::string copy = AlteredCopy(
      dir, "INSTALLER", [](uint8_t* r) { Field(r, InstallerExtraName, ".MOVIE.scr.lumivert-part", 64); }, true);
  CommandResult r = RunCommand(Quote(copy) + " --yes --target " + Quote(dir / "target"));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(TextOf(ReadAll(dir / "target/.MOVIE.scr.lumivert-part")), "extra notes");
  EXPECT_EQ(ReadAll(dir / "target/MOVIE.exe"), ReadAll(dir / "MOVIE.EXE"));
  // The five pieces and nothing more: no temporary file of the install itself is left among them.
  EXPECT_EQ(PiecesIn(dir / "target"), ".MOVIE.scr.lumivert-part\nMOVIE.exe\nMOVIE.scr\nSETTING.bmp\nkvst.dll\n");
}

// The installer takes plain file names only: no folder, no absolute path, neither "." nor "..".
// Names are compared without regard to case, so "movie.SCR" clashes with "MOVIE.scr", and
// ".LUMIVERT-manifest" with the installer's own note. The SCRSAVER rows change the screensaver's
// record instead, whose projector and library must be the ones being installed.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlteredRecord,
    ::testing::Values(
        RecordCase{"SaverNameClimbsOut", [](uint8_t* r) { Field(r, InstallerSaverName, "../../evil.scr", 64); }, true,
                   "is not a plain file name"},
        RecordCase{"ProjectorAbsolute", [](uint8_t* r) { Field(r, InstallerProjector, "/tmp/lumivert-evil.exe", 64); },
                   true, "is not a plain file name"},
        // A control character in a text: the record is damaged, and no text of it is shown.
        RecordCase{"ProjectorWithALineBreak", [](uint8_t* r) { Field(r, InstallerProjector, "a\nb.exe", 64); }, true,
                   "this installer's settings are damaged"},
        RecordCase{"ProjectorIsDot", [](uint8_t* r) { Field(r, InstallerProjector, ".", 64); }, true,
                   "is not a plain file name"},
        RecordCase{"ReadmeInASubfolder", [](uint8_t* r) { Field(r, InstallerReadme, "sub/readme.txt", 64); }, true,
                   "is not a plain file name"},
        RecordCase{"ExtraNameClimbsOut", [](uint8_t* r) { Field(r, InstallerExtraName, "..", 64); }, true,
                   "is not a plain file name"},
        RecordCase{"TwoPiecesOneName", [](uint8_t* r) { Field(r, InstallerProjector, "MOVIE.scr", 64); }, true,
                   "two pieces are both named \"MOVIE.scr\""},
        RecordCase{"TwoPiecesOneNameInAnotherCase", [](uint8_t* r) { Field(r, InstallerExtraName, "movie.SCR", 64); },
                   true, "two pieces are both named \"movie.SCR\""},
        RecordCase{"PieceTakesTheManifestsName",
                   [](uint8_t* r) { Field(r, InstallerExtraName, ".LUMIVERT-manifest", 64); }, true,
                   "the piece EXTRA is named \".LUMIVERT-manifest\", a name the installer keeps for itself"},
        RecordCase{"ScreensaverRunsAProjectorOutside",
                   [](uint8_t* r) { Field(r, SaverExeName, "../../lumivert-evil.exe", 128); }, true,
                   "the screensaver's projector \"../../lumivert-evil.exe\" is not the projector it installs", "SCRSAVER"},
        RecordCase{"ScreensaverLoadsALibraryOutside", [](uint8_t* r) { Field(r, SaverLibrary, "../x.so", 9); }, true,
                   "the screensaver's library \"../x.so\" is not the library it installs", "SCRSAVER"},
        RecordCase{"PieceNameNotInTheArchive", [](uint8_t* r) { Field(r, InstallerSaverEntry, "SCR/X", 12); }, true,
                   "the piece SCR/X is missing"},
        RecordCase{"LengthChanged", [](uint8_t* r) { StoreI32(r + 4, InstallerRecordSize - 1); }, false,
                   "this installer's settings are damaged"},
        RecordCase{"TagChanged", [](uint8_t* r) { r[0] ^= 1; }, false, "this installer's settings are damaged"}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.Name); });

// A record whose bytes are damaged (here: every byte, as a record written
// back without its scrambling): it is found damaged before any of its texts
// is used, so none of them, its error message included, reaches the user.
TEST_F(Faults, DamagedRecordShowsNoneOfItsTexts) {
  ASSERT_TRUE(BuildInstaller());
  // The change does nothing; leaving out the repacking is the damage, since the unpacked bytes go
  // back into the file.
  std::string copy = AlteredCopy(dir, "INSTALLER", [](uint8_t*) {}, false);
  ASSERT_FALSE(copy.empty());
  CommandResult r = RunCommand("timeout 60 " + Quote(copy) + " --yes --target " + Quote(dir / "target"));
  EXPECT_EQ(r.Status, 1);
  // The whole of standard error is compared, so a single text taken from the record would make
  // this fail.
  EXPECT_EQ(r.Err, "installer: this installer's settings are damaged\n");
  EXPECT_FALSE(Exists(dir / "target"));
}

// --- The installer runs out of room -------------------------------------------

TEST_F(Faults, InstallerOutOfRoomRemovesWhatItWrote) {
  ASSERT_TRUE(BuildInstaller("CompressInstaller=1\n"));
  // A target that already holds a file of the user's.
  std::string target = dir / "target";
  mkdir(target.c_str(), 0755);
  // Bears the name of the projector piece, so an install into this folder has to replace it, and a
  // failed one has to leave it as it was.
  WriteText(target + "/MOVIE.exe", "the user's older copy");
  // Here the installer has to make the folder "new" itself, so cleaning up includes removing that
  // folder and not just the files in it.
  CommandResult limited =
      RunCommand("ulimit -f 1000 && " + Quote(dir / "setup.exe") + " --yes --target " + Quote(target + "/new"));
  EXPECT_EQ(limited.Status, 1) << limited.Out;
  EXPECT_NE(limited.Err.find(target + "/new: File too large while writing "), std::string::npos) << limited.Err;
  EXPECT_EQ(Listing(target), "MOVIE.exe\n") << "the folder it made is gone again";
  // The same limit with a folder that already exists: it must stay, and so must the user's file in
  // it.
  CommandResult in_place = RunCommand("ulimit -f 1000 && " + Quote(dir / "setup.exe") + " --yes --target " + Quote(target));
  EXPECT_EQ(in_place.Status, 1) << in_place.Out;
  EXPECT_EQ(Listing(target), "MOVIE.exe\n");
  EXPECT_EQ(TextOf(ReadAll(target + "/MOVIE.exe")), "the user's older copy");

  // 1m is 1,048,576 bytes, less than the two million of the projector alone. The lack of space is
  // reported as "not enough room", unlike the file-size limit above, which shows up during a
  // write.
  SmallDisk disk(dir / "small", "1m");
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  CommandResult small = RunCommand(Quote(dir / "setup.exe") + " --yes --target " + Quote(dir / "small/saver"));
  EXPECT_EQ(small.Status, 1) << small.Out;
  EXPECT_NE(small.Err.find("not enough room"), std::string::npos) << small.Err;
  EXPECT_EQ(Listing(dir / "small"), "");
}

// --- Odd settings files -------------------------------------------------------

struct IniCase {
  const char* Name;
  // A function and not the bytes themselves, so the 17 MiB of the largest case exist just while
  // its test runs.
  std::function<Bytes()> Text;
  const char* Projector;  // what the run reads as ProjectorFile
};
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.Name; }

class OddSettingsFile : public Faults, public ::testing::WithParamInterface<IniCase> {};

TEST_P(OddSettingsFile, TheRunGoesOnAndTheFileIsNotLost) {
  const IniCase& c = GetParam();
  WriteIni("");
  Bytes text = c.Text();
  WriteAll(IniPath(), text);
  // Clears what an earlier run left in Settings, so the name compared below comes from this file.
  ResetRunState();
  LoadSettings();
  EXPECT_STREQ(Settings.ProjectorFile, c.Projector);
  // A build with the settings as read; the file is then either rewritten as a
  // settings file or, when it cannot be read as one, left as it was.
  int code = Run("-a -p " + (dir / "MOVIE.EXE"));
  EXPECT_EQ(code, 0) << Err;
  EXPECT_TRUE(Exists(dir / "install.run"));
  char projector[256];
  GetPrivateProfileString("Lumivert", "ProjectorFile", "", projector, sizeof projector, IniPath().c_str());
  // The limit is 16 MiB, or 16,777,216 bytes. The Huge case has 17 MiB and must keep its size; the
  // others are smaller and must hold the new projector name after the run.
  if (text.size() <= 16u * 1024 * 1024) {
    EXPECT_EQ(std::string(projector), dir / "MOVIE.EXE");
  } else {
    EXPECT_EQ(ReadAll(IniPath()).size(), text.size()) << "a file too big to be settings is not touched";
  }
}

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, OddSettingsFile,
    ::testing::Values(
        IniCase{"DuplicateSectionsAndKeys",
                [] {
                  // The first key of the first matching section wins, so "/first/movie.exe" is
                  // read. Neither the second key nor the later section, spelled in capitals,
                  // replaces it.
                  return B("[Lumivert]\nProjectorFile=/first/movie.exe\nProjectorFile=/second/movie.exe\n"
                           "[Other]\nX=1\n[LUMIVERT]\nProjectorFile=/third/movie.exe\n");
                },
                "/first/movie.exe"},
        IniCase{"Binary",
                [] {
                  Bytes b = Generate("mixed", 100000, 5);
                  // Puts a zero byte at every 97th place, so the data cannot be handled as one C
                  // string.
                  for (size_t i = 0; i < b.size(); i += 97) b[i] = 0;
                  return b;
                },
                ""},
        IniCase{"BinaryAfterTheSection",
                [] {
                  Bytes b = B("[Lumivert]\nProjectorFile=/m/movie.exe\n");
                  Bytes tail = Generate("mixed", 50000, 6);
                  b.insert(b.end(), tail.begin(), tail.end());
                  return b;
                },
                "/m/movie.exe"},
        IniCase{"Huge",
                [] {
                  Bytes b = B("[Lumivert]\nProjectorFile=/m/movie.exe\n");
                  // The start is a valid section with a projector name, so the empty result that
                  // this case expects comes from the size and not from the contents.
                  b.resize(17u * 1024 * 1024, ';');
                  return b;
                },
                ""},
        IniCase{"OneEndlessLine", [] { return Bytes(3u * 1024 * 1024, 'k'); }, ""}),
    [](const ::testing::TestParamInfo<IniCase>& p) { return std::string(p.param.Name); });

TEST(InstallerProgram, FullDeviceIsAnError) {
  // Writes to /dev/full fail with "No space left on device". Buffered output may not meet that
  // error until it is flushed, so the program has to check the flush as well before it reports
  // success.
  for (const char* option : {"--help", "--version"}) {
    CommandResult r = RunCommand(Quote(LUMIVERT_INSTALLER) + " " + option + " >/dev/full");
    EXPECT_EQ(r.Status, 1) << option;
    EXPECT_NE(r.Err.find("No space left on device"), std::string::npos) << option << r.Err;
  }
}

TEST_F(Faults, ReadOnlySettingsFolderDoesNotStopTheRun) {
  // Read-only for root too: a file system mounted read-only.
  SmallDisk disk(dir / "cfg", "64k", MS_RDONLY);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(Run("-a -p " + (dir / "MOVIE.EXE")), 0) << Err;
  // Settings that cannot be saved are passed over in silence: the build succeeds and standard
  // error stays empty.
  EXPECT_EQ(Err, "");
  EXPECT_TRUE(Exists(dir / "install.run"));
  EXPECT_EQ(Listing(dir / "cfg"), "");
}

// --- Truncation and random damage of a built installer ------------------------

// The checks of lumivert-glue verify, in this process.
bool VerifyRefuses(const std::string& path, std::string* reason) {
  // A file that does not open as an archive counts as refused as well. The reason is filled in
  // either way, and the reader is closed before returning so that the next of the many calls can
  // open its file.
  ResetGlue();
  if (GlueOpen(path.c_str()) == InvalidFile) {
    *reason = "not an archive";
    return true;
  }
  char why[GlueReasonSize];
  bool sound = GlueVerifyArchive(why) != 0;
  GlueClose(GlueReaderHandle());
  *reason = why;
  return !sound;
}

// Compressed pieces carry block checks, plain ones their CHECKSUMS hash: the
// sweeps run on both kinds of installer.
class DamageSweep : public Faults, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Faults::SetUp();
    // Replaces the two-million-byte projector of the base fixture with a smaller one, since the
    // sweeps write the installer out again more than a thousand times for each kind.
    WriteAll(dir / "MOVIE.EXE", MakeProjector(300000, 21));
    WriteText(dir / "readme.txt", "read me first");
    std::string compress = GetParam() ? "CompressInstaller=1\n" : "";
    ASSERT_TRUE(BuildInstaller(compress + "PostInstall=3\nReadMe=" + (dir / "readme.txt") + "\n"));
    good_ = ReadAll(dir / "setup.exe");
    OpenedArchive a = Dismantle(dir / "setup.exe");
    const GlueEntry* installer = a.Find("INSTALLER");
    ASSERT_NE(installer, nullptr);
    // The INSTALLER piece holds the program's own image; the sweeps change bytes from its end
    // onwards, so the file can still be started.
    image_end_ = EntryOffset(*installer) + static_cast<size_t>(EntryStoredSize(*installer));
    directory_ = a.Body.size();
    size_t at = EntryOffset(*installer) + static_cast<size_t>(EntryMarkerPosition(*installer));
    // Header and record as they stand in the sound installer. Check hands them to RunInstaller,
    // because the test process has no such record of its own.
    area_.assign(good_.begin() + static_cast<long>(at),
                 good_.begin() + static_cast<long>(at + RecordHeaderSize + InstallerRecordSize));
  }
  // The installer's --check on `file`, in this process: its exit status and
  // what it wrote on standard error.
  int Check(const std::string& file, std::string* err) {
    // Makes the installer code read `file` as if it were its own program; the path is set back
    // after the call so later builds find the real one again.
    SetOwnModulePath(file.c_str());
    std::string program = "installer", option = "--check";
    // main-style arguments must be writable and end in a null pointer, hence the named strings,
    // which live until the call is over.
    char* argv[] = {program.data(), option.data(), nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = RunInstaller(2, argv, area_.data(), area_.size());
    *err = testing::internal::GetCapturedStderr();
    // The text is not needed, but the capture has to be ended, or the next one could not begin.
    testing::internal::GetCapturedStdout();
    SetOwnModulePath(LUMIVERT_PROGRAM);
    return status;
  }
  // Both checks refuse the file, with a reason.
  void ExpectBothRefuse(const Bytes& file, const std::string& what) {
    std::string copy = dir / "damaged.exe";
    WriteAll(copy, file);
    std::string reason, err;
    EXPECT_TRUE(VerifyRefuses(copy, &reason)) << what;
    EXPECT_FALSE(reason.empty()) << what;
    EXPECT_EQ(Check(copy, &err), 1) << what;
    EXPECT_NE(err.find("installer: "), std::string::npos) << what << err;
  }
  // The same through the real programs, each given at most a minute.
  void ExpectProgramsRefuse(const Bytes& file, const std::string& what) {
    std::string copy = dir / "damaged.exe";
    WriteAll(copy, file);
    chmod(copy.c_str(), 0755);
    CommandResult verify = RunCommand("timeout 60 " + Quote(LUMIVERT_GLUE_TOOL) + " verify " + Quote(copy));
    EXPECT_EQ(verify.Status, 1) << what;
    EXPECT_NE(verify.Err.find(copy), std::string::npos) << what << verify.Err;
    CommandResult check = RunCommand("timeout 60 " + Quote(copy) + " --check");
    EXPECT_EQ(check.Status, 1) << what << check.Err;
    EXPECT_NE(check.Err.find("installer: "), std::string::npos) << what << check.Err;
  }
  // Inside this class the name hides the free function Cut; this one works on the sound installer
  // kept in good_.
  Bytes Cut(size_t keep) const { return Bytes(good_.begin(), good_.begin() + static_cast<long>(keep)); }
  // About 1 % of the bytes in [from, to) changed.
  Bytes Flipped(std::mt19937& random, size_t from, size_t to) const {
    Bytes b = good_;
    // Both ends of the distribution are included, so the upper one is to - 1, and `from` must be
    // less than `to`.
    std::uniform_int_distribution<size_t> where(from, to - 1);
    std::uniform_int_distribution<int> value(1, 255);
    // A range of 300,000 bytes gets 3,001 changes, and the added one means that even a tiny range
    // gets a change. The values start at 1 because an XOR with 0 would leave the byte as it was.
    for (size_t n = (to - from) / 100 + 1; n > 0; --n) b[where(random)] ^= static_cast<uint8_t>(value(random));
    return b;
  }
  Bytes good_;
  Bytes area_;
  size_t image_end_ = 0;  // the installer program's own bytes end here
  size_t directory_ = 0;
};

// The counterpart of the sweeps: if the checks refused everything, those would pass too, so the
// undamaged file must be accepted.
TEST_P(DamageSweep, TheBuiltInstallerPassesBothChecks) {
  std::string reason, err;
  EXPECT_FALSE(VerifyRefuses(dir / "setup.exe", &reason)) << reason;
  EXPECT_EQ(Check(dir / "setup.exe", &err), 0) << err;
}

TEST_P(DamageSweep, EveryCutIsRefused) {
  // Every offset of the directory and of the last kilobytes; the program's
  // own image before them is the system's to check when it starts it.
  size_t tail = std::max<size_t>(1024, good_.size() - directory_);
  // Starts at the directory, or 1,024 bytes before the end if the directory is shorter, and goes
  // up to a file that lacks just its last byte.
  for (size_t keep = good_.size() - tail; keep < good_.size(); ++keep) {
    ExpectBothRefuse(Cut(keep), "cut to " + std::to_string(keep));
  }
  // A fixed seed, so a cut that fails in one run can be repeated in the next.
  std::mt19937 random(1234);
  std::uniform_int_distribution<size_t> anywhere(image_end_, good_.size() - 1);
  for (int i = 0; i < 300; ++i) {
    size_t keep = anywhere(random);
    ExpectBothRefuse(Cut(keep), "cut to " + std::to_string(keep));
  }
  // Each of these starts two processes, so a handful is run where the checks in this process get
  // hundreds.
  for (int i = 0; i < 8; ++i) {
    size_t keep = anywhere(random);
    ExpectProgramsRefuse(Cut(keep), "cut to " + std::to_string(keep));
  }
}

TEST_P(DamageSweep, RandomDamageIsRefused) {
  // Damage anywhere after the program's image, and damage of the pieces
  // alone with the directory intact.
  std::mt19937 random(5678);
  for (int round = 0; round < 1000; ++round) {
    // Even rounds may hit the directory as well. Odd rounds stop before it, so the entries are
    // intact and the damage has to be found in the pieces themselves.
    size_t to = round % 2 == 0 ? good_.size() : directory_;
    ExpectBothRefuse(Flipped(random, image_end_, to), "round " + std::to_string(round));
  }
  for (int round = 0; round < 8; ++round) {
    size_t to = round % 2 == 0 ? good_.size() : directory_;
    ExpectProgramsRefuse(Flipped(random, image_end_, to), "round " + std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(Installers, DamageSweep, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Compressed" : "Plain"; });

// --- Plain pieces and their checksums ------------------------------------------

class PlainPiece : public Faults, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlainPiece, WithOneByteChangedIsRefusedEverywhere) {
  WriteText(dir / "readme.txt", "read me first");
  WriteText(dir / "extra.dat", "extra notes");
  ASSERT_TRUE(BuildInstaller("PostInstall=3\nReadMe=" + (dir / "readme.txt") + "\n", "-a -e " + (dir / "extra.dat")));
  OpenedArchive a = Dismantle(dir / "setup.exe");
  GlueEntry* e = a.Find(GetParam());
  ASSERT_NE(e, nullptr) << GetParam();
  // A compressed piece would be caught by its own block checks; this test is about the CHECKSUMS
  // hash, so the piece has to be a plain one.
  ASSERT_EQ(EntryKind(*e), KindPlain);
  Bytes file = ReadAll(dir / "setup.exe");
  // Changes one bit in the last stored byte. Place and size stay right, so the contents are all
  // that can give the change away.
  file[EntryOffset(*e) + static_cast<size_t>(EntryStoredSize(*e)) - 1] ^= 0x20;
  std::string copy = dir / "altered.exe";
  WriteAll(copy, file);
  ExpectRefused(dir, copy, GetParam());
  // ExpectRefused asks just for the path in the message, so verify runs once more to see that the
  // checksum is the reason given.
  CommandResult verify = RunCommand(Quote(LUMIVERT_GLUE_TOOL) + " verify " + Quote(copy));
  EXPECT_NE(verify.Err.find("differs from its checksum"), std::string::npos) << verify.Err;
}

// CHECKSUMS is in the list too: a change in the table of hashes has to be noticed just like one in
// a piece it covers.
INSTANTIATE_TEST_SUITE_P(Entries, PlainPiece,
                         ::testing::Values("DLL", "EXTRA", "SCRSAVER", "SETTING", "README", "PROJECTOR", "CHECKSUMS"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

TEST_F(Faults, ArchiveWithoutChecksumsIsReadAndSaysWhatWasChecked) {
  ASSERT_TRUE(BuildInstaller());
  OpenedArchive a = Dismantle(dir / "setup.exe");
  // pop_back takes whatever entry is last, so this first makes sure that it is the checksums.
  ASSERT_TRUE(EntryNameIs(a.Entries.back(), ChecksumsEntryName));
  a.Entries.pop_back();
  std::string older = dir / "older.exe";
  // The bytes of the checksums stay in the body, but no entry leads to them any more.
  WriteRawArchive(older, a.Body, a.Entries);
  chmod(older.c_str(), 0755);
  CommandResult verify = RunCommand(Quote(LUMIVERT_GLUE_TOOL) + " verify " + Quote(older));
  // Missing checksums are no reason to refuse: all three commands succeed, and the two checks say
  // that plain pieces were tested for place and size only.
  EXPECT_EQ(verify.Status, 0) << verify.Err;
  EXPECT_NE(verify.Out.find("plain pieces were checked for place and size only"), std::string::npos) << verify.Out;
  CommandResult check = RunCommand(Quote(older) + " --check");
  EXPECT_EQ(check.Status, 0) << check.Err;
  EXPECT_NE(check.Out.find("checked for place and size only"), std::string::npos) << check.Out;
  CommandResult install = RunCommand(Quote(older) + " --yes --target " + Quote(dir / "target"));
  EXPECT_EQ(install.Status, 0) << install.Err;
  EXPECT_EQ(ReadAll(dir / "target/MOVIE.exe"), ReadAll(dir / "MOVIE.EXE"));
}

}  // namespace
