// The pieces an installer places into its folder: which archive entry
// becomes which file, as the installer record names them, and the checks
// that keep every file inside the folder and clear of the names an
// installer keeps for itself. The Linux and the Windows installer share
// them, so both install the same files from the same record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/records.h"

// A piece of the screensaver and the file it becomes.
struct Piece {
  std::string Entry;     // the archive entry
  std::string File;      // the file's name in the install folder, 8-bit as the record has it
  bool Program = false;  // a file that is run: the screensaver program and the projector
};

// The pieces of an installer record, in the order they are placed: the
// screensaver program (its entry under the file name `saver`), the run-time
// library and the projector, always, so that a missing one is found; then
// those the archive carries: the preview picture, the settings picture, the
// readme and the extra file.
std::vector<Piece> PiecesFromRecord(const uint8_t record[InstallerRecordSize], const std::string& saver);

// How a system names the files of a folder: whether a name is a plain file
// name there (no folder part, nothing the system reads otherwise), and
// whether two names are the same file.
struct FileNaming {
  bool (*IsPlain)(const std::string& name);
  bool (*SameFile)(const std::string& a, const std::string& b);
};

// What is wrong with a list of pieces, for the first piece at fault.
enum class PieceFault {
  None,
  Missing,   // its entry is not in the archive
  NotPlain,  // its file name is not a plain file name
  SameFile,  // its file is an earlier piece's file
  OwnName,   // its file is one of the installer's own
};
struct PieceProblem {
  PieceFault Fault = PieceFault::None;
  size_t Index = 0;  // the piece at fault
};

// Checks the pieces one by one, in order, each for the faults in the order
// above, and returns the first fault found (None when every piece is sound),
// so that whatever a record says no file leaves the folder and no two
// pieces, nor a piece and `own_names`, take one file.
PieceProblem CheckPieces(const std::vector<Piece>& pieces, const FileNaming& naming,
                         const std::vector<std::string>& own_names);
