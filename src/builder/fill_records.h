// The two settings records of a build, filled from the project settings
// (layouts in records/records.h).
#pragma once

#include <cstdint>

#include "records/records.h"

// Module-level; they live for the whole run and start from their fixed
// initial contents.
extern uint8_t InstallerRecord[InstallerRecordSize];
extern uint8_t SaverRecord[SaverRecordSize];

// Fills the installer record's fields from the settings. Reports "File name
// too long" (a projector file name of 64 characters or more) and "File name
// not EXE" and then fills nothing. A readme that cannot be opened turns the
// action into 0, in the settings too.
void FillInstallerRecord();
// Fills the saver record's fields; relies on FillInstallerRecord's checks.
void FillSaverRecord();

// The installer counts the actions 1 and 2 the other way round.
int InstallerActionFor(int post_install);

void ResetRecords();
