// kvst.dll, the screensaver's run-time library: what the screensaver's
// settings and preview windows show, and how its movie is run. The
// screensaver program loads it from its own folder by the name its record
// gives and calls these by name.
#pragma once

extern "C" {

// The library's version: 401 for 4.01.
int kvst_version();

// The settings window's content for a saver record (the record bytes after
// the tag), found in folder: the three lines, the picture and the link.
// Writes at most size bytes (with a terminator); returns the length or -1.
int kvst_settings_window(const unsigned char* record, int length, const char* folder, char* out, int size);

// The preview window's content: its picture, or that it has none.
int kvst_preview_window(const unsigned char* record, int length, const char* folder, char* out, int size);

// The program to run the movie with: the runner (LUMIVERT_RUNNER, split into
// words) followed by the projector, or the projector alone when it is a
// program of this system. Fills argv (at most max entries, the last 0) with
// pointers into storage; returns the count, 0 when the projector cannot run
// here (out then says why), -1 on a damaged record.
int kvst_run_command(const unsigned char* record, int length, const char* folder, const char* runner,
                     char* storage, int storage_size, char** argv, int max, char* out, int size);
}
