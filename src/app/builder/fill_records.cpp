/*
 * Turns the build inputs into two fixed-size records, one for the installer and one for the
 * screensaver, held in global buffers. Both take their file names from the projector's name with
 * its extension swapped. The installer's half can refuse that name and may drop the readme action;
 * the saver's half checks nothing itself, so an unsuitable name has to be turned away before it.
 */
#include "app/builder/fill_records.h"

#include <cstring>

#include "app/checks/checks.h"
#include "app/checks/paths.h"
#include "app/checks/report.h"
#include "app/shell/frame.h"
#include "os/bytes.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"

uint8_t InstallerRecord[InstallerRecordSize];
uint8_t SaverRecord[SaverRecordSize];

namespace {

// The name with its last four characters replaced (or dropped, for "").
void WithExtension(const char* name, const char* extension, char* out, size_t capacity) {
  size_t n = std::strlen(name);
  size_t stem = n >= 4 ? n - 4 : 0;
  size_t e = std::strlen(extension);
  // Leaves room for the extension and the terminator: with capacity 80 and ".exe" the stem is cut
  // to 75 characters. The extension itself must fit.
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

// Returns 0 once the user has been told why the name is refused; both checks come before the first
// write, so the record is then unchanged.
int FillInstallerRecord(BuildInputs* in) {
  const char* projector = in->Projector.c_str();
  FileNamePart(projector);
  char name[2560];
  // PathFileName is shared and is filled again for the readme below, so the projector's name is
  // kept in a copy.
  std::strcpy(name, PathFileName);
  if (std::strlen(name) >= InstallerSaverNameWidth) {
    TellAboutFile(projector, "its name holds 64 characters or more, and an installer names it in 63 "
                             "at most: give the projector a shorter name");
    ReportError(CurrentPageWindow, "File name too long");
    return 0;
  }
  // ".exe" alone passes: the records then name ".scr" and ".exe".
  if (!EndsWithIgnoringCase(name, ".exe")) {
    TellAboutFile(projector, "its name does not end in .exe, as a projector's does: give the projector "
                             "Director made (its name ends in .exe)");
    ReportError(CurrentPageWindow, "File name not EXE");
    return 0;
  }
  char with[80];
  WithExtension(name, ".scr", with, sizeof with);
  SetRecordText(InstallerRecord + InstallerSaverName, with, InstallerSaverNameWidth);
  WithExtension(name, ".exe", with, sizeof with);
  SetRecordText(InstallerRecord + InstallerProjector, with, InstallerProjectorWidth);
  CopyFileName(in->ExtraFile.c_str(), reinterpret_cast<char*>(InstallerRecord + InstallerExtraName));
  StoreU32(InstallerRecord + InstallerCompressed, static_cast<uint8_t>(in->Compress));
  std::memcpy(InstallerRecord + InstallerMessages, in->InstallerMessages, InstallerMessagesWidth);
  SetRecordText(InstallerRecord + InstallerYes, "Yes", InstallerYesWidth);
  SetRecordText(InstallerRecord + InstallerNo, "No", InstallerNoWidth);
  // A missing readme clears the choice in the inputs and the settings alike. This must precede the
  // action's lookup, or the record would ask for a readme it does not name.
  if (in->PostInstall == 3 && !FileExists(in->Readme.c_str())) in->PostInstall = Settings.PostInstall = 0;
  StoreU32(InstallerRecord + InstallerAction, static_cast<uint32_t>(InstallerActionFor(in->PostInstall)));
  std::memset(InstallerRecord + InstallerReadme, 0, InstallerReadmeWidth);
  if (in->PostInstall == 3) {
    FileNamePart(in->Readme.c_str());
    size_t n = std::strlen(PathFileName);
    // A long name keeps its end, where its extension is, and a terminator.
    constexpr size_t Kept = InstallerReadmeWidth - 1;
    // A name three characters longer than Kept loses its first three.
    const char* kept = n < Kept ? PathFileName : PathFileName + n - Kept;
    SetRecordText(InstallerRecord + InstallerReadme, kept, InstallerReadmeWidth);
  }
  return 1;
}

void FillSaverRecord(const BuildInputs& in) {
  FileNamePart(in.Projector.c_str());
  char with[200];
  WithExtension(PathFileName, ".exe", with, sizeof with);
  SetRecordText(SaverRecord + SaverExeName, with, SaverExeNameWidth);
  // "Fish.EXE" gives "Fish.exe" above and "Fish" here, the name the saver uses as its window
  // title.
  WithExtension(PathFileName, "", with, sizeof with);
  SetRecordText(SaverRecord + SaverName, with, SaverNameWidth);
  SetRecordText(SaverRecord + SaverMessage1, in.SaverMessages[0].c_str(), SaverMessage1Width);
  SetRecordText(SaverRecord + SaverMessage2, in.SaverMessages[1].c_str(), SaverMessage2Width);
  SetRecordText(SaverRecord + SaverMessage3, in.SaverMessages[2].c_str(), SaverMessage3Width);
  SetRecordText(SaverRecord + SaverTextA, BuiltInSaverTextA(), SaverTextAWidth);
  SetRecordText(SaverRecord + SaverTextB, BuiltInSaverTextB(), SaverTextBWidth);
  SaverRecord[SaverInteractive] = in.Interactive ? 3 : 0;
}

// The fill functions leave some fields alone, such as the saver's link, so the values set here
// stay there.
void ResetRecords() {
  InitInstallerRecord(InstallerRecord);
  InitSaverRecord(SaverRecord);
}
