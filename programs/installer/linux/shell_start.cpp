// The installer file started by "sh NAME.run", as installers made by
// makeself are: a downloaded file has no run bit, and sh takes any file.
//
// The file is an ELF program, so a file manager runs it and the system loads
// it as it is. Its header's padding bytes (after the identification bytes,
// which the system does not read when it starts a program) hold a line break,
// ":<<\\Z" and a line break: sh reads the first line as a command it does not
// find (one line of complaint), then a here-document that swallows everything
// up to a line "Z", taken literally. That line opens this note, the first
// section after the program's loader name; the lines after it
// (shell_start.sh) run a copy of the file with the run bit (the system's
// loader, started by hand, would refuse the header), and end sh before it
// reads further. docs/FORMAT.md has the layout; shell_start_header.cpp
// writes the header bytes after linking and checks that no line "Z" comes
// before this note.

// namesz 9 ("Lumivert" and its terminator), descsz, type 1.
asm(".pushsection .note.lumivert-shell,\"a\",@note\n"
    ".balign 4\n"
    ".long 9\n"
    ".long 2f - 1f\n"
    ".long 1\n"
    ".asciz \"Lumivert\"\n"
    ".balign 4\n"
    "1:\n"
    ".incbin \"" LUMIVERT_SHELL_START "\"\n"
    "2:\n"
    ".balign 4\n"
    ".popsection\n");

#include "programs/installer/linux/shell_start.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

const char* InstallerFileFromShell() {
  const char* path = std::getenv("LUMIVERT_INSTALLER_FILE");
  char link[4096];
  ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  if (path == nullptr || path[0] != '/' || n <= 0) return nullptr;
  link[n] = '\0';
  // The copy is this file, byte for byte: the same size, at least.
  struct stat own, named;
  if (stat(link, &own) != 0 || stat(path, &named) != 0 || !S_ISREG(named.st_mode) || own.st_size != named.st_size) {
    return nullptr;
  }
  return path;
}
