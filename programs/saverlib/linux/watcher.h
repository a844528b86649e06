// What the movie's processes do when the screensaver itself is gone without
// a word (a crash, an out-of-memory kill, SIGKILL): they end too. Hosts send
// SIGTERM, which the saver answers by ending everything it started; a kill
// leaves no time for that, and the movie's programs (wine's double-forked
// ones above all) would be handed to init and play on.
//
// A watcher process, made before the saver starts anything and not its
// child (so nothing of the saver's ends it early), waits on a pipe that only
// the saver holds open. Every program the saver starts from then on carries
// a mark in its environment (LUMIVERT_SAVER_RUN, unique to this run), and
// passes it on to what it starts. When the pipe closes, by the saver's end
// of whatever kind, the watcher ends each process of the user's that bears
// the mark (SIGTERM, then SIGKILL), and then itself. Its process is named
// "lumivert-watch".
#pragma once

// Starts the watcher and marks this process's environment for what it
// starts; 1 on success (0: nothing watches, the saver runs on).
int StartWatcher();

// The pipe's end the saver holds, for a forked child that must not keep it
// open after the saver (-1 when there is no watcher).
int WatcherPipe();
