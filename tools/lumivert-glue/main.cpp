// lumivert-glue: looks into glue archives (installers made by Lumivert, the
// program's own archive) and makes new ones, over the same code the program
// uses. Exit status: 0 success, 1 the file is not an archive, is damaged or
// an entry cannot be read or written, 2 a usage error.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/glue/glue.h"
#include "core/glue/scramble.h"
#include "core/glue/verify.h"
#include "core/records/program_sets.h"
#include "os/new_file.h"
#include "tools/lumivert-glue/escape.h"
#include "tools/lumivert-glue/records.h"

#ifndef LUMIVERT_VERSION
// Stands in when the build does not define LUMIVERT_VERSION; --version then prints "lumivert-glue
// unknown".
#define LUMIVERT_VERSION "unknown"
#endif

namespace {

// PrintRecords, which lives outside this file, returns the same three values as bare numbers, so a
// change here has to be made there too.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The limits are written out by hand in this text. Create enforces them through GlueMaxEntries and
// GlueInlineMax, so a change to either constant leaves the text behind unless it is edited as
// well.
const char* const Usage =
    "Usage: lumivert-glue COMMAND ...\n"
    "Looks into glue archives, such as the installers Lumivert writes.\n"
    "\n"
    "  list [--json] FILE          the entries, the entry added first first: name, kind\n"
    "                              (plain, compressed, inline), XOR byte, offset, stored\n"
    "                              size, data size, marker position, inline bytes in hex\n"
    "  extract FILE NAME [OUT]     the entry's data, unscrambled or expanded; OUT defaults\n"
    "                              to the entry's name in the current folder, '-' is\n"
    "                              standard output\n"
    "  extract --stored FILE NAME OUT\n"
    "                              the entry's stored bytes exactly as they lie in the file\n"
    "  extract --all [--stored] [-d DIR] FILE\n"
    "                              every entry to a file named after it in DIR (default\n"
    "                              the current folder), once the whole archive checks sound\n"
    "  create OUT [--compress|--plain] [--xor N] NAME=PATH ... [--inline NAME=TEXT ...]\n"
    "                              a new archive, entries in argument order, then its\n"
    "                              CHECKSUMS entry; --compress, --plain and --xor apply to\n"
    "                              the entries that follow them; the first entry must be a\n"
    "                              file (NAME=PATH); at most 14 entries\n"
    "  verify FILE                 every data entry lies inside the file, every compressed\n"
    "                              entry expands to its data size with every block check\n"
    "                              passing, and every entry matches its CHECKSUMS hash\n"
    "  records [--json] FILE       the settings records in an installer's INSTALLER and\n"
    "                              SCRSAVER entries, unpacked\n"
    "\n"
    "  --help                      this text\n"
    "  --version                   the version\n"
    "\n"
    "Exit status: 0 success, 1 not an archive, damaged, or an entry that cannot be read\n"
    "or written, 2 a usage error.\n";

// Hands back ExitFailed so that a caller can report and leave in one statement, `return
// Fail(...)`. The text is printed at once, which lets callers pass a c_str() of a local string.
int Fail(const char* file, const char* reason) {
  std::fprintf(stderr, "lumivert-glue: %s: %s\n", file, reason);
  return ExitFailed;
}

// Goes to standard error like Fail, so a mistyped command leaves nothing on standard output for a
// reader of the JSON to trip over.
int UsageError(const char* what) {
  std::fprintf(stderr, "lumivert-glue: %s\nTry 'lumivert-glue --help'.\n", what);
  return ExitUsage;
}

// Standard output must have taken everything (a full disk, /dev/full).
int FinishOutput(int status) {
  // printf only fills a buffer, so a full disk may show up no earlier than this flush. ferror also
  // catches a write that failed earlier, while the buffer was being emptied.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "lumivert-glue: standard output: %s\n", std::strerror(errno));
    // An earlier failure keeps its own status: a usage error stays 2 even when the flush fails
    // too, and only a 0 turns into 1.
    return status == ExitOk ? ExitFailed : status;
  }
  return status;
}

// Opens FILE as an archive and checks its directory; prints the reason when
// it cannot be used.
bool OpenArchive(const char* path) {
  // On true the archive is left open and the caller has to close it with GlueClose; on false there
  // is nothing for the caller to close, and the reason is already on standard error.
  GlueResetErrors(0);
  if (GlueOpen(path) == InvalidFile) {
    switch (GlueOpenStage) {
      case OpenStage::NotOpened: {
        // snprintf cuts a long system message to fit these 200 bytes instead of running past them.
        char reason[200];
        std::snprintf(reason, sizeof reason, "cannot open (%s)", FileErrorText());
        Fail(path, reason);
        break;
      }
      case OpenStage::TailNotRead:
        Fail(path, "cannot read the end of the file");
        break;
      default:
        Fail(path, "not an archive (no directory found)");
        break;
    }
    return false;
  }
  char reason[GlueReasonSize];
  if (!GlueVerifyDirectory(reason)) {
    Fail(path, reason);
    // The file did open, only its directory is unusable, so the reader is closed here before false
    // is returned.
    GlueClose(GlueReaderHandle());
    return false;
  }
  return true;
}

const char* KindName(const GlueEntry& e) {
  switch (EntryKind(e)) {
    case KindPlain:
      return "plain";
    case KindCompressed:
      return "compressed";
    case KindInline:
      return "inline";
    default:
      return "unknown";
  }
}

std::string InlineHex(const GlueEntry& e) {
  // The count comes from the file and is not trusted. The cast keeps its low byte as a signed
  // number, so 0xFF becomes -1; a negative count or one above GlueInlineMax is shown as no bytes
  // at all, which keeps the loop inside the inline field.
  auto length = static_cast<int8_t>(EntryCount(e));
  if (length < 0 || length > GlueInlineMax) length = 0;
  std::string hex;
  char pair[3];
  for (int i = 0; i < length; ++i) {
    // Two digits for each byte, zero-padded, so "A" followed by a newline gives "410a". The buffer
    // holds the pair and its terminator.
    std::snprintf(pair, sizeof pair, "%02x", EntryInlineData(e)[i]);
    hex += pair;
  }
  return hex;
}

// Which systems the archive's programs are for: the installer's program, and
// in lumivert's own archive the Windows set beside it.
std::vector<std::string> ProgramSystems() {
  std::vector<std::string> systems;
  // An archive without one of the two entries is normal: GlueFind gives null for it and the loop
  // moves on. An empty result means that neither was recognised.
  for (const char* name : {"INSTALLER", OwnProgramEntry(TargetWindows, "INSTALLER")}) {
    const GlueEntry* e = GlueFind(name, FindData);
    // Only a plain entry has its program's own first bytes in the file; a compressed one would
    // show packed data. The end is computed in 64 bits because a 32-bit sum could wrap: offset
    // 4294967294 plus 4 would come out as 2 and pass for a place before the directory.
    if (e == nullptr || EntryKind(*e) != KindPlain || EntryStoredSize(*e) < 4 ||
        static_cast<int64_t>(EntryOffset(*e)) + 4 > GlueDirectoryOffset()) {
      continue;
    }
    uint8_t head[4] = {};
    FileHandle f = GlueReaderHandle();
    if (FileSeek(f, EntryOffset(*e), SeekStart) < 0 || FileRead(f, head, sizeof head) != sizeof head) continue;
    // The four bytes were read straight from the file, past the code that unscrambles entries, so
    // the entry's XOR byte has to be taken off before the program's signature can be recognised.
    XorBytes(head, sizeof head, EntryXorByte(*e));
    int system = ProgramSystemOf(head, sizeof head);
    // A negative number means an unknown program and must not be used as an index into
    // TargetSystemNames.
    if (system >= 0) systems.push_back(TargetSystemNames[system]);
  }
  return systems;
}

int List(const std::vector<const char*>& args) {
  bool json = false;
  const char* path = nullptr;
  for (const char* arg : args) {
    if (std::strcmp(arg, "--json") == 0) {
      json = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      return UsageError("list: unknown option");
    } else if (path == nullptr) {
      path = arg;
    } else {
      return UsageError("list: one FILE only");
    }
  }
  if (path == nullptr) return UsageError("list: FILE is missing");
  if (!OpenArchive(path)) return ExitFailed;

  int count = GlueEntryCount();
  if (json) {
    std::printf("{\"file\":%s,\"directory_offset\":%lld,\"entries\":[", JsonText(path).c_str(),
                static_cast<long long>(GlueDirectoryOffset()));
  } else {
    std::printf("%s: %d %s, directory at offset %lld\n", path, count,
                count == 1 ? "entry" : "entries", static_cast<long long>(GlueDirectoryOffset()));
    std::printf("  %-15s  %-10s  %4s  %10s  %10s  %10s  %8s\n", "NAME", "KIND", "XOR", "OFFSET",
                "STORED", "DATA", "MARKER");
  }
  for (int i = 0; i < count; ++i) {
    const GlueEntry& e = *GlueEntryAt(i);
    char raw[GlueNameSize + 1];
    char name[GlueNameSize + 1];
    EntryNameText(e, raw);
    GluePrintableName(e, name);
    if (json) {
      std::printf("%s{\"name\":%s,\"kind\":\"%s\"", i ? "," : "", JsonText(raw).c_str(), KindName(e));
      if (EntryIsInline(e)) {
        std::printf(",\"inline\":\"%s\"}", InlineHex(e).c_str());
      } else {
        std::printf(",\"xor\":%u,\"offset\":%u,\"stored_size\":%d,\"data_size\":%d,\"marker\":%d}",
                    EntryXorByte(e), EntryOffset(e), EntryStoredSize(e), EntryDataSize(e),
                    EntryMarkerPosition(e));
      }
    } else if (EntryIsInline(e)) {
      std::printf("  %-15s  %-10s  %4s  %10s  %10s  %10s  %8s  %s\n", name, KindName(e), "-", "-",
                  "-", "-", "-", InlineHex(e).c_str());
    } else {
      std::printf("  %-15s  %-10s  0x%02x  %10u  %10d  %10d  %8d\n", name, KindName(e),
                  EntryXorByte(e), EntryOffset(e), EntryStoredSize(e), EntryDataSize(e),
                  EntryMarkerPosition(e));
    }
  }
  std::vector<std::string> systems = ProgramSystems();
  if (json) {
    std::printf("],\"programs\":[");
    for (size_t i = 0; i < systems.size(); ++i) std::printf("%s\"%s\"", i ? "," : "", systems[i].c_str());
    std::printf("]");
    if (GlueCertificateTableOffset() >= 0) {
      std::printf(",\"certificate_table_offset\":%lld", static_cast<long long>(GlueCertificateTableOffset()));
    }
    std::printf("}\n");
  } else {
    int64_t stored = 0, data = 0;
    for (int i = 0; i < count; ++i) {
      const GlueEntry& e = *GlueEntryAt(i);
      if (EntryIsInline(e)) continue;
      stored += EntryStoredSize(e);
      data += EntryDataSize(e);
    }
    std::printf("  %-15s  %-10s  %4s  %10s  %10lld  %10lld\n", "total", "", "", "", static_cast<long long>(stored),
                static_cast<long long>(data));
    std::string joined;
    for (const std::string& s : systems) joined += (joined.empty() ? "" : ", ") + s;
    std::printf("programs for %s\n", joined.empty() ? "no known system" : joined.c_str());
    if (GlueCertificateTableOffset() >= 0) {
      std::printf("signed: a certificate table at offset %lld follows the archive\n",
                  static_cast<long long>(GlueCertificateTableOffset()));
    }
  }
  GlueClose(GlueReaderHandle());
  return ExitOk;
}

int WriteEntry(const char* path, const GlueEntry& entry, bool stored, const std::string& out);
int ExtractAll(const char* path, const char* dir, bool stored);

// Sorts the arguments into options and plain words first, as options may stand anywhere among
// them, and only then decides which form of the command was meant. With --all the work goes to
// ExtractAll, otherwise one entry goes to WriteEntry.
int Extract(const std::vector<const char*>& args) {
  bool stored = false;
  bool all = false;
  const char* dir = nullptr;
  std::vector<const char*> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    const char* arg = args[i];
    if (std::strcmp(arg, "--stored") == 0) {
      stored = true;
    } else if (std::strcmp(arg, "--all") == 0) {
      all = true;
    } else if (std::strcmp(arg, "-d") == 0) {
      // ExtractAll joins DIR and each name with "/", so an empty DIR would stand for the root
      // folder; it is turned down as a usage error.
      if (i + 1 >= args.size() || args[i + 1][0] == '\0') return UsageError("extract: -d takes a folder");
      // Takes the next argument as it is and steps over it, so a folder whose name begins with "-"
      // can be given.
      dir = args[++i];
    } else if (arg[0] == '-' && arg[1] != '\0') {
      return UsageError("extract: unknown option");
    } else {
      // A lone "-" is kept as a plain word, since as OUT it means standard output.
      plain.push_back(arg);
    }
  }
  if (all) {
    if (plain.size() != 1) return UsageError("extract --all: [--stored] [-d DIR] FILE");
    return ExtractAll(plain[0], dir ? dir : ".", stored);
  }
  if (dir != nullptr) return UsageError("extract: -d goes with --all");
  if (plain.size() < 2 || plain.size() > 3) return UsageError("extract: FILE NAME [OUT]");
  // Stored bytes may be scrambled or packed, so they are not put under the entry's own name by
  // default; OUT must be spelled out.
  if (stored && plain.size() != 3) return UsageError("extract --stored: FILE NAME OUT");
  const char* path = plain[0];
  const char* name = plain[1];
  if (!OpenArchive(path)) return ExitFailed;

  // Both kinds are asked for, since an inline entry can be extracted too. ProgramSystems, in
  // contrast, asks for data entries only.
  const GlueEntry* found = GlueFind(name, FindData | FindInline);
  if (found == nullptr) {
    GlueClose(GlueReaderHandle());
    std::string reason = std::string("no entry named ") + name;
    return Fail(path, reason.c_str());
  }
  // Copied by value because the refusal below prints the entry's name after GlueClose, when the
  // pointer into the reader's directory should no longer be relied on.
  GlueEntry entry = *found;
  char entry_name[GlueNameSize + 1];
  EntryNameText(entry, entry_name);

  std::string out;
  if (plain.size() == 3) {
    // An OUT from the command line is used as given; the name check below is for names that come
    // out of the archive.
    out = plain[2];
  } else {
    // The output is named after the entry: only a name that stays in the
    // current folder will do, and "-" would mean standard output.
    if (!GlueNameIsSafe(entry_name) || std::strcmp(entry_name, "-") == 0) {
      GlueClose(GlueReaderHandle());
      char printable[GlueNameSize + 1];
      GluePrintableName(entry, printable);
      std::string reason = std::string("entry name '") + printable +
                           "' is not a safe file name; give OUT";
      return Fail(path, reason.c_str());
    }
    out = entry_name;
  }

  int status = WriteEntry(path, entry, stored, out);
  GlueClose(GlueReaderHandle());
  return status;
}

// The data of one entry of the open archive, unscrambled or expanded, or
// with `stored` its bytes as they lie in the file, written to `destination`.
// 1 on success; else 0 with the write's errno in *write_errno.
int CopyEntryData(const GlueEntry& entry, bool stored, FileHandle destination, int* write_errno) {
  char entry_name[GlueNameSize + 1];
  EntryNameText(entry, entry_name);
  int ok;
  if (stored && EntryIsInline(entry)) {
    uint8_t bytes[GlueInlineMax];
    int length = 0;
    GlueReadInline(entry_name, bytes, &length);
    ok = FileWrite(destination, bytes, static_cast<size_t>(length)) == length;
  } else if (stored) {
    int32_t length = EntryStoredSize(entry);
    ok = FileSeek(GlueReaderHandle(), EntryOffset(entry), SeekStart) >= 0 &&
         GlueTransfer(GlueReaderHandle(), ToFile(destination), &length, 0);
  } else {
    GlueSetExtractHandle(destination);
    ok = GlueExtract(entry_name, nullptr);
    GlueSetExtractTarget(nullptr);
  }
  *write_errno = errno;
  return ok;
}

// Why an entry could not be written: a failed write names the output;
// anything else is the archive's fault.
int EntryFailure(const char* path, const GlueEntry& entry, const char* out, int write_errno) {
  char printable[GlueNameSize + 1];
  GluePrintableName(entry, printable);
  if (write_errno == ENOSPC || write_errno == EFBIG || write_errno == EIO) {
    std::string reason = std::string("cannot write entry ") + printable + " (" + std::strerror(write_errno) + ")";
    return Fail(out, reason.c_str());
  }
  std::string reason = std::string("entry ") + printable + ": data damaged or cut short";
  return Fail(path, reason.c_str());
}

// Writes one entry of the open archive at `path` to `out` ('-' is standard
// output). A file is written under a temporary name beside `out` and takes
// that name only when it is whole. The archive stays open.
int WriteEntry(const char* path, const GlueEntry& entry, bool stored, const std::string& out) {
  bool to_stdout = out == "-";
  NewFile written;
  FileHandle destination = STDOUT_FILENO;
  if (!to_stdout) destination = CreateNewFile(&written, out.c_str(), FileModeData) ? written.Handle : InvalidFile;
  if (destination == InvalidFile) {
    std::string reason = std::string("cannot create (") + FileErrorText() + ")";
    return Fail(out.c_str(), reason.c_str());
  }
  int write_errno = 0;
  int ok = CopyEntryData(entry, stored, destination, &write_errno);
  if (!to_stdout) {
    if (ok && !CommitNewFile(&written, FlushWhenReplacing)) {
      std::string reason = std::string("cannot write (") + FileErrorText() + ")";
      return Fail(out.c_str(), reason.c_str());
    }
    DiscardNewFile(&written);
  }
  if (!ok) return EntryFailure(path, entry, to_stdout ? "standard output" : out.c_str(), write_errno);
  return ExitOk;
}

// Every entry that a reader of the archive sees (among entries of equal name
// the first), each to a file named after it in `dir`. Nothing is written
// unless every name is a plain file name, every place is free for a file
// (nothing there but a file or a link, which the new file replaces) and the
// whole archive checks sound; the files take their names only when all of
// them are whole, so a failure part way leaves none.
int ExtractAll(const char* path, const char* dir, bool stored) {
  if (!OpenArchive(path)) return ExitFailed;
  std::vector<GlueEntry> entries;
  int count = GlueEntryCount();
  for (int i = 0; i < count; ++i) {
    const GlueEntry* entry = GlueEntryAt(i);
    char name[GlueNameSize + 1];
    char printable[GlueNameSize + 1];
    EntryNameText(*entry, name);
    GluePrintableName(*entry, printable);
    if (!GlueNameIsSafe(name)) {
      GlueClose(GlueReaderHandle());
      std::string reason = std::string("entry name '") + printable +
                           "' is not a safe file name; extract it alone with OUT";
      return Fail(path, reason.c_str());
    }
    if (GlueFind(name, FindData | FindInline) != entry) {
      std::fprintf(stderr, "lumivert-glue: %s: entry '%s' skipped: an earlier entry has the same name\n", path,
                   printable);
      continue;
    }
    entries.push_back(*entry);
  }
  char reason[GlueReasonSize];
  if (!GlueVerifyArchive(reason)) {
    GlueClose(GlueReaderHandle());
    return Fail(path, reason);
  }
  struct stat info;
  if (mkdir(dir, 0777) != 0 && (errno != EEXIST || stat(dir, &info) != 0 || !S_ISDIR(info.st_mode))) {
    GlueClose(GlueReaderHandle());
    std::string why = errno == EEXIST ? std::string("not a folder") : std::strerror(errno);
    return Fail(dir, ("cannot make the folder (" + why + ")").c_str());
  }
  std::vector<std::string> targets;
  for (const GlueEntry& entry : entries) {
    char name[GlueNameSize + 1];
    EntryNameText(entry, name);
    targets.push_back(std::string(dir) + "/" + name);
    if (lstat(targets.back().c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
      GlueClose(GlueReaderHandle());
      std::string why = S_ISDIR(info.st_mode) ? "a folder is in the way" : "something other than a file is in the way";
      return Fail(targets.back().c_str(), (why + "; nothing was extracted").c_str());
    }
  }
  std::vector<NewFile> files(entries.size());
  auto discard = [&] {
    for (NewFile& f : files) DiscardNewFile(&f);
    GlueClose(GlueReaderHandle());
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!CreateNewFile(&files[i], targets[i].c_str(), FileModeData)) {
      std::string why = std::string("cannot create (") + FileErrorText() + ")";
      discard();
      return Fail(targets[i].c_str(), why.c_str());
    }
    int write_errno = 0;
    if (!CopyEntryData(entries[i], stored, files[i].Handle, &write_errno)) {
      discard();
      return EntryFailure(path, entries[i], targets[i].c_str(), write_errno);
    }
    if (!FinishNewFile(&files[i], FlushWhenReplacing)) {
      std::string why = std::string("cannot write (") + FileErrorText() + ")";
      discard();
      return Fail(targets[i].c_str(), why.c_str());
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!RenameNewFile(&files[i])) {
      std::string why = std::string("cannot write (") + FileErrorText() + ")";
      discard();
      return Fail(targets[i].c_str(), why.c_str());
    }
  }
  GlueClose(GlueReaderHandle());
  std::printf("%s: %zu %s extracted into %s\n", path, entries.size(), entries.size() == 1 ? "entry" : "entries", dir);
  return ExitOk;
}

// One entry as asked for on the command line, gathered before anything is written. `Inline` tells
// which of Path and Text is filled in.
struct CreateItem {
  std::string Name;
  std::string Path;    // file entries
  std::string Text;    // inline entries
  bool Inline = false;
  // For file entries only: the XOR byte, with TransferCompress added when the entry is to be
  // packed. It stays 0 for an inline entry.
  TransferFlags Flags = 0;
};

// Accepts a whole number from 0 to 255; `value` is left untouched when the text is refused. Base 0
// lets the prefix choose the notation: "90" and "0x5A" both give 90, and "010" is octal for 8.
bool ParseXor(const char* text, TransferFlags* value) {
  char* end = nullptr;
  // strtol reports a number too large for a long through errno, and does not clear it on success,
  // so an old value would look like an error.
  errno = 0;
  long v = std::strtol(text, &end, 0);
  // `end == text` catches a text without digits, and a leftover character catches "12x".
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 255) return false;
  *value = static_cast<TransferFlags>(v);
  return true;
}

// Reads and checks every argument before GlueCreate, so a usage error leaves no file behind. Then
// the entries are added in order, followed by the checksums, and closing completes the archive.
int Create(const std::vector<const char*>& args) {
  if (args.empty()) return UsageError("create: OUT is missing");
  const char* out = args[0];
  // Also turns down a lone "-": an archive is not written to standard output.
  if (out[0] == '-') return UsageError("create: OUT comes first");
  // This and xor_byte are running settings. Each file entry takes their values at its place in the
  // line: in "A=a --compress B=b --plain C=c" only B is packed.
  bool compress = false;
  TransferFlags xor_byte = 0;
  std::vector<CreateItem> items;
  for (size_t i = 1; i < args.size(); ++i) {
    const char* arg = args[i];
    if (std::strcmp(arg, "--compress") == 0) {
      compress = true;
    } else if (std::strcmp(arg, "--plain") == 0) {
      compress = false;
    } else if (std::strcmp(arg, "--xor") == 0) {
      if (i + 1 >= args.size() || !ParseXor(args[i + 1], &xor_byte)) {
        return UsageError("create: --xor takes a number 0..255");
      }
      ++i;
    } else if (std::strcmp(arg, "--inline") == 0) {
      if (i + 1 >= args.size()) return UsageError("create: --inline takes NAME=TEXT");
      const char* name_and_text = args[++i];  // NAME=TEXT
      // Splits at the first "=", so "A=B=C" is the name A with the text "B=C". An empty name is
      // refused, but "A=" is allowed and makes an entry of no bytes.
      const char* eq = std::strchr(name_and_text, '=');
      if (eq == nullptr || eq == name_and_text) return UsageError("create: --inline takes NAME=TEXT");
      CreateItem item;
      item.Name.assign(name_and_text, static_cast<size_t>(eq - name_and_text));
      item.Text = eq + 1;
      item.Inline = true;
      // Counts bytes and not characters, so a letter that takes two bytes in UTF-8 counts twice.
      if (item.Text.size() > static_cast<size_t>(GlueInlineMax)) {
        return UsageError("create: an inline text holds at most 16 bytes");
      }
      items.push_back(item);
    } else if (arg[0] == '-' && arg[1] != '\0') {
      return UsageError("create: unknown option");
    } else {
      const char* eq = std::strchr(arg, '=');
      if (eq == nullptr || eq == arg || eq[1] == '\0') {
        return UsageError("create: entries are NAME=PATH");
      }
      CreateItem item;
      item.Name.assign(arg, static_cast<size_t>(eq - arg));
      item.Path = eq + 1;
      // The XOR byte and the compression flag travel in one value. The byte fills the low eight
      // bits, which is why ParseXor must not let through anything above 255.
      item.Flags = (compress ? TransferCompress : 0) | xor_byte;
      items.push_back(item);
    }
  }
  if (items.empty()) return UsageError("create: no entries given");
  // Uses >= to keep one place free for CHECKSUMS: with a maximum of 15, 14 entries pass and 15 are
  // refused.
  if (items.size() >= static_cast<size_t>(GlueMaxEntries)) {
    return UsageError("create: an archive holds at most 15 entries, the last its CHECKSUMS");
  }
  if (items[0].Inline) return UsageError("create: the first entry must be a file (NAME=PATH)");
  // Only names that verify accepts.
  for (const CreateItem& item : items) {
    // The name field also needs its terminator, so a name of 15 characters passes and one of 16
    // does not.
    if (item.Name.size() >= static_cast<size_t>(GlueNameSize)) {
      return UsageError("create: entry names have at most 15 characters");
    }
    if (!GlueNameIsSafe(item.Name.c_str())) {
      return UsageError("create: an entry name is a plain file name (no '/', '\\', '..' or control characters)");
    }
    // Compared without regard to case, so "checksums" is refused too.
    if (strcasecmp(item.Name.c_str(), ChecksumsEntryName) == 0) {
      return UsageError("create: CHECKSUMS is the name of the entry create adds itself");
    }
  }

  // Clears what earlier calls may have left, since GlueError is tested after the close to decide
  // whether the archive was made.
  GlueResetErrors(1);
  if (GlueCreate(out) == InvalidFile) {
    std::string reason = std::string("cannot create (") + FileErrorText() + ")";
    return Fail(out, reason.c_str());
  }
  // Which input failed, for the message: the latch alone does not say.
  const CreateItem* failed = nullptr;
  for (const CreateItem& item : items) {
    int ok;
    if (item.Inline) {
      ok = GlueAddInline(item.Name.c_str(), reinterpret_cast<const uint8_t*>(item.Text.data()),
                         static_cast<int>(item.Text.size()));
    } else {
      ok = GlueAddFile(item.Path.c_str(), item.Name.c_str(), item.Flags);
    }
    if (!ok) {
      // Points into `items`, which does not change from here on, so it stays valid for the
      // messages below.
      failed = &item;
      break;
    }
  }
  // Kept before GlueClose, whose own file calls may overwrite errno.
  int failed_errno = errno;
  if (failed == nullptr && GlueAddChecksums() == 0) failed_errno = errno;
  // Closing writes the directory and gives the file its name; a failure
  // sets the latch and leaves nothing.
  GlueClose(GlueWriterHandle());
  // Both tests are needed: `failed` covers the inputs, and GlueError also covers the checksums and
  // the writing of the directory at closing.
  if (failed == nullptr && GlueError == 0) return ExitOk;
  if (failed == nullptr) failed_errno = FileErrorCode();

  // Tells an unreadable or oversized input from a failed write by opening the input again. If it
  // opens and its size is allowed, the output is taken to be at fault. An inline entry has no file
  // to try and goes straight to the last message.
  if (failed != nullptr && !failed->Inline) {
    FileHandle probe = FileOpenRead(failed->Path.c_str());
    if (probe == InvalidFile) {
      std::string reason = std::string("cannot read (") + FileErrorText() + ")";
      return Fail(failed->Path.c_str(), reason.c_str());
    }
    int64_t size = FileSize(probe);
    FileClose(probe);
    // INT32_MAX is 2147483647: a file of that many bytes still fits, and one more byte makes it
    // too large.
    if (size > INT32_MAX) return Fail(failed->Path.c_str(), "too large (an entry holds less than 2 GiB)");
  }
  // An errno of 0 would print as "Success", so EIO is used in its place.
  std::string reason = std::string("cannot write (") + std::strerror(failed_errno ? failed_errno : EIO) + ")";
  return Fail(out, reason.c_str());
}

int Verify(const std::vector<const char*>& args) {
  if (args.size() != 1 || args[0][0] == '-') return UsageError("verify: FILE");
  const char* path = args[0];
  if (!OpenArchive(path)) return ExitFailed;
  int count = GlueEntryCount();
  char reason[GlueReasonSize];
  bool sound = GlueVerifyArchive(reason) != 0;
  bool checksums = GlueArchiveHasChecksums() != 0;
  int64_t certificates = GlueCertificateTableOffset();
  GlueClose(GlueReaderHandle());
  if (!sound) return Fail(path, reason);
  std::printf("%s: %d %s, all sound\n", path, count, count == 1 ? "entry" : "entries");
  if (certificates >= 0) {
    std::printf("%s: signed: its pieces were checked as they were before the signing; the signature's own check "
                "is the signing tool's (osslsigncode verify)\n", path);
  }
  if (!checksums) {
    std::printf("%s: no CHECKSUMS entry: its plain pieces were checked for place and size only\n", path);
  }
  return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail, which is reported, rather than
  // ending the program.
  signal(SIGXFSZ, SIG_IGN);
  // Leaves without FinishOutput, as nothing has been written to standard output yet.
  if (argc < 2) {
    UsageError("a COMMAND is missing");
    return ExitUsage;
  }
  std::string command = argv[1];
  // Holds the pointers from argv, which last for the whole run. With a command and nothing after
  // it, the vector is empty and each command reports what it misses.
  std::vector<const char*> args(argv + 2, argv + argc);
  int status;
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Usage, stdout);
    status = ExitOk;
  } else if (command == "--version") {
    std::printf("lumivert-glue %s\n", LUMIVERT_VERSION);
    status = ExitOk;
  } else if (command == "list") {
    status = List(args);
  } else if (command == "extract") {
    status = Extract(args);
  } else if (command == "create") {
    status = Create(args);
  } else if (command == "verify") {
    status = Verify(args);
  } else if (command == "records") {
    status = PrintRecords(args);
  } else {
    // The string must outlive the call, since UsageError receives only a pointer to its
    // characters.
    std::string what = "unknown command '" + command + "'";
    status = UsageError(what.c_str());
  }
  // The commands meet here, so that a list cut off by a full disk ends with 1 even though the
  // command itself returned 0.
  return FinishOutput(status);
}
