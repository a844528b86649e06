// The files the installer reads and writes besides the screensaver's pieces:
// its own bookkeeping (the manifest, the runner choice, the copy of the
// user's xscreensaver settings), its desktop entry, and the user's own
// settings file. Others may share the folders these lie in, so a name is
// never trusted to be what it says.
//
// - The installer's own files are new files of its own: a link or any other
//   thing at the name is replaced, never followed, and one is read back only
//   when it is a plain file owned by the user running the installer.
// - The user's settings file (~/.xscreensaver) may be a link: it is written
//   through it only when the file it leads to is the user's own and lies in
//   a folder that is the user's, so an install never writes a file that
//   belongs to somebody else, nor one that somebody else can swap.
#pragma once

#include <cstdint>
#include <string>

// A file of at most `limit` bytes read whole, through links; *exists false
// (and 1) when there is none. 0 when it exists but cannot be read.
int ReadFileUpTo(const std::string& path, int64_t limit, std::string* bytes, bool* exists);
// The same for at most 16 MiB.
int ReadSmallFile(const std::string& path, std::string* bytes, bool* exists);

// One of the installer's own files read back: 1 with the bytes when `path`
// is a plain file of the user's (no link, at most 16 MiB); 1 with *exists
// false when nothing is there; else 0 with the reason in *error.
int ReadOwnFile(const std::string& path, std::string* bytes, bool* exists, std::string* error);

// Writes one of the installer's own files: a new file beside `path`, flushed,
// then renamed over the name, so that whatever had the name (a link
// included) is replaced and nothing is written through it. A folder at the
// name is left and reported. 1 on success, else 0 with the reason in *error.
int WriteOwnFile(const std::string& path, const std::string& bytes, unsigned mode, std::string* error);

// Writes the user's settings file: replaced as WriteOwnFile does, keeping an
// existing file's mode; a link is followed only to a file of the user's in
// a folder of the user's (else 0, and *error says why it was left alone).
int WriteSettingsFile(const std::string& path, const std::string& bytes, unsigned new_mode, std::string* error);

// Removes what a killed run left beside `path` while it wrote it: files (and
// links) of the user's named prefix + six letters or digits + suffix in its
// folder, the names the new-file routine gives its temporaries (null prefix:
// the file's name and ".lumivert-", null suffix: ".tmp", as it does). Only
// for names no other program writes by, and only while no other run of the
// installer may be writing them.
void RemoveOwnTemporaries(const std::string& path, const char* prefix = nullptr, const char* suffix = nullptr);
