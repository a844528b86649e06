// lumivert-glue, run as a user runs it.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "core/glue/glue.h"
#include "core/lzhuf/stream.h"
#include "os/bytes.h"
#include "support.h"

namespace {

// The path comes from a macro that the build defines, so the tests start the built program as a
// separate process and see only its exit status, its two output streams and the files it leaves.
const std::string Tool = LUMIVERT_GLUE_TOOL;

// Only the tool's path is quoted here. args goes into the shell command as it stands, so callers
// must quote each path themselves. Tests that need a cd, a pipe or a redirection call RunCommand
// directly.
CommandResult Glue(const std::string& args) { return RunCommand(Quote(Tool) + " " + args); }

// Counts newline characters, so a last line without one adds nothing. A result of 1 for an error
// output therefore also shows that the message ends its line.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Fifteen NAME=PATH arguments: one more than fits beside the CHECKSUMS entry.
std::string FifteenEntries(const std::string& path) {
  std::string args;
  // Each argument brings its own leading space, so the result can be appended straight after the
  // archive's path. The names E0 to E14 are distinct, which leaves the number of entries as the
  // thing being tested.
  for (int i = 0; i < 15; ++i) args += " E" + std::to_string(i) + "=" + Quote(path);
  return args;
}

// googletest builds a new fixture object for each test, so each one gets its own archive and
// inputs and may add files beside them without affecting another test.
class GlueTool : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can rely on the archive
  // being there. The input sizes are repeated as plain numbers in the tests: MOVIE starts at 70000
  // + 9000 = 79000. Change a size here and those offsets must follow.
  void SetUp() override {
    WriteAll(dir / "program", Generate("random", 70000, 1));
    WriteAll(dir / "movie", Generate("mixed", 120000, 2));
    WriteAll(dir / "notes", Generate("text", 9000, 3));
    archive = dir / "out.bin";
    // Order matters on this command line. --xor stands directly before NOTES and applies to it but
    // not to MOVIE, which the JSON test checks. The value after ICON= is the content itself, not a
    // path.
    CommandResult made = Glue("create " + Quote(archive) + " FIRST=" + Quote(dir / "program") +
                              " --xor 0x5a NOTES=" + Quote(dir / "notes") + " --compress MOVIE=" +
                              Quote(dir / "movie") + " --inline ICON=lumivert");
    ASSERT_EQ(made.Status, 0) << made.Err;
  }
  ScratchDir dir;
  std::string archive;
};

TEST_F(GlueTool, CreateListExtractVerify) {
  CommandResult list = Glue("list " + Quote(archive));
  ASSERT_EQ(list.Status, 0) << list.Err;
  // Four entries were named in SetUp; the fifth is the CHECKSUMS entry that create adds.
  EXPECT_NE(list.Out.find("5 entries"), std::string::npos);
  // find returns npos, the largest size_t, for a name that is absent, so a missing FIRST fails
  // this comparison and a missing NOTES fails the next.
  EXPECT_LT(list.Out.find("FIRST"), list.Out.find("NOTES"));
  EXPECT_LT(list.Out.find("NOTES"), list.Out.find("MOVIE"));
  EXPECT_NE(list.Out.find("6c756d6976657274"), std::string::npos) << "inline bytes in hex";
  // The totals line: the entries lie back to back from offset 0, so what they
  // store adds up to the directory's offset; the data sizes add up to the
  // inputs and the CHECKSUMS entry's hashes of the four.
  long long directory = 0, stored = 0, data = 0;
  // The starred conversions skip the first word and the entry count and are not included in
  // sscanf's result, so success is 1. The first word has to be free of white space for the rest to
  // line up.
  ASSERT_EQ(std::sscanf(list.Out.c_str(), "%*s %*d entries, directory at offset %lld", &directory), 1) << list.Out;
  // rfind takes the last match, and the newline in the pattern ties it to the start of a line. The
  // leading space in the later sscanf format then skips that newline and the indentation.
  size_t total = list.Out.rfind("\n  total ");
  ASSERT_NE(total, std::string::npos) << list.Out;
  ASSERT_EQ(std::sscanf(list.Out.c_str() + total, " total %lld %lld", &stored, &data), 2) << list.Out;
  EXPECT_EQ(stored, directory);
  // ICON's 8 inline bytes are not part of this sum, although ICON is one of the four entries whose
  // hashes CHECKSUMS holds.
  EXPECT_EQ(data, 70000 + 9000 + 120000 + ChecksumsDataSize(4));

  // The entries are asked for in lower case although they were added in upper case, so each round
  // also tests that names are looked up without regard to case.
  for (const char* name : {"FIRST", "NOTES", "MOVIE"}) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    std::string out = dir / ("x-" + lower);
    CommandResult r = Glue("extract " + Quote(archive) + " " + lower + " " + Quote(out));
    ASSERT_EQ(r.Status, 0) << name << r.Err;
    // FIRST came from the file "program"; the other two inputs are named like their entries in
    // lower case. Comparing with the inputs shows that the XOR on NOTES and the compression of
    // MOVIE were undone.
    EXPECT_EQ(ReadAll(out), ReadAll(dir / (name == std::string("FIRST") ? "program" : lower == "notes" ? "notes" : "movie")))
        << name;
  }
  CommandResult icon = Glue("extract " + Quote(archive) + " ICON -");
  EXPECT_EQ(icon.Status, 0);
  // The comparison is exact, so even a newline added after the 8 bytes would fail.
  EXPECT_EQ(icon.Out, "lumivert");

  // Without OUT the file takes the entry's name in the current folder.
  CommandResult here = RunCommand("cd " + Quote(dir.Path()) + " && " + Quote(Tool) + " extract " + Quote(archive) + " movie");
  EXPECT_EQ(here.Status, 0) << here.Err;
  // The request said "movie", but the file is spelled as in the archive. This needs a file system
  // that tells case apart: otherwise MOVIE and the input movie would be one file, compared with
  // itself.
  EXPECT_EQ(ReadAll(dir / "MOVIE"), ReadAll(dir / "movie"));

  CommandResult verify = Glue("verify " + Quote(archive));
  EXPECT_EQ(verify.Status, 0) << verify.Err;
  EXPECT_NE(verify.Out.find("all sound"), std::string::npos);
}

TEST_F(GlueTool, JsonListParsesBack) {
  // The offsets follow from the order of the entries: FIRST fills bytes 0 to 69999, so NOTES
  // starts at 70000. A failed assert ends Python before it prints "ok".
  std::string check =
      "import json,sys; d=json.load(sys.stdin); e=d['entries'];"
      "assert [x['name'] for x in e]==['FIRST','NOTES','MOVIE','ICON','CHECKSUMS'];"
      "assert [x['kind'] for x in e]==['plain','plain','compressed','inline','plain'];"
      "assert e[0]['offset']==0 and e[0]['stored_size']==70000 and e[0]['marker']==-1;"
      "assert e[1]['xor']==0x5a and e[1]['offset']==70000 and e[1]['data_size']==9000;"
      "assert e[2]['xor']==0 and e[2]['data_size']==120000 and e[2]['stored_size']<120000;"
      "assert e[3]['inline']=='6c756d6976657274';"
      "print('ok')";
  // The shell reports the status of the last command in a pipe, which is Python's. A failure of
  // the tool itself shows only through JSON that does not parse or does not match.
  CommandResult r = RunCommand(Quote(Tool) + " list --json " + Quote(archive) + " | python3 -c " + Quote(check));
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "ok\n");
}

TEST_F(GlueTool, StoredBytesExactlyAsInTheFile) {
  std::string out = dir / "stored";
  ASSERT_EQ(Glue("extract --stored " + Quote(archive) + " NOTES " + Quote(out)).Status, 0);
  Bytes stored = ReadAll(out);
  Bytes notes = ReadAll(dir / "notes");
  ASSERT_EQ(stored.size(), notes.size());
  // XOR with the same byte scrambles and unscrambles, so the stored form can be computed from the
  // input: 'A' (0x41) is stored as 0x1B. The sizes are asserted first because this loop indexes
  // both buffers.
  for (size_t i = 0; i < notes.size(); ++i) ASSERT_EQ(stored[i], notes[i] ^ 0x5A);
}

// Each damaged file must give status 1 and a single line on the error output that starts with the
// tool's name and the file's path.
TEST_F(GlueTool, DamagedFilesGiveOneLineAndExitOne) {
  Bytes good = ReadAll(archive);
  struct Case {
    const char* What;
    Bytes File;
    const char* Command;
    const char* Reason;
  };
  Bytes flipped = good;
  // MOVIE starts at 79000, so this changes a single bit 3000 bytes into its compressed stream. The
  // directory stays intact, and the error can still name the entry.
  flipped[70000 + 9000 + 3000] ^= 0x08;  // inside the compressed MOVIE
  // The directory follows the entries, so cutting the end takes it away, and the file is no longer
  // recognised as an archive. The archive has to be longer than 100000 bytes for this copy to be
  // valid.
  Bytes truncated(good.begin(), good.begin() + 100000);
  Bytes text(5000, 'x');
  std::vector<Case> cases = {
      {"flipped byte", flipped, "verify", "MOVIE"},
      {"flipped byte", flipped, "extract %s MOVIE " , "MOVIE"},
      {"truncated", truncated, "verify", "not an archive"},
      {"truncated", truncated, "list", "not an archive"},
      {"text", text, "list", "not an archive (no directory found)"},
  };
  for (const Case& c : cases) {
    std::string path = dir / "damaged";
    WriteAll(path, c.File);
    std::string command = c.Command;
    // The "%s" is never formatted; it only marks the case that needs an entry name and an output
    // path. The other commands take just the archive's path.
    std::string args = command.find("%s") != std::string::npos
                           ? "extract " + Quote(path) + " MOVIE " + Quote(dir / "damaged.out")
                           : command + " " + Quote(path);
    CommandResult r = Glue(args);
    EXPECT_EQ(r.Status, 1) << c.What << " " << c.Command << ": " << r.Err;
    EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(r.Err.rfind("lumivert-glue: " + path + ": ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(Exists(dir / "damaged.out")) << "a failed extraction leaves no file";

  CommandResult missing = Glue("list " + Quote(dir / "nowhere"));
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("cannot open (No such file or directory)"), std::string::npos) << missing.Err;
}

TEST_F(GlueTool, UnsafeEntryNamesNeedAnExplicitOutput) {
  // "-" would be standard output.
  for (const char* name : {"../evil", "a/b", "..", "x\\y", "-"}) {
    std::string path = dir / "unsafe";
    // create refuses such names, so the archive is written directly. The last three numbers are
    // the entry's offset, stored size and data size: here 10 bytes from offset 0.
    WriteRawArchive(path, Bytes(10, 'z'), {MakeEntry(name, KindPlain, 0, 0, 10, 10)});
    CommandResult r = RunCommand("cd " + Quote(dir.Path()) + " && " + Quote(Tool) + " extract " + Quote(path) + " " +
                                 Quote(name));
    EXPECT_EQ(r.Status, 1) << name;
    EXPECT_EQ(r.Out, "") << name;
    EXPECT_NE(r.Err.find("not a safe file name"), std::string::npos) << r.Err;
    // The same entry comes out once an output path is given, so the refusal concerns only the use
    // of the name as a file name.
    EXPECT_EQ(Glue("extract " + Quote(path) + " " + Quote(name) + " " + Quote(dir / "safe")).Status, 0) << name;
  }
  // The tool ran inside the scratch folder, so "../evil" would have landed beside that folder.
  EXPECT_FALSE(Exists(dir.Path() + "/../evil"));
}

TEST_F(GlueTool, ExtractAllWritesEveryEntryIntoTheFolder) {
  std::string out = dir / "new-folder";
  CommandResult r = Glue("extract --all -d " + Quote(out) + " " + Quote(archive));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("5 entries extracted into " + out), std::string::npos) << r.Out;
  EXPECT_EQ(ReadAll(out + "/CHECKSUMS").size(), static_cast<size_t>(ChecksumsDataSize(4)));
  EXPECT_EQ(ReadAll(out + "/FIRST"), ReadAll(dir / "program"));
  EXPECT_EQ(ReadAll(out + "/NOTES"), ReadAll(dir / "notes")) << "unscrambled";
  EXPECT_EQ(ReadAll(out + "/MOVIE"), ReadAll(dir / "movie")) << "expanded";
  EXPECT_EQ(ReadAll(out + "/ICON"), Bytes({'l', 'u', 'm', 'i', 'v', 'e', 'r', 't'}));

  // --stored: the bytes as they lie in the file, into an existing folder.
  ASSERT_EQ(Glue("extract --all --stored -d " + Quote(out) + " " + Quote(archive)).Status, 0);
  Bytes notes = ReadAll(dir / "notes");
  Bytes stored = ReadAll(out + "/NOTES");
  ASSERT_EQ(stored.size(), notes.size());
  // This second run goes into the folder the first one filled, so the unscrambled NOTES must have
  // been replaced by the stored bytes.
  EXPECT_EQ(stored[0], notes[0] ^ 0x5A);
  EXPECT_LT(ReadAll(out + "/MOVIE").size(), ReadAll(dir / "movie").size()) << "still compressed";

  // Without -d, the current folder.
  CommandResult here = RunCommand("mkdir " + Quote(dir / "here") + " && cd " + Quote(dir / "here") + " && " +
                                  Quote(Tool) + " extract --all " + Quote(archive));
  EXPECT_EQ(here.Status, 0) << here.Err;
  EXPECT_EQ(ReadAll(dir / "here/MOVIE"), ReadAll(dir / "movie"));
}

TEST_F(GlueTool, ExtractAllWritesNothingFromAnArchiveItCannotTakeWhole) {
  Bytes flipped = ReadAll(archive);
  flipped[70000 + 9000 + 3000] ^= 0x08;  // inside the compressed MOVIE
  WriteAll(dir / "damaged", flipped);
  // GOOD comes before the unsafe name on purpose: a tool that checked and wrote entry by entry
  // would already have written it.
  WriteRawArchive(dir / "unsafe", Bytes(20, 'z'),
                  {MakeEntry("GOOD", KindPlain, 0, 0, 10, 10), MakeEntry("../evil", KindPlain, 0, 10, 10, 10)});
  struct Case {
    const char* What;
    std::string File;
    const char* Reason;
  };
  for (const Case& c : {Case{"a damaged entry", dir / "damaged", "MOVIE"},
                        Case{"an unsafe name", dir / "unsafe", "'../evil' is not a safe file name"},
                        Case{"not an archive", dir / "notes", "not an archive"}}) {
    // The cases share one output folder. That works because none of them may create it, and the
    // check at the end of each round confirms this before the next starts.
    std::string out = dir / "out";
    CommandResult r = Glue("extract --all -d " + Quote(out) + " " + Quote(c.File));
    EXPECT_EQ(r.Status, 1) << c.What;
    EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    EXPECT_EQ(r.Err.rfind("lumivert-glue: " + c.File + ": ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << c.What << ": " << r.Err;
    EXPECT_FALSE(Exists(out)) << c.What << ": nothing is written, not even the folder";
  }
  EXPECT_FALSE(Exists(dir.Path() + "/../evil"));

  // Here -d names an existing regular file, so the folder cannot be made, and the message names
  // that path instead of the archive.
  CommandResult file = Glue("extract --all -d " + Quote(dir / "notes") + " " + Quote(archive));
  EXPECT_EQ(file.Status, 1);
  EXPECT_NE(file.Err.find(dir / "notes" + ": cannot make the folder"), std::string::npos) << file.Err;
}

// Something that is not a file where a later entry goes (a folder, a pipe):
// found before anything is written, so no entry before it is written either.
TEST_F(GlueTool, ExtractAllWritesNothingWhenAPlaceIsTaken) {
  struct Case {
    const char* What;
    const char* Make;
    const char* Reason;
  };
  for (const Case& c : {Case{"a folder", "mkdir", "a folder is in the way; nothing was extracted"},
                        Case{"a pipe", "mkfifo", "something other than a file is in the way; nothing was extracted"}}) {
    std::string out = dir / (std::string("out-") + c.Make);
    // ICON is the fourth of the five entries, so FIRST, NOTES and MOVIE would already be written
    // if the obstacle were noticed only on reaching it. Opening a pipe for writing with no reader
    // would also block.
    ASSERT_EQ(RunCommand("mkdir " + Quote(out) + " && " + c.Make + " " + Quote(out + "/ICON")).Status, 0);
    CommandResult r = Glue("extract --all -d " + Quote(out) + " " + Quote(archive));
    EXPECT_EQ(r.Status, 1) << c.What;
    EXPECT_EQ(r.Err, "lumivert-glue: " + out + "/ICON: " + c.Reason + "\n") << c.What;
    // ls -A also shows names that start with a dot, so a hidden temporary file left behind would
    // fail this too.
    EXPECT_EQ(RunCommand("ls -A " + Quote(out)).Out, "ICON\n") << c.What;
  }
}

TEST_F(GlueTool, ExtractAllSkipsEntriesThatAnEarlierNameHides) {
  // Names are compared without regard to case, and the entry added first
  // counts: "first" can never be read, so it is not written either.
  std::string path = dir / "shadowed";
  // The first ten bytes are 'A' and the last ten 'b', so the content of the extracted file tells
  // which of the two entries was read.
  Bytes body(20, 'A');
  std::fill(body.begin() + 10, body.end(), 'b');
  WriteRawArchive(path, body, {MakeEntry("FIRST", KindPlain, 0, 0, 10, 10), MakeEntry("first", KindPlain, 0, 10, 10, 10)});
  std::string out = dir / "out";
  CommandResult r = Glue("extract --all -d " + Quote(out) + " " + Quote(path));
  ASSERT_EQ(r.Status, 0) << r.Err;
  // A skipped entry is reported on the error output, yet the run still counts as a success.
  EXPECT_NE(r.Err.find("entry 'first' skipped"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadAll(out + "/FIRST"), Bytes(10, 'A'));
  EXPECT_FALSE(Exists(out + "/first"));
}

TEST_F(GlueTool, UsageErrorsExitTwo) {
  // Status 2 is for a command line that is wrong in itself, 1 for trouble with files. Among the
  // cases are a 16-letter name, a 17-byte inline value and an XOR value of 300, which does not fit
  // in a byte. The explicit std::string on some items gives the whole list one element type, which
  // the loop needs.
  for (const std::string& args :
       {std::string(""), std::string("frobnicate"), std::string("list"), std::string("extract ") + Quote(archive),
        "create " + Quote(dir / "n") + " --inline A=b X=" + Quote(dir / "notes"),
        "create " + Quote(dir / "n") + " ABCDEFGHIJKLMNOP=" + Quote(dir / "notes"),
        "create " + Quote(dir / "n") + " X=" + Quote(dir / "notes") + " --inline A=seventeen-bytes!!",
        "create " + Quote(dir / "n") + " --xor 300 X=" + Quote(dir / "notes"),
        std::string("extract --all"), std::string("extract --all -d"), "extract --all " + Quote(archive) + " MOVIE",
        "extract -d " + Quote(dir / "n") + " " + Quote(archive) + " MOVIE",
        // Only names verify accepts; CHECKSUMS is the entry create adds itself.
        "create " + Quote(dir / "n") + " ../evil=" + Quote(dir / "notes"),
        "create " + Quote(dir / "n") + " /abs=" + Quote(dir / "notes"),
        "create " + Quote(dir / "n") + " " + Quote("A\x01") + "=" + Quote(dir / "notes"),
        "create " + Quote(dir / "n") + " X=" + Quote(dir / "notes") + " --inline ../icon=x",
        "create " + Quote(dir / "n") + " checksums=" + Quote(dir / "notes"),
        "create " + Quote(dir / "n") + FifteenEntries(dir / "notes")}) {
    CommandResult r = Glue(args);
    EXPECT_EQ(r.Status, 2) << args;
    EXPECT_NE(r.Err.find("lumivert-glue: "), std::string::npos);
  }
  // Each create case names the same output, so one check after the loop covers them all.
  EXPECT_FALSE(Exists(dir / "n"));
  EXPECT_EQ(Glue("--help").Status, 0);
  EXPECT_EQ(Glue("--version").Out, "lumivert-glue " LUMIVERT_VERSION_TEXT "\n");
}

TEST_F(GlueTool, CreateFailsWithoutLeavingAFile) {
  // A can be read and only B is missing, so the failure comes with a usable input already on the
  // command line, and still no archive may appear.
  CommandResult r = Glue("create " + Quote(dir / "new") + " A=" + Quote(dir / "notes") + " B=" + Quote(dir / "missing"));
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find(dir / "missing"), std::string::npos) << r.Err;
  EXPECT_FALSE(Exists(dir / "new"));
  // An existing archive under that name is not touched either.
  Bytes before = ReadAll(archive);
  EXPECT_EQ(Glue("create " + Quote(archive) + " A=" + Quote(dir / "missing")).Status, 1);
  EXPECT_EQ(ReadAll(archive), before);
}

TEST_F(GlueTool, FullDeviceIsAnError) {
  // Linux's /dev/full accepts being opened but fails each write with "no space left".
  CommandResult extract = RunCommand(Quote(Tool) + " extract " + Quote(archive) + " MOVIE - >/dev/full");
  EXPECT_NE(extract.Status, 0);
  EXPECT_NE(extract.Err.find("No space left on device"), std::string::npos) << extract.Err;
  // A text this short can sit in the output buffer until the program ends, so the error may appear
  // only when the buffer is flushed. The tool must check that as well.
  CommandResult help = RunCommand(Quote(Tool) + " --help >/dev/full");
  EXPECT_NE(help.Status, 0);
  EXPECT_NE(help.Err.find("No space left on device"), std::string::npos) << help.Err;
}

// A stream cut short, written to standard output: the data's own first
// bytes and nothing else, then a failure.
TEST_F(GlueTool, CutStreamToStandardOutputWritesOnlyTheData) {
  Bytes movie = ReadAll(dir / "movie");
  // --stored yields the compressed stream itself, which can then be cut and wrapped in a new
  // archive.
  ASSERT_EQ(Glue("extract --stored " + Quote(archive) + " MOVIE " + Quote(dir / "stream")).Status, 0);
  Bytes stream = ReadAll(dir / "stream");
  for (size_t cut : {stream.size() - 1, stream.size() - 2, stream.size() - 7, stream.size() - 300}) {
    std::string path = dir / "cut";
    Bytes body(stream.begin(), stream.begin() + static_cast<long>(cut));
    // The stored size matches the shortened stream while the data size still says 120000, so the
    // directory is consistent and the shortage shows only during expansion.
    WriteRawArchive(path, body, {MakeEntry("MOVIE", KindCompressed, 0, 0, static_cast<int32_t>(cut), 120000)});
    CommandResult r = Glue("extract " + Quote(path) + " MOVIE -");
    EXPECT_EQ(r.Status, 1) << cut;
    Bytes out(r.Out.begin(), r.Out.end());
    // This must come before std::mismatch, which reads as many bytes from movie as out holds and
    // would run past its end if out were longer.
    ASSERT_LE(out.size(), movie.size()) << cut;
    auto differ = std::mismatch(out.begin(), out.end(), movie.begin());
    EXPECT_TRUE(differ.first == out.end()) << "cut at " << cut << ": of " << out.size() << " bytes, byte "
                                           << (differ.first - out.begin()) << " is not the data's";
  }
}

// records reads the bytes up to each record and no more: an entry that
// states 2 GiB is answered within a small address space, with no temporary
// file anywhere (a read-only /tmp).
TEST_F(GlueTool, RecordsReadOnlyUpToTheRecord) {
  // A built installer whose SCRSAVER is compressed, made to state 2 GiB.
  ScratchDir home;
  std::string config = home / "cfg/lumivert";
  RunCommand("mkdir -p " + Quote(config));
  Bytes projector = Generate("mixed", 100000, 9);
  // "MZ" is the signature at the start of DOS and Windows executables; the generated bytes would
  // not have it.
  projector[0] = 'M';
  projector[1] = 'Z';
  WriteAll(home / "MOVIE.EXE", projector);
  WriteText(config + "/Lumivert.ini", "[Lumivert]\nCompressInstaller=1\nProjectorFile=" + (home / "MOVIE.EXE") +
                                          "\nInstaller=" + (home / "setup.exe") + "\n");
  // XDG_CONFIG_HOME points the program at the settings written above instead of the user's own.
  CommandResult built = RunCommand("XDG_CONFIG_HOME=" + Quote(home / "cfg") + " " + Quote(LUMIVERT_PROGRAM) + " -a");
  ASSERT_EQ(built.Status, 0) << built.Err;
  ResetGlue();
  ASSERT_NE(GlueOpen((home / "setup.exe").c_str()), InvalidFile);
  std::vector<GlueEntry> entries;
  // The entries are copied by value, so they can be edited and are still there after the reader is
  // closed.
  for (int i = 0; i < GlueEntryCount(); ++i) entries.push_back(*GlueEntryAt(i));
  Bytes file = ReadAll(home / "setup.exe");
  // Everything before the directory is the entries' data. The old directory is left out because
  // WriteRawArchive gets the edited entries to write instead.
  Bytes body(file.begin(), file.begin() + GlueDirectoryOffset());
  GlueClose(GlueReaderHandle());
  entries.pop_back();  // without CHECKSUMS: the stated size is the point here
  for (GlueEntry& e : entries) {
    if (!EntryNameIs(e, "SCRSAVER")) continue;
    ASSERT_EQ(EntryKind(e), KindCompressed);
    // 0x7FFFFFFF is 2147483647, the largest signed 32-bit value and one byte short of 2 GiB.
    StoreI32(e.Bytes + EntryDataSizeField, 0x7FFFFFFF);
    uint8_t* prefix = body.data() + EntryOffset(e);
    // The size is stated a second time, in the block that opens the compressed stream. Both places
    // get the same value so that they agree.
    StoreU32(prefix + BlockHeaderSize, 0x7FFFFFFFu);
    // The prefix block carries its own checksum: the seed plus each byte after the block header,
    // cut to 16 bits and stored at offset 2. It has to be summed after the new size is in place;
    // the size bytes FF FF FF 7F alone add 892.
    unsigned sum = BlockChecksumSeed;
    for (int i = BlockHeaderSize; i < SizePrefixBlockLength; ++i) sum += prefix[i];
    StoreU16(prefix + 2, static_cast<uint16_t>(sum));
  }
  std::string claims = dir / "claims.exe";
  WriteRawArchive(claims, body, entries);
  // The tool reads the file through descriptor 3, which the shell opens. Both runs below therefore
  // use the same command and path, so their outputs can be compared directly.
  std::string records = Quote(Tool) + " records /proc/self/fd/3";
  // AddressSanitizer reserves far more address space than this by itself.
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "";
#else
  // ulimit -v counts in KiB, so this allows about 195 MiB, far less than the stated size.
  // Reserving memory for the whole entry would fail.
  const std::string limit = "ulimit -v 200000 && ";
#endif
  CommandResult r = RunCommand(limit + records + " 3<" + Quote(claims));
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("SCRSAVER record"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("MOVIE.exe"), std::string::npos) << r.Out;
  // The descriptor is opened before /tmp changes. unshare -m gives the command its own mounts, so
  // the rest of the system keeps a writable /tmp. Binding /tmp onto itself makes it a mount point,
  // which can then be remounted read-only, and TMPDIR names a folder that is not expected to
  // exist.
  CommandResult sealed = RunCommand("exec 3<" + Quote(claims) + " && unshare -m sh -c " +
                                    Quote("mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && TMPDIR=/nowhere " + records));
  // Making private mounts takes rights that a test machine may not grant. Only this second half is
  // then skipped; the run under the memory limit has been checked by now.
  if (sealed.Err.find("unshare") != std::string::npos || sealed.Err.find("mount") != std::string::npos) {
    GTEST_SKIP() << "no private read-only /tmp can be made here: " << sealed.Err;
  }
  EXPECT_EQ(sealed.Status, 0) << sealed.Err;
  EXPECT_EQ(sealed.Out, r.Out);
}

}  // namespace
