// The installer program at the front of every installer Lumivert writes.
//
// It finds its settings record at its marker's place, opens its own file as
// an archive, checks every piece, asks the record's question, and installs
// the screensaver into a folder of its own: the screensaver program under its
// .scr name, the run-time library, the projector, the pictures, the readme and
// the extra file. Then it says the record's "installed" message and does the
// action after installing. Exit status: 0 installed, 1 failure (nothing is
// left behind), 2 declined or an installer whose settings were never written.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "glue/glue.h"
#include "glue/inject.h"
#include "glue/verify.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/new_file.h"
#include "platform/process.h"
#include "records/records.h"
#include "stubs/installer/installer.h"

#ifndef LUMIVERT_VERSION
#define LUMIVERT_VERSION "unknown"
#endif

namespace {

constexpr int ExitInstalled = 0;
constexpr int ExitFailed = 1;
constexpr int ExitDeclined = 2;

uint8_t Record[InstallerRecordSize];
std::string ErrorMessage;  // the record's error message (slot 2), may be empty

std::string Field(int offset, int width) { return RecordText(Record + offset, width); }

struct Options {
  bool Yes = false;
  bool List = false;
  bool Check = false;
  std::string Target;
};

const char* const Usage =
    "Usage: %s [--yes] [--target DIR] [--list] [--check]\n"
    "Installs the screensaver this installer carries.\n"
    "\n"
    "  --yes         answer the installer's question with yes\n"
    "  --target DIR  install into DIR (default: $XDG_DATA_HOME/lumivert/screensavers/NAME)\n"
    "  --list        show what would be installed, and where\n"
    "  --check       check every piece without installing\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 installed (or checked), 1 failure, 2 declined or incomplete.\n";

// Standard output reached its file (a full device shows here); else the
// reason on standard error.
bool OutputWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "installer: cannot write the output (%s)\n", std::strerror(errno ? errno : EIO));
  return false;
}

int Fail(const std::string& reason) {
  if (!ErrorMessage.empty()) std::fprintf(stderr, "%s\n", ErrorMessage.c_str());
  std::fprintf(stderr, "installer: %s\n", reason.c_str());
  return ExitFailed;
}

// A piece of the screensaver and the file it becomes.
struct Piece {
  std::string Entry;
  std::string File;
  bool Program = false;
};

// A piece on its way into the folder: its new file under a temporary name,
// and the file it replaces, kept under a second name until every piece is in
// place.
struct Placing {
  NewFile New;
  std::string Final;
  char Aside[FilePathSize] = {};
  int AsideMoved = 0;  // the old file was moved aside, not linked
  bool Placed = false;
};

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The names the screensaver's own record gives the files it opens beside
// itself: they must be the pieces installed, or it would reach outside its
// folder. "" when they are; else the reason.
std::string SaverRecordProblem(const std::string& saver_entry, const std::string& projector, const std::string& library) {
  const GlueEntry* e = GlueFind(saver_entry.c_str(), FindData);
  uint8_t tagged[RecordHeaderSize + SaverRecordSize];
  if (e == nullptr || !GlueReadEntryData(saver_entry.c_str(), EntryMarkerPosition(*e), tagged, sizeof tagged) ||
      LoadI32(tagged + 4) != SaverRecordSize || !UnpackRecord(tagged)) {
    return "the screensaver's settings are damaged";
  }
  std::string run = RecordText(tagged + RecordHeaderSize + SaverExeName, SaverExeNameWidth);
  std::string loads = RecordText(tagged + RecordHeaderSize + SaverLibrary, SaverLibraryWidth);
  if (run != projector) {
    return "the screensaver's projector \"" + run + "\" is not the projector it installs, \"" + projector + "\"";
  }
  if (loads != library) {
    return "the screensaver's library \"" + loads + "\" is not the library it installs, \"" + library + "\"";
  }
  return std::string();
}

bool Present(const char* entry) { return GlueFind(entry, FindData) != nullptr; }

std::string DefaultTarget(const std::string& name) {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] ? home : ".") + "/.local/share";
  }
  return base + "/lumivert/screensavers/" + name;
}

bool MakeFolders(const std::string& folder, std::vector<std::string>* made) {
  std::string at;
  size_t i = 0;
  while (i <= folder.size()) {
    size_t slash = folder.find('/', i);
    if (slash == std::string::npos) slash = folder.size();
    at = folder.substr(0, slash);
    if (!at.empty() && !FileIsFolder(at.c_str())) {
      if (mkdir(at.c_str(), 0755) != 0) return false;
      made->push_back(at);
    }
    i = slash + 1;
  }
  return FileIsFolder(folder.c_str());
}

bool Ask(const std::string& question, bool yes) {
  std::string answer_yes = Field(InstallerYes, InstallerYesWidth);
  std::string answer_no = Field(InstallerNo, InstallerNoWidth);
  if (answer_yes.empty()) answer_yes = "Yes";
  if (answer_no.empty()) answer_no = "No";
  std::printf("%s [%s/%s] ", question.c_str(), answer_yes.c_str(), answer_no.c_str());
  if (yes) {
    std::printf("%s\n", answer_yes.c_str());
    return true;
  }
  std::fflush(stdout);
  char line[256];
  if (std::fgets(line, sizeof line, stdin) == nullptr) {
    std::printf("\n");
    return false;
  }
  std::string a = line;
  while (!a.empty() && (a.back() == '\n' || a.back() == '\r' || a.back() == ' ')) a.pop_back();
  if (a.empty()) return false;
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  return lower(a) == lower(answer_yes) || (a.size() == 1 && lower(a)[0] == lower(answer_yes)[0]);
}

bool InDesktopSession() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && x[0] != '\0') || (w != nullptr && w[0] != '\0');
}

void ActionAfterInstall(int action, const std::string& folder, const std::string& saver, const std::string& readme,
                        const std::string& name) {
  const char* what = action == ActionStartSaver       ? "start the screensaver"
                     : action == ActionDisplaySettings ? "open the screensaver settings"
                     : action == ActionReadme          ? "show the readme"
                                                       : nullptr;
  if (what == nullptr) return;
  if (!InDesktopSession()) {
    std::printf("Not in a desktop session, so this was skipped: %s.\n", what);
    return;
  }
  if (action == ActionStartSaver) {
    if (StartArguments({folder + "/" + saver, "-s"}) < 32) std::printf("The screensaver could not be started.\n");
  } else if (action == ActionDisplaySettings) {
    // The desktop's own screensaver settings, where one is known.
    const std::vector<std::vector<std::string>> candidates = {
        {"xscreensaver-settings"}, {"xscreensaver-demo"}, {"cinnamon-settings", "screensaver"},
        {"mate-screensaver-preferences"}, {"xfce4-screensaver-preferences"}, {"gnome-control-center"}};
    for (const auto& c : candidates) {
      if (ProgramOnPath(c[0].c_str()) && StartArguments(c) >= 32) return;
    }
    std::printf("Open your desktop's screensaver settings and choose \"%s\".\n", name.c_str());
  } else {
    std::string path = folder + "/" + readme;
    if (!ProgramOnPath("xdg-open") || StartArguments({"xdg-open", path}) < 32) {
      std::printf("Read me: %s\n", path.c_str());
    }
  }
}

}  // namespace

int RunInstaller(int argc, char** argv, const unsigned char* area, size_t area_size) {
  ErrorMessage.clear();
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--yes") {
      options.Yes = true;
    } else if (a == "--list") {
      options.List = true;
    } else if (a == "--check") {
      options.Check = true;
    } else if (a == "--target" && i + 1 < argc) {
      options.Target = argv[++i];
    } else if (a.rfind("--target=", 0) == 0) {
      options.Target = a.substr(9);
    } else if (a == "--help") {
      std::printf(Usage, argv[0]);
      return OutputWritten() ? ExitInstalled : ExitFailed;
    } else if (a == "--version") {
      std::printf("Lumivert installer %s\n", LUMIVERT_VERSION);
      return OutputWritten() ? ExitInstalled : ExitFailed;
    } else {
      std::fprintf(stderr, "installer: unknown option %s\n", argv[i]);
      std::fprintf(stderr, Usage, argv[0]);
      return ExitFailed;
    }
  }

  // The settings record.
  uint8_t tagged[RecordHeaderSize + InstallerRecordSize] = {};
  std::memcpy(tagged, area, area_size < sizeof tagged ? area_size : sizeof tagged);
  if (LoadU32(tagged) == InjectionMarkerFirst) {
    std::fprintf(stderr, "installer: this installer is incomplete: its settings were never written.\n");
    return ExitDeclined;
  }
  if (LoadI32(tagged + 4) != InstallerRecordSize || !UnpackRecord(tagged)) {
    return Fail("this installer's settings are damaged");
  }
  std::memcpy(Record, tagged + RecordHeaderSize, InstallerRecordSize);
  ErrorMessage = Field(InstallerMessages + 2 * InstallerMessageWidth, InstallerMessageWidth);

  // Its own file, as an archive, every piece checked before anything is written.
  GlueResetErrors(0);
  const char* self = OwnModulePath();
  if (GlueOpen(nullptr) == InvalidFile) return Fail(std::string(self) + ": the installer's pieces cannot be read");
  char reason[GlueReasonSize];
  if (!GlueVerifyArchive(reason)) return Fail(std::string(self) + ": " + reason);

  std::string saver = Field(InstallerSaverName, InstallerSaverNameWidth);
  std::string projector = Field(InstallerProjector, InstallerProjectorWidth);
  std::string name = saver.size() > 4 ? saver.substr(0, saver.size() - 4) : saver;
  std::string library = Field(InstallerLibrary, InstallerLibraryWidth);
  std::vector<Piece> pieces = {
      {Field(InstallerSaverEntry, InstallerSaverEntryWidth), saver, true},
      {Field(InstallerDllEntry, InstallerDllEntryWidth), library, false},
      {"PROJECTOR", projector, true},
  };
  std::string preview = Field(InstallerPreviewEntry, InstallerPreviewEntryWidth);
  std::string setting = Field(InstallerSettingEntry, InstallerSettingEntryWidth);
  std::string extra = Field(InstallerExtraEntry, InstallerExtraEntryWidth);
  if (Present(preview.c_str())) pieces.push_back({preview, preview + ".bmp", false});
  if (Present(setting.c_str())) pieces.push_back({setting, setting + ".bmp", false});
  std::string readme = Field(InstallerReadme, InstallerReadmeWidth);
  if (Present("README")) pieces.push_back({"README", readme, false});
  if (Present(extra.c_str())) pieces.push_back({extra, Field(InstallerExtraName, InstallerExtraNameWidth), false});

  // Whatever the records say, every file stays inside the folder, and no two
  // pieces take one name (nor names that differ only in case, which are one
  // file where names ignore case). The same checks for --check and --list.
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (!Present(p.Entry.c_str())) return Fail(std::string(self) + ": the piece " + p.Entry + " is missing");
    if (!GlueNameIsSafe(p.File.c_str())) {
      return Fail("the file name \"" + p.File + "\" of the piece " + p.Entry + " is not a plain file name");
    }
    for (size_t j = 0; j < i; ++j) {
      if (SameIgnoringCase(pieces[j].File, p.File)) {
        return Fail("two pieces are both named \"" + p.File + "\"");
      }
    }
  }
  if (!GlueNameIsSafe(name.c_str())) return Fail("the screensaver's name \"" + name + "\" is not a plain name");
  std::string saver_problem = SaverRecordProblem(pieces[0].Entry, projector, library);
  if (!saver_problem.empty()) return Fail(std::string(self) + ": " + saver_problem);

  std::string folder = options.Target.empty() ? DefaultTarget(name) : options.Target;
  if (options.List || options.Check) {
    if (options.List) {
      std::printf("Screensaver \"%s\", into %s:\n", name.c_str(), folder.c_str());
      for (const Piece& p : pieces) {
        const GlueEntry* e = GlueFind(p.Entry.c_str(), FindData);
        std::printf("  %-10s %10d bytes  %s\n", p.Entry.c_str(), EntryDataSize(*e), p.File.c_str());
      }
    }
    if (options.Check && GlueArchiveHasChecksums()) std::printf("%s: every piece is sound.\n", self);
    if (options.Check && !GlueArchiveHasChecksums()) {
      std::printf("%s: every piece is sound (it carries no checksums: its plain pieces were checked for place and "
                  "size only).\n", self);
    }
    return OutputWritten() ? ExitInstalled : ExitFailed;
  }

  std::string question = Field(InstallerMessages, InstallerMessageWidth);
  if (!question.empty() && !Ask(question, options.Yes)) {
    std::printf("Nothing was installed.\n");
    return ExitDeclined;
  }
  if (Record[InstallerCompressed] != 0) {
    std::string unpacking = Field(InstallerMessages + 4 * InstallerMessageWidth, InstallerMessageWidth);
    if (!unpacking.empty()) std::printf("%s\n", unpacking.c_str());
    std::fflush(stdout);
  }

  std::vector<std::string> made;
  if (!MakeFolders(folder, &made)) return Fail(folder + ": the folder cannot be made (" + std::strerror(errno) + ")");
  int64_t need = 65536;
  for (const Piece& p : pieces) need += EntryDataSize(*GlueFind(p.Entry.c_str(), FindData));
  int64_t room = FileFreeSpace(folder.c_str());
  auto remove_made = [&] {
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
  };
  if (room >= 0 && room < need) {
    remove_made();
    return Fail(folder + ": not enough room (" + std::to_string(need / 1024) + " KiB needed, " +
                std::to_string(room / 1024) + " KiB free)");
  }

  // A transaction: every piece is written under a temporary name first; then
  // each takes its name, the file it replaces kept under a second name; only
  // when all are in place do the old files go. Any failure puts every old
  // file back under its name (the same file: bytes, mode and all) and leaves
  // nothing else in the folder.
  std::vector<Placing> placing(pieces.size());
  auto undo = [&] {
    for (size_t i = placing.size(); i-- > 0;) {
      Placing& q = placing[i];
      DiscardNewFile(&q.New);
      if (q.Placed && q.Aside[0] != '\0') {
        FileRename(q.Aside, q.Final.c_str());
      } else if (q.Placed) {
        FileDelete(q.Final.c_str());
      } else if (q.Aside[0] != '\0' && q.AsideMoved) {
        FileRename(q.Aside, q.Final.c_str());
      } else if (q.Aside[0] != '\0') {
        FileDelete(q.Aside);
      }
    }
    remove_made();
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    Placing& q = placing[i];
    q.Final = folder + "/" + p.File;
    std::string prefix = "." + p.File + ".";
    bool ok = CreateNewFile(&q.New, q.Final.c_str(), p.Program ? FileModeProgram : FileModeData, prefix.c_str(),
                            ".lumivert-part");
    if (ok) {
      GlueSetExtractHandle(q.New.Handle);
      ok = GlueExtract(p.Entry.c_str(), nullptr) && FinishNewFile(&q.New, FlushWhenReplacing);
      GlueSetExtractTarget(nullptr);
    }
    if (!ok) {
      int error = FileErrorCode();
      undo();
      if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
        return Fail(folder + ": " + std::strerror(error) + " while writing " + p.File);
      }
      return Fail(std::string(self) + ": the piece " + p.Entry + " cannot be read (" + std::strerror(error) + ")");
    }
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    Placing& q = placing[i];
    struct stat st;
    bool ok = true;
    if (lstat(q.Final.c_str(), &st) == 0) {
      std::string prefix = "." + pieces[i].File + ".";
      if (S_ISDIR(st.st_mode)) {
        FileSetError(EISDIR);
        ok = false;
      } else {
        ok = SetFileAside(q.Final.c_str(), prefix.c_str(), ".lumivert-old", q.Aside, sizeof q.Aside, &q.AsideMoved);
      }
    }
    if (ok) ok = RenameNewFile(&q.New);
    if (!ok) {
      std::string why = FileErrorText();
      undo();
      return Fail(q.Final + ": " + why);
    }
    q.Placed = true;
  }
  for (Placing& q : placing) {
    if (q.Aside[0] != '\0') FileDelete(q.Aside);
  }
  bool readme_installed = Present("README");
  GlueClose(GlueReaderHandle());

  std::string installed = Field(InstallerMessages + InstallerMessageWidth, InstallerMessageWidth);
  std::printf("%s\n", installed.empty() ? "Installed." : installed.c_str());
  std::printf("The screensaver \"%s\" is in %s\n", name.c_str(), folder.c_str());
  int action = static_cast<int>(LoadU32(Record + InstallerAction) & 0xFF);
  // The readme that is shown is the one just installed, never another path.
  if (action == ActionReadme && !readme_installed) action = 0;
  ActionAfterInstall(action, folder, saver, readme, name);
  return OutputWritten() ? ExitInstalled : ExitFailed;
}
