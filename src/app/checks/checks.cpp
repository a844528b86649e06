#include "app/checks/checks.h"

#include <cstring>

#include "app/checks/report.h"
#include "app/shell/ids.h"
#include "core/glue/glue.h"
#include "os/bytes.h"

int LastBmpResult;
const char* BmpCheckMessage = "";
const char* ProjectorRefusal = "";

namespace {

const char* MessageFor(int result) {
  switch (result) {
    case BmpTooBig: return "BMP too big.";
    case BmpNot256Colors: return "Not 256 colors.";
    case BmpCompressed: return "BMP is compressed.";
    case BmpNotBmp: return "Not a BMP file.";
    case BmpCannotOpen:
    case BmpEmptyPath: return "Can't open file.";
    default: return "";
  }
}

}  // namespace

bool FileExists(const char* path) {
  FileHandle f = FileOpenRead(path);
  if (f == InvalidFile) return false;
  FileClose(f);
  return true;
}

bool IsFlashMovie(const uint8_t first[4]) { return first[0] == 0x46 && first[1] == 0x57 && first[2] == 0x53; }

bool HasFlashTrailer(const uint8_t tail[4]) { return LoadU32(tail) == 0xFA123456u; }

int CheckBmpFile(const char* path) {
  BmpCheckMessage = "";
  int result;
  FileHandle f = InvalidFile;
  if (path == nullptr || path[0] == '\0') {
    result = BmpEmptyPath;
  } else if ((f = FileOpenRead(path)) == InvalidFile) {
    result = BmpCannotOpen;
  } else {
    uint8_t header[54] = {};  // missing bytes count as zero
    FileRead(f, header, sizeof header);
    FileClose(f);
    if (LoadU16(header) != 0x4D42) {
      result = BmpNotBmp;
    } else if (LoadU32(header + 14) == 12) {
      result = BmpCoreHeader;
    } else if (LoadU16(header + 28) != 8) {
      result = BmpNot256Colors;
    } else if (LoadU32(header + 30) != 0) {
      result = BmpCompressed;
    } else if (LoadI32(header + 18) > PreviewMaxWidth || LoadI32(header + 22) > PreviewMaxHeight) {
      result = BmpTooBig;  // a negative height (a top-down bitmap) passes
    } else {
      result = BmpAccepted;
    }
  }
  LastBmpResult = result;
  BmpCheckMessage = MessageFor(result);
  return result;
}

void ReportBmpError(ui::HWND owner) {
  if (LastBmpResult == BmpTooBig) {
    ShowMessageDialog(owner, MessageBmpTooLarge);
  } else if (LastBmpResult == BmpNot256Colors) {
    ShowMessageDialog(owner, MessageNot256Colors);
  } else {
    SetMessageCaption(BmpCheckMessage);
    ShowMessageDialog(owner, MessageNotBmp);
  }
  ui::SetForegroundWindow(owner);
}

int CheckProjector(ui::HWND owner, FileHandle file, const char* path) {
  if (path != nullptr) file = FileOpenRead(path);
  if (file == InvalidFile) {
    ReportError(owner, "Error opening projector");
    return 0;
  }
  int64_t size = FileSize(file);
  uint8_t buffer[8];
  // Preset so that a short read cannot match.
  StoreU32(buffer, 0x7FFFFFFF);
  FileRead(file, buffer, sizeof buffer);
  bool flash_movie = IsFlashMovie(buffer);
  bool flash_trailer = false;
  if (size >= 8 && FileSeek(file, size - 8, SeekStart) >= 0) {
    StoreU32(buffer, 0x7FFFFFFF);
    FileRead(file, buffer, sizeof buffer);
    flash_trailer = HasFlashTrailer(buffer);
  }
  if (path != nullptr) FileClose(file);
  bool accepted = !flash_movie && !flash_trailer;
  ProjectorRefusal = flash_movie ? "a Flash movie" : flash_trailer ? "a Flash projector" : "";
  if (accepted && path != nullptr) {
    // An installer made by this program is an archive: not a projector.
    FileHandle archive = GlueOpen(path);
    if (archive != InvalidFile) {
      accepted = false;
      ProjectorRefusal = "an installer made by Lumivert";
      GlueClose(archive);
    }
  }
  if (!accepted) ShowMessageDialog(owner, MessageNotProjector);
  return accepted ? 1 : 0;
}

void ResetCheckState() {
  LastBmpResult = 0;
  BmpCheckMessage = "";
  ProjectorRefusal = "";
  MessageShown = 0;
  BeforeMessageDialog = nullptr;
}
