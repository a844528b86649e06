// The two settings records of a build, filled from the build's inputs
// (app/builder/plan.h; layouts in core/records/records.h).
#pragma once

#include <cstdint>

#include "app/builder/plan.h"
#include "core/records/records.h"

// Module-level; they live for the whole run and start from their fixed
// initial contents.
extern uint8_t InstallerRecord[InstallerRecordSize];
extern uint8_t SaverRecord[SaverRecordSize];

// Fills the installer record's fields from the inputs; 1 when it did. A
// projector file name of 64 characters or more ("File name too long") or one
// not ending in .exe ("File name not EXE") is reported, nothing is filled and
// the result is 0. A readme that cannot be opened turns the action into 0, in
// the inputs and in the settings too.
int FillInstallerRecord(BuildInputs* in);
// Fills the saver record's fields; relies on FillInstallerRecord's checks.
void FillSaverRecord(const BuildInputs& in);

// The installer counts the actions 1 and 2 the other way round.
int InstallerActionFor(int post_install);

void ResetRecords();
