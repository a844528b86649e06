// What an install or uninstall did, step by step: each step goes to the
// system's debug output (a debugger or a debug-output viewer sees it) and,
// with /LOG=FILE, to that file, one line per step.
#pragma once

#include <string>

// Starts the log file: a new file that takes the name at LogClose (an
// earlier file of that name stays whole until then). false when it cannot
// be made (why names the file and the reason).
bool LogOpen(const std::wstring& path, std::wstring* why);
// Writes what is logged under the file's name. Safe to call without a log.
void LogClose();

// One step, before it is done.
void Step(const std::wstring& what);
