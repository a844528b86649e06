// Folders of the user's home and of the programs' own making.
#pragma once

#include <string>
#include <vector>

// The folder an XDG base-directory variable names when it holds an absolute
// path, else $HOME followed by `under_home` (for example "/.config"); an
// empty text when neither is known.
std::string XdgFolder(const char* variable, const char* under_home);

// Makes `folder` and every missing folder above it with `mode` (less the
// umask). Each folder made is added to *made when made is not null, so that
// a caller can take them back. 1 when the folder exists at the end.
int MakeFolders(const std::string& folder, unsigned mode, std::vector<std::string>* made = nullptr);

// The file that a replacement of `path` must replace: the path itself, or,
// when it is a symbolic link, where its links lead (a file kept elsewhere
// and linked here stays the file that is updated; the link stays a link).
std::string LinkTarget(const std::string& path);
