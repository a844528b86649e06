// The lumivert program: the wizard, or with -a, -q or -r an automatic build.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/start/app.h"
#include "os/file.h"
#include "os/process.h"
#include "ui/select.h"

#ifndef LUMIVERT_VERSION
#define LUMIVERT_VERSION "unknown"
#endif

namespace {

const char* const Usage =
    "Usage: lumivert [OPTIONS]\n"
    "Turns a Macromedia Director projector into a self-installing screensaver.\n"
    "Without options the wizard opens (it needs a display). A run starts from the\n"
    "settings the last run stored and, when it ends, stores them again with what\n"
    "the options and the wizard changed: a projector given with -p or -q stays the\n"
    "stored projector, -p alone empties the stored projector path, and an\n"
    "automatic build keeps the installer path it wrote. A refused command line\n"
    "stores nothing.\n"
    "\n"
    "  -a          build the installer at once, without the wizard\n"
    "  -pPATH      the projector to convert\n"
    "  -qPATH      build at once from this projector; a .swf path names the\n"
    "              installer after it (.run, for Windows .exe)\n"
    "  -r          build at once, naming a .swf projector's installer after it\n"
    "  -ePATH      an extra file for the installer to carry (this run only)\n"
    "  -d          accepted, no effect\n"
    "  --windows   make an installer for Windows (kept for later runs)\n"
    "  --linux     make an installer for Linux (kept for later runs)\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "A value may follow its letter directly or after blanks; it ends at a blank\n"
    "followed by '-'. An automatic build needs a projector path of more than 4\n"
    "characters and writes install.run (for Windows install.exe) when no\n"
    "installer path is stored.\n"
    "Exit status: 0 success, 1 a failed build, 2 a refused command line.\n";

int Print(const char* text) {
  std::fputs(text, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
#ifdef _WIN32
    // A Windows program started without a console has no standard output:
    // the text is shown in a window.
    ui::MessageBox(0, text, "Lumivert", ui::MB_OK);
    return 0;
#else
    std::perror("lumivert: standard output");
    return 1;
#endif
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Windows keeps a program's command line as one text, which the options
  // are read from as it stands (quotes and all).
  std::string program;
  std::string command_line;
  bool whole = ProcessCommandLine(&program, &command_line);
  SetProgramArgv0(whole ? program.c_str() : argc > 0 ? argv[0] : nullptr);
#ifdef SIGXFSZ
  // A file-size limit makes a write fail, which is reported, rather than
  // ending the program.
  signal(SIGXFSZ, SIG_IGN);
#endif
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Print(Usage);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Print("lumivert " LUMIVERT_VERSION "\n");
  if (!whole) {
    // The shell has removed the quotes; the options are read from the
    // arguments joined by single blanks.
    for (int i = 1; i < argc; ++i) {
      if (i > 1) command_line += ' ';
      command_line += argv[i];
    }
  }
  ui::StartUserInterface();
  return RunLumivert(command_line.c_str());
}
