#include "programs/common/probe.h"

#include <cstring>

namespace {

// Where the pieces lie. The file is its headers (0x200 bytes) and one
// section of 0x200 bytes that is mapped at the relative address 0x1000.
constexpr uint32_t PeHeaderAt = 0x40;
constexpr uint32_t FileAlignment = 0x200;
constexpr uint32_t SectionAlignment = 0x1000;
constexpr uint32_t SectionRva = 0x1000;
constexpr uint32_t CodeRva = SectionRva;                 // the code
constexpr uint32_t ImportDirectoryRva = SectionRva + 0x40;  // two descriptors, the second empty
constexpr uint32_t LookupTableRva = SectionRva + 0x70;   // ExitProcess's hint/name, then 0
constexpr uint32_t AddressTableRva = SectionRva + 0x90;  // the same, overwritten by the loader
constexpr uint32_t HintNameRva = SectionRva + 0xB0;
constexpr uint32_t DllNameRva = SectionRva + 0xD0;
constexpr uint32_t SectionSize = 0x200;
constexpr uint32_t ImageSize = SectionRva + SectionAlignment;

void Put16(std::string* b, uint32_t at, uint32_t v) {
  (*b)[at] = static_cast<char>(v & 0xFF);
  (*b)[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string* b, uint32_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Put64(std::string* b, uint32_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
void PutBytes(std::string* b, uint32_t at, const void* bytes, size_t size) { std::memcpy(&(*b)[at], bytes, size); }

// The file offset of a relative address inside the section.
uint32_t InFile(uint32_t rva) { return rva - SectionRva + FileAlignment; }

}  // namespace

std::string WindowsProbeProgram(WindowsMachine machine) {
  if (machine != WindowsMachine::I386 && machine != WindowsMachine::Amd64) return "";
  const bool wide = machine == WindowsMachine::Amd64;
  const uint64_t image_base = wide ? 0x140000000ull : 0x400000ull;
  const uint32_t optional_size = wide ? 0xF0 : 0xE0;  // PE32+ / PE32, with 16 data directories
  std::string b(FileAlignment + SectionSize, '\0');

  // The MS-DOS header: its signature and where the PE header is.
  b[0] = 'M', b[1] = 'Z';
  Put32(&b, 0x3C, PeHeaderAt);

  // The PE signature and the file header.
  uint32_t at = PeHeaderAt;
  PutBytes(&b, at, "PE\0\0", 4);
  Put16(&b, at + 4, wide ? 0x8664 : 0x014C);  // machine
  Put16(&b, at + 6, 1);                        // one section
  Put16(&b, at + 20, optional_size);
  // Executable, no relocations (it loads at its base); 32-bit machine, or
  // large addresses for the 64-bit one.
  Put16(&b, at + 22, wide ? 0x0023 : 0x0103);

  // The optional header.
  uint32_t o = at + 24;
  Put16(&b, o, wide ? 0x20B : 0x10B);
  Put32(&b, o + 4, SectionSize);  // size of code
  Put32(&b, o + 16, CodeRva);     // entry point
  Put32(&b, o + 20, SectionRva);  // base of code
  uint32_t after_base;
  if (wide) {
    Put64(&b, o + 24, image_base);
    after_base = o + 32;
  } else {
    Put32(&b, o + 24, SectionRva);  // base of data
    Put32(&b, o + 28, static_cast<uint32_t>(image_base));
    after_base = o + 32;
  }
  Put32(&b, after_base, SectionAlignment);
  Put32(&b, after_base + 4, FileAlignment);
  Put16(&b, after_base + 8, wide ? 5 : 4);   // operating system version
  Put16(&b, after_base + 10, wide ? 2 : 0);
  Put16(&b, after_base + 16, wide ? 5 : 4);  // subsystem version
  Put16(&b, after_base + 18, wide ? 2 : 0);
  Put32(&b, after_base + 24, ImageSize);
  Put32(&b, after_base + 28, FileAlignment);  // size of the headers
  Put16(&b, after_base + 36, 2);              // subsystem: GUI, so no console is made for it
  // Stack and heap, reserved and committed; then the loader flags and the
  // number of data directories.
  uint32_t sizes = after_base + 40;
  if (wide) {
    Put64(&b, sizes, 0x100000), Put64(&b, sizes + 8, 0x1000), Put64(&b, sizes + 16, 0x100000),
        Put64(&b, sizes + 24, 0x1000);
    sizes += 32;
  } else {
    Put32(&b, sizes, 0x100000), Put32(&b, sizes + 4, 0x1000), Put32(&b, sizes + 8, 0x100000),
        Put32(&b, sizes + 12, 0x1000);
    sizes += 16;
  }
  Put32(&b, sizes + 4, 16);
  uint32_t directories = sizes + 8;
  Put32(&b, directories + 8, ImportDirectoryRva);  // 1: imports
  Put32(&b, directories + 12, 40);
  Put32(&b, directories + 12 * 8, AddressTableRva);  // 12: the import address table
  Put32(&b, directories + 12 * 8 + 4, wide ? 16 : 8);

  // The one section.
  uint32_t s = o + optional_size;
  PutBytes(&b, s, ".text", 5);
  Put32(&b, s + 8, SectionSize);     // its size in memory
  Put32(&b, s + 12, SectionRva);
  Put32(&b, s + 16, SectionSize);    // its size in the file
  Put32(&b, s + 20, FileAlignment);  // where it lies in the file
  Put32(&b, s + 36, 0xE0000060);     // code, data; executed, read and written (the loader fills the table)

  // The code: ExitProcess(ProbeStatus) through the import address table.
  uint32_t c = InFile(CodeRva);
  if (wide) {
    // sub rsp, 40 (the callee's shadow space, the stack aligned); mov ecx,
    // status; call [rip + table]
    const unsigned char code[] = {0x48, 0x83, 0xEC, 0x28, 0xB9, 0, 0, 0, 0, 0xFF, 0x15, 0, 0, 0, 0};
    PutBytes(&b, c, code, sizeof code);
    Put32(&b, c + 5, ProbeStatus);
    Put32(&b, c + 11, AddressTableRva - (CodeRva + sizeof code));
  } else {
    // push status; call [table]
    const unsigned char code[] = {0x68, 0, 0, 0, 0, 0xFF, 0x15, 0, 0, 0, 0};
    PutBytes(&b, c, code, sizeof code);
    Put32(&b, c + 1, ProbeStatus);
    Put32(&b, c + 7, static_cast<uint32_t>(image_base) + AddressTableRva);
  }

  // The import of KERNEL32.dll: its descriptor, the lookup and address
  // tables (each one entry and an end), the hint/name and the DLL's name.
  uint32_t d = InFile(ImportDirectoryRva);
  Put32(&b, d, LookupTableRva);
  Put32(&b, d + 12, DllNameRva);
  Put32(&b, d + 16, AddressTableRva);
  if (wide) {
    Put64(&b, InFile(LookupTableRva), HintNameRva);
    Put64(&b, InFile(AddressTableRva), HintNameRva);
  } else {
    Put32(&b, InFile(LookupTableRva), HintNameRva);
    Put32(&b, InFile(AddressTableRva), HintNameRva);
  }
  PutBytes(&b, InFile(HintNameRva) + 2, "ExitProcess", 11);
  PutBytes(&b, InFile(DllNameRva), "KERNEL32.dll", 12);
  return b;
}
