// Path helpers. Paths are host paths: they split at the last '/', '\' or ':',
// so POSIX paths and Windows-style paths both split; '|', '<' and '>' are not
// allowed in a file name. A bare name has no folder (this host has no drive
// root to fall back on).
#pragma once

inline constexpr int PathMax = 255;  // characters of a path field, beside its terminator

// Filled by DirectoryPart: the folder of the last path, without a trailing
// separator ("C:\Movies\intro.exe" gives "C:\Movies", "/home/a/b" gives
// "/home/a", "/name" gives "/"). The file dialogs use it as their folder.
extern char PathDirectory[256];
// Filled by FileNamePart: the file name of the last path; empty when it is
// "." or ".." or holds '|', '<' or '>'. The file dialogs' name buffer.
extern char PathFileName[2560];

void DirectoryPart(const char* path);
void FileNamePart(const char* path);
// The file-name part of path into a 64-byte field, zero-filled; a name of 64
// characters or more fills the field without a terminator.
void CopyFileName(const char* path, char field[64]);

// The separator to join a name to PathDirectory with: '\' when the folder
// was cut at a backslash, else '/'.
char JoinSeparator(const char* path);

// True when the text ends with the ending, letters compared without regard
// to ASCII case (".EXE" ends with ".exe"). The text may be the ending itself:
// whoever needs a name before an extension asks for a longer text.
bool EndsWithIgnoringCase(const char* text, const char* ending);

// 1 when both paths name the same file on this host: the same device and
// inode when both exist, else equal texts.
int SamePath(const char* a, const char* b);

void ResetPathState();
