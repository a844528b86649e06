// lumivert-pack: appends the program's own archive to the linked lumivert
// program: INSTALLER (the installer program, XOR-scrambled), SCRSAVER (the
// screensaver program), DLL (its run-time library), SETTING (the default
// settings picture) and the inline ICON; with three more files, the Windows
// program set as WIN-INSTALLER (XOR-scrambled like INSTALLER), WIN-SCRSAVER
// and WIN-DLL; with --idle-starter, the Linux idle starter as STARTER.
//
//   lumivert-pack [--idle-starter STARTER] OUT PROGRAM INSTALLER SCREENSAVER LIBRARY SETTING ICON-TEXT
//                 [WIN-INSTALLER WIN-SCREENSAVER WIN-LIBRARY]
//
// A program that is to carry a settings record must hold exactly one marker,
// lying whole in one 16384-byte copy block and in one 10240-byte stream block
// with at least one byte after it: the build finds it in either.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/glue/verify.h"
#include "core/lzhuf/stream.h"
#include "os/bytes.h"
#include "os/file.h"
#include "core/records/program_sets.h"
#include "os/new_file.h"

namespace {

constexpr uint8_t InstallerXor = 0x6B;

int Fail(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "lumivert-pack: %s: %s\n", file.c_str(), reason.c_str());
  return 1;
}

bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
  FileHandle f = FileOpenRead(path);
  if (f == InvalidFile) return false;
  int64_t size = FileSize(f);
  bytes->resize(static_cast<size_t>(size > 0 ? size : 0));
  bool ok = size >= 0 && FileRead(f, bytes->data(), bytes->size()) == size;
  FileClose(f);
  return ok;
}

// Sets the PE checksum of a Windows program to 0, "not computed": the one
// the linker wrote no longer holds once a build writes a record into the
// program, and a signature sets its own. With 0 there, a reader sees a signed
// installer's program as it was before the signing (core/glue/reader.cpp).
bool ClearPeChecksum(std::vector<uint8_t>* bytes) {
  if (bytes->size() < 0x40 || (*bytes)[0] != 'M' || (*bytes)[1] != 'Z') return false;
  uint64_t pe = LoadU32(bytes->data() + 0x3C);
  if (pe + 24 + 68 > bytes->size() || LoadU32(bytes->data() + pe) != 0x00004550) return false;
  std::memset(bytes->data() + pe + 24 + 64, 0, 4);
  return true;
}

// The Windows installer program as it goes into the archive: a copy of the
// file with its PE checksum cleared, in a temporary beside `out` that the
// caller removes.
bool PreparedWindowsInstaller(const char* path, const char* out, NewFile* copy, std::string* reason) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, &bytes)) {
    *reason = "cannot be read";
    return false;
  }
  if (!ClearPeChecksum(&bytes)) {
    *reason = "is not a Windows program";
    return false;
  }
  bool ok = CreateNewFile(copy, out, FileModeData) &&
            FileWrite(copy->Handle, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size()) &&
            FinishNewFile(copy, FlushWhenReplacing);
  if (!ok) {
    *reason = std::string("cannot be copied beside the output (") + FileErrorText() + ")";
    DiscardNewFile(copy);
  }
  return ok;
}

bool FitsBlock(int64_t position, int block) {
  // The 8 marker bytes and one more in the same block.
  return position % block + InjectionMarkerSize < block;
}

// The marker's position, or -1 with the reason.
int64_t FindMarker(const std::vector<uint8_t>& program, std::string* reason) {
  int64_t found = -1;
  for (size_t p = 0; p + InjectionMarkerSize <= program.size(); ++p) {
    if (LoadU32(program.data() + p) != InjectionMarkerFirst || LoadU32(program.data() + p + 4) != InjectionMarkerSecond) {
      continue;
    }
    if (found >= 0) {
      *reason = "holds two settings markers";
      return -1;
    }
    found = static_cast<int64_t>(p);
  }
  if (found < 0) {
    *reason = "holds no settings marker";
    return -1;
  }
  if (!FitsBlock(found, GlueCopyBlockSize) || !FitsBlock(found, StreamBlockSize)) {
    *reason = "its settings marker at " + std::to_string(found) + " crosses a block boundary";
    return -1;
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const char* starter = nullptr;
  if (argc >= 3 && std::strcmp(argv[1], "--idle-starter") == 0) {
    starter = argv[2];
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc != 8 && argc != 11) {
    std::fprintf(stderr,
                 "Usage: lumivert-pack [--idle-starter STARTER] OUT PROGRAM INSTALLER SCREENSAVER LIBRARY SETTING\n"
                 "                     ICON-TEXT [WIN-INSTALLER WIN-SCREENSAVER WIN-LIBRARY]\n");
    return 2;
  }
  bool windows = argc == 11;
  const char* out = argv[1];
  const char* program = argv[2];
  const char* installer = argv[3];
  const char* saver = argv[4];
  const char* library = argv[5];
  const char* setting = argv[6];
  std::string icon = argv[7];
  if (icon.size() > static_cast<size_t>(GlueInlineMax)) return Fail("ICON", "the icon text holds at most 16 bytes");

  int64_t markers[4];
  const char* carriers[4] = {installer, saver, windows ? argv[8] : nullptr, windows ? argv[9] : nullptr};
  for (int i = 0; i < (windows ? 4 : 2); ++i) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(carriers[i], &bytes)) return Fail(carriers[i], "cannot be read");
    std::string reason;
    markers[i] = FindMarker(bytes, &reason);
    if (markers[i] < 0) return Fail(carriers[i], reason);
  }

  std::vector<uint8_t> image;
  if (!ReadWhole(program, &image)) return Fail(program, "cannot be read");
  NewFile packed;
  if (!CreateNewFile(&packed, out, FileModeProgram)) return Fail(out, std::string("cannot be created (") + FileErrorText() + ")");
  if (FileWrite(packed.Handle, image.data(), image.size()) != static_cast<int64_t>(image.size())) {
    DiscardNewFile(&packed);
    return Fail(packed.Path, "cannot be written");
  }

  GlueResetErrors(1);
  GlueCreateOn(packed.Handle, packed.Path);
  GlueAddFile(installer, "INSTALLER", InstallerXor);
  GlueSetMarkerPosition("INSTALLER", static_cast<int32_t>(markers[0]));
  GlueAddFile(saver, "SCRSAVER", 0);
  GlueSetMarkerPosition("SCRSAVER", static_cast<int32_t>(markers[1]));
  GlueAddFile(library, "DLL", 0);
  GlueAddFile(setting, "SETTING", 0);
  GlueAddInline("ICON", reinterpret_cast<const uint8_t*>(icon.data()), static_cast<int>(icon.size()));
  if (starter != nullptr) GlueAddFile(starter, IdleStarterEntry, 0);
  if (windows) {
    const char* installer_entry = OwnProgramEntry(TargetWindows, "INSTALLER");
    const char* saver_entry = OwnProgramEntry(TargetWindows, "SCRSAVER");
    NewFile prepared;
    std::string reason;
    if (!PreparedWindowsInstaller(argv[8], out, &prepared, &reason)) {
      DiscardNewFile(&packed);
      return Fail(argv[8], reason);
    }
    GlueAddFile(prepared.Path, installer_entry, InstallerXor);
    FileDelete(prepared.Path);
    GlueSetMarkerPosition(installer_entry, static_cast<int32_t>(markers[2]));
    GlueAddFile(argv[9], saver_entry, 0);
    GlueSetMarkerPosition(saver_entry, static_cast<int32_t>(markers[3]));
    GlueAddFile(argv[10], OwnProgramEntry(TargetWindows, "DLL"), 0);
  }
  GlueAddChecksums();
  GlueClose(GlueWriterHandle());
  if (GlueError || !FinishNewFile(&packed, FlushWhenReplacing)) {
    DiscardNewFile(&packed);
    return Fail(out, "the archive could not be written");
  }

  // What was written must read back.
  GlueResetErrors(0);
  char reason[GlueReasonSize] = "it does not read back as an archive";
  bool sound = GlueOpen(packed.Path) != InvalidFile && GlueVerifyArchive(reason);
  GlueClose(GlueReaderHandle());
  if (!sound || !RenameNewFile(&packed)) {
    DiscardNewFile(&packed);
    return Fail(out, sound ? "cannot take its name" : reason);
  }
  return 0;
}
