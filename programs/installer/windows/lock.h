// One installer or uninstaller at a time in an install folder: a mutex of
// the system's, named after the folder's full path (case ignored), held to
// the end of the run. The system releases it however the run ends, so a
// killed run never leaves the folder locked.
#pragma once

#include <windows.h>

#include <string>

// Takes the folder's lock, waiting up to wait_ms while another run holds it
// (telling so on stderr, and in a window unless silent). The handle is kept
// to the end of the run; nullptr when the other run still holds the folder
// or no lock can be made (why says which).
HANDLE LockFolder(const std::wstring& folder, const std::wstring& title, bool silent, DWORD wait_ms, std::wstring* why);
