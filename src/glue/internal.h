// Links between the files of the archive module; not for its users.
#pragma once

#include "platform/file.h"

// Sets GlueError to 1 AND GlueErrorMask: what every failing operation that
// latches does.
void GlueLatchFailure();

// The writer's part of GlueInit and GlueClose.
void GlueWriterInit();
void GlueCloseWriter(FileHandle handle);
