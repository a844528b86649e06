// The user's xscreensaver settings (~/.xscreensaver) and its "programs"
// list, edited as text so that every other byte of the file stays as the
// user had it.
//
// The file is an X resource file: "name: value" lines, a value continued on
// the next line after a backslash at the end of a line, comments starting
// with '!' or '#'. The programs value holds one hack per line, the lines
// separated by the two characters "\n"; a hack is
//   [-] [visual:] ["pretty name"] command
// where '-' disables it and the command is run by sh. Hacks are counted in
// this order: from 1 by xscreensaver-command -select N, from 0 by the
// "selected" setting (the one the settings program shows, and runs in the
// mode "one"), so a new hack goes at the end and moves no other.
#pragma once

#include <string>
#include <vector>

// Whether xscreensaver runs a program at this path as a hack: an absolute
// path of letters, digits and "/._+,@%=-" only. xscreensaver knows a hack as
// installed by the first word of its command, taken literally, and runs the
// command through sh, so a path with blanks, quotes or other characters sh
// reads is never written (a launcher with a plain path stands in for it).
bool PlainHackPath(const std::string& path);

// The hack line for a screensaver, in the form of xscreensaver's own hacks:
// its pretty name (quotes and control characters left out) and
// `PROGRAM --root`. "" when the program's path is not plain.
std::string HackLine(const std::string& pretty_name, const std::string& program);

// The command part of a hack line, by which an installed hack is known.
std::string HackCommand(const std::string& program);

// The command earlier installers wrote, the path in single quotes: a
// reinstall and an uninstall know it too.
std::string QuotedHackCommand(const std::string& saver_path);

// The hacks of a programs value as xscreensaver reads them: the pieces
// between "\n" separators that hold more than blanks.
std::vector<std::string> SplitHacks(const std::string& value);

// xscreensaver's own default list, from a file that holds it: an
// app-defaults file (its "*programs:" resource) or one of xscreensaver's
// programs (where the default resources are kept as text ending in a zero
// byte). Empty when the file holds none.
std::vector<std::string> DefaultHacksIn(const std::string& bytes);

// The programs value of a settings file, and whether it has one.
bool ProgramsValue(const std::string& file, std::string* value);

// The 1-based number of the first hack whose command is `command`; 0 when
// none is.
int HackNumber(const std::string& value, const std::string& command);

enum class HackAdded {
  Added,        // *out is the new file
  AlreadyThere, // a hack with this command is in the list: nothing to do
  NoList,       // the file has no programs list and no default list is known
};

// Adds the hack line at the end of the file's programs list. A file without
// a list (or no file: "") gets one that starts with the default hacks, so
// that the user keeps every hack xscreensaver would have run.
HackAdded AddHack(const std::string& file, const std::string& line, const std::string& command,
                  const std::vector<std::string>& defaults, std::string* out);

// The file with the hack of `command` as its "selected" one (the value of
// the last "selected" resource replaced, or the resource added at the end),
// every other byte as it was; false when the list holds no such hack, and
// when it is selected already (*out is then the file as it is).
bool SelectHack(const std::string& file, const std::string& command, std::string* out);

// Removes the hacks whose command is `command` from the programs list;
// false when there is none (the file then stays as it is).
bool RemoveHack(const std::string& file, const std::string& command, std::string* out);
