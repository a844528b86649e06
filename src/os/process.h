// Starting other programs. Never through a shell: a command line is split
// into arguments by the Windows command-line rules (blanks separate, double
// quotes group, backslashes escape only before a quote) and the program is
// spawned detached, found on PATH when its name holds no '/'. On Windows the
// system starts it with the command line as one text (process_win32.cpp).
#pragma once

#include <string>
#include <vector>

// Splits a command line as the Windows runtime does.
std::vector<std::string> SplitCommandLine(const char* command_line);

// Starts the program of a command line; a value of 32 or more means it was
// started, 2 that it was not found, below 32 another failure.
int WinExec(const char* command_line, int show);

// Starts exactly the program at path, with no arguments; same results.
int StartProgram(const char* path);

// Starts a program with the given arguments (argv[0] first); same results.
int StartArguments(const std::vector<std::string>& argv);

// True when a program of this name is an executable file in a folder of PATH.
bool ProgramOnPath(const char* program);

// The path of that file (the first folder of PATH that has it), "" when none
// has it. A name with a '/' is not looked up.
std::string ProgramPath(const char* program);

// Opens a document or a web address with the program the system's shell
// associates with it: 1 when one was started, 0 when not; -1 where the
// system has no such opener (Linux: the program reads the associations
// itself).
int OpenWithShell(const char* text);

// The process's own command line as the system keeps it, one text: the
// program's name and the rest after it (Windows). False where the system
// hands a program its arguments already split (Linux).
bool ProcessCommandLine(std::string* program, std::string* rest);
