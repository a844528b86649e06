// What the installer's parts share about files, names and the saver's
// registration: plain checks and texts, no state.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A name Windows keeps as one plain file in a folder (no separator, stream,
// reserved character, trailing dot or blank, or device name).
bool WindowsNameIsSafe(const std::string& name);
bool WindowsNameIsSafe(const std::wstring& name);

// ASCII letters made small, for the system's case-blind names.
std::wstring Lower(std::wstring s);

bool Exists(const std::wstring& path);
bool IsFolder(const std::wstring& path);

// The system's text for an error code, without its closing full stop.
std::wstring WindowsError(DWORD code);

// The short form of a path where the system gives one, else the path.
std::wstring ShortPath(const std::wstring& path);
// Whether a SCRNSAVE.EXE value names the saver at this path, in either form.
bool NamesThisSaver(const std::wstring& value, const std::wstring& saver);

// Moves a running program out of its folder into the temporary folder
// (Windows deletes no running program, but renames one) as
// ~lumivert-uninstall-PID.exe; the new path, or empty.
std::wstring StepOut(const std::wstring& program);

// A full path: a drive and a backslash, or a network share.
bool Absolute(const std::wstring& path);
// A folder the installer may make: a full path whose every part is a plain
// Windows name. Empty when it is, else the reason.
std::wstring FolderProblem(const std::wstring& folder);

// Makes the folder and the ones above it that are missing; `made` lists the
// new ones, outermost first. On failure the ones it made are removed again.
bool MakeFolders(const std::wstring& folder, std::vector<std::wstring>* made);
// Removes the folders that MakeFolders made, innermost first, while empty.
void RemoveFolders(const std::vector<std::wstring>& made);

// Whether this run has administrator rights (an elevated token).
bool IsAdministrator();
