/*
 * Lists the files an installer record asks for, then tests that list against the archive and the
 * system's naming rules. PiecesFromRecord takes the names as the record has them and refuses none,
 * so CheckPieces has to pass the list before a file is placed under one of them.
 */
#include "programs/common/pieces.h"

#include "core/glue/glue.h"

namespace {

bool Present(const std::string& entry) { return GlueFind(entry.c_str(), FindData) != nullptr; }

std::string Field(const uint8_t* record, int offset, int width) { return RecordText(record + offset, width); }

}  // namespace

std::vector<Piece> PiecesFromRecord(const uint8_t record[InstallerRecordSize], const std::string& saver) {
  std::vector<Piece> pieces = {
      {Field(record, InstallerSaverEntry, InstallerSaverEntryWidth), saver, true},
      {Field(record, InstallerDllEntry, InstallerDllEntryWidth), Field(record, InstallerLibrary, InstallerLibraryWidth),
       false},
      {"PROJECTOR", Field(record, InstallerProjector, InstallerProjectorWidth), true},
  };
  std::string preview = Field(record, InstallerPreviewEntry, InstallerPreviewEntryWidth);
  std::string setting = Field(record, InstallerSettingEntry, InstallerSettingEntryWidth);
  std::string extra = Field(record, InstallerExtraEntry, InstallerExtraEntryWidth);
  // The pictures have no file name field in use here: the entry's own name with ".bmp" added
  // serves.
  if (Present(preview)) pieces.push_back({preview, preview + ".bmp", false});
  if (Present(setting)) pieces.push_back({setting, setting + ".bmp", false});
  if (Present("README")) pieces.push_back({"README", Field(record, InstallerReadme, InstallerReadmeWidth), false});
  if (Present(extra)) pieces.push_back({extra, Field(record, InstallerExtraName, InstallerExtraNameWidth), false});
  return pieces;
}

PieceProblem CheckPieces(const std::vector<Piece>& pieces, const FileNaming& naming,
                         const std::vector<std::string>& own_names) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (!Present(p.Entry)) return {PieceFault::Missing, i};
    // Tested before the comparisons below, so SameFile is asked only about names that are already
    // known to be plain.
    if (!naming.IsPlain(p.File)) return {PieceFault::NotPlain, i};
    // Looking only at earlier pieces tests each pair once and blames the later one: if pieces 0
    // and 3 share a file, Index is 3.
    for (size_t j = 0; j < i; ++j) {
      if (naming.SameFile(pieces[j].File, p.File)) return {PieceFault::SameFile, i};
    }
    for (const std::string& own : own_names) {
      if (naming.SameFile(p.File, own)) return {PieceFault::OwnName, i};
    }
  }
  return {};
}
