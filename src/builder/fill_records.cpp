#include "builder/fill_records.h"

#include <cstring>

#include "checks/checks.h"
#include "checks/paths.h"
#include "checks/report.h"
#include "frame/frame.h"
#include "platform/bytes.h"
#include "settings/builtin_texts.h"
#include "settings/settings.h"

uint8_t InstallerRecord[InstallerRecordSize];
uint8_t SaverRecord[SaverRecordSize];

namespace {

// The name with its last four characters replaced (or dropped, for "").
void WithExtension(const char* name, const char* extension, char* out, size_t capacity) {
  size_t n = std::strlen(name);
  // With "fish.exe" and ".scr", n is 8 and stem is 4, which gives "fish.scr"; a name shorter than
  // four characters leaves the extension alone.
  size_t stem = n >= 4 ? n - 4 : 0;
  size_t e = std::strlen(extension);
  // The stem is cut rather than the extension. The capacity must be at least e + 1, or this
  // subtraction would wrap.
  if (stem + e + 1 > capacity) stem = capacity - e - 1;
  std::memcpy(out, name, stem);
  std::memcpy(out + stem, extension, e);
  out[stem + e] = '\0';
}

}  // namespace

int InstallerActionFor(int post_install) {
  switch (post_install) {
    case 1: return ActionDisplaySettings;
    case 2: return ActionStartSaver;
    case 3: return ActionReadme;
    default: return ActionNothing;
  }
}

int FillInstallerRecord() {
  FileNamePart(Settings.ProjectorFile);
  char name[2560];
  std::strcpy(name, PathFileName);
  if (std::strlen(name) >= InstallerSaverNameWidth) {
    TellAboutFile(Settings.ProjectorFile, "its name holds 64 characters or more, and an installer names it in 63 "
                                          "at most: give the projector a shorter name");
    ReportError(CurrentPageWindow, "File name too long");
    return 0;
  }
  // ".exe" alone passes: the records then name ".scr" and ".exe".
  if (!EndsWithIgnoringCase(name, ".exe")) {
    TellAboutFile(Settings.ProjectorFile, "its name does not end in .exe, as a projector's does: give the projector "
                                          "Director made (its name ends in .exe)");
    ReportError(CurrentPageWindow, "File name not EXE");
    return 0;
  }
  char with[80];
  WithExtension(name, ".scr", with, sizeof with);
  SetRecordText(InstallerRecord + InstallerSaverName, with, InstallerSaverNameWidth);
  WithExtension(name, ".exe", with, sizeof with);
  SetRecordText(InstallerRecord + InstallerProjector, with, InstallerProjectorWidth);
  CopyFileName(Settings.ExtraFile, reinterpret_cast<char*>(InstallerRecord + InstallerExtraName));
  StoreU32(InstallerRecord + InstallerCompressed, static_cast<uint8_t>(Settings.CompressInstaller));
  for (int slot = 0; slot < MessageSlots; ++slot) {
    char* message = reinterpret_cast<char*>(InstallerRecord + InstallerMessages + InstallerMessageWidth * slot);
    ActiveInstallerMessage(slot, message, InstallerMessageWidth);
  }
  SetRecordText(InstallerRecord + InstallerYes, "Yes", InstallerYesWidth);
  SetRecordText(InstallerRecord + InstallerNo, "No", InstallerNoWidth);
  if (Settings.PostInstall == 3 && !FileExists(Settings.ReadMe)) Settings.PostInstall = 0;
  StoreU32(InstallerRecord + InstallerAction, static_cast<uint32_t>(InstallerActionFor(Settings.PostInstall)));
  std::memset(InstallerRecord + InstallerReadme, 0, InstallerReadmeWidth);
  if (Settings.PostInstall == 3) {
    FileNamePart(Settings.ReadMe);
    size_t n = std::strlen(PathFileName);
    // A long name keeps its end, where its extension is, and a terminator.
    constexpr size_t Kept = InstallerReadmeWidth - 1;
    const char* kept = n < Kept ? PathFileName : PathFileName + n - Kept;
    SetRecordText(InstallerRecord + InstallerReadme, kept, InstallerReadmeWidth);
  }
  return 1;
}

void FillSaverRecord() {
  FileNamePart(Settings.ProjectorFile);
  char with[200];
  WithExtension(PathFileName, ".exe", with, sizeof with);
  SetRecordText(SaverRecord + SaverExeName, with, SaverExeNameWidth);
  WithExtension(PathFileName, "", with, sizeof with);
  SetRecordText(SaverRecord + SaverName, with, SaverNameWidth);
  SetRecordText(SaverRecord + SaverMessage1, Settings.SaverMsg1, SaverMessage1Width);
  SetRecordText(SaverRecord + SaverMessage2, Settings.SaverMsg2, SaverMessage2Width);
  SetRecordText(SaverRecord + SaverMessage3, Settings.SaverMsg3, SaverMessage3Width);
  SetRecordText(SaverRecord + SaverTextA, BuiltInSaverTextA(), SaverTextAWidth);
  SetRecordText(SaverRecord + SaverTextB, BuiltInSaverTextB(), SaverTextBWidth);
  SaverRecord[SaverInteractive] = Settings.InteractiveSaver ? 3 : 0;
}

void ResetRecords() {
  InitInstallerRecord(InstallerRecord);
  InitSaverRecord(SaverRecord);
}
