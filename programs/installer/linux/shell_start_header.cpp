// Writes the bytes that let sh start an installer file into the installer
// program's ELF header padding (offset 9 to 15): see shell_start.cpp.
// Refuses a program in which the here-document's end line "Z" would come
// before the note that holds it. Run by the build after the installer
// program is linked: lumivert-shell-start FILE.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lumivert-shell-start FILE\n");
    return 2;
  }
  const std::string header = "\n:<<\\Z\n";
  std::fstream f(argv[1], std::ios::in | std::ios::out | std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (!f || data.size() < 64 || data.compare(0, 4, "\x7f" "ELF") != 0) {
    std::fprintf(stderr, "%s: not an ELF program\n", argv[1]);
    return 1;
  }
  std::string padding = data.substr(9, 7);
  if (padding != std::string(7, '\0') && padding != header) {
    std::fprintf(stderr, "%s: the ELF header's padding is in use\n", argv[1]);
    return 1;
  }
  size_t end = data.find("\nZ\n", 16);
  size_t note = data.find(std::string("Lumivert\0", 9), 16);
  if (note == std::string::npos || end == std::string::npos || end < note) {
    std::fprintf(stderr, "%s: the line that ends sh's here-document is not where the start note is\n", argv[1]);
    return 1;
  }
  f.clear();
  f.seekp(9);
  f.write(header.data(), static_cast<std::streamsize>(header.size()));
  f.flush();
  return f ? 0 : 1;
}
