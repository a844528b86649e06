// The processes a movie runs as. The screensaver becomes the subreaper of
// everything it starts, so a process that its movie's programs start and
// leave behind (wine's loader double-forks, and so may any launcher) stays
// its descendant and is ended with the rest; no process outlives the saver.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Orphaned descendants are handed to this process from now on; 1 on success.
int AdoptOrphans();

// Starts the program (argv[0] looked up on PATH) in a process group of its
// own, with standard input from /dev/null, every signal at its default and
// the variables given (NAME=VALUE) added to the environment. It gets SIGTERM
// when this process dies. The pid, or -1 with errno set (also when the
// program could not be started: errno then says why).
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// Every living descendant of this process, children first.
std::vector<pid_t> Descendants();

// 1 when pid is this process or one of its descendants.
int IsOwnProcess(pid_t pid);

// Ends every descendant: SIGTERM, up to grace_ms to go, then SIGKILL; reaps
// them all. Returns when none is left. wine's own processes (its server and
// services) are given half the time to end by themselves first; with
// `keep_wine` they are left running, for the next movie of the session.
void EndDescendants(int grace_ms, bool keep_wine = false);

// Reaps every child that has ended; 1 when `watched` was among them, with
// its wait status in *status (when not null).
int ReapChildren(pid_t watched, int* status = nullptr);
