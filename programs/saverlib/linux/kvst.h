// kvst.dll, the screensaver's run-time library: the screensaver's settings
// window, its preview, and its movie played inside the screensaver's window.
// The screensaver program loads it from its own folder by the name its
// record gives and calls these by name. Every record argument is the saver
// record's bytes after its tag, `length` of them.
#pragma once

extern "C" {

// The library's version: 401 for 4.01.
int kvst_version();

// The screensaver's modes.
enum KvstMode {
  KvstSettings = 1,    // the settings window
  KvstPreview = 2,     // the preview picture, in `window` or a window of its own
  KvstFullScreen = 3,  // the movie, full screen on a window of its own
  KvstInWindow = 4,    // the movie in `window`; window 0: on the screen's root window
};

// Runs a mode on the X display (null or "": $DISPLAY) until it ends: the
// user closes the window, the host's window goes away, or a SIGTERM, SIGINT
// or SIGHUP arrives. Returns the program's exit status: 0, or 1 with the
// reason on standard error. Without a display, the settings and preview
// modes print their content instead (the text forms below) and return 0.
int kvst_run(int mode, const unsigned char* record, int length, const char* folder, unsigned long window,
             const char* display);

// The settings window's content as text (the three lines, the picture and
// the link). Writes at most size bytes (with a terminator); returns the
// length or -1.
int kvst_settings_window(const unsigned char* record, int length, const char* folder, char* out, int size);

// The preview window's content as text: its picture, or that it has none.
int kvst_preview_window(const unsigned char* record, int length, const char* folder, char* out, int size);

// The program that runs the movie: the runner (`runner` when not null and
// not empty, else the one recorded beside the saver, else wine for a Windows
// program) followed by the projector. Fills argv (at most max entries, the
// last 0) with pointers into storage; returns the count, 0 when the
// projector cannot run here (out then says why), -1 on a damaged record or
// too little room.
int kvst_run_command(const unsigned char* record, int length, const char* folder, const char* runner,
                     char* storage, int storage_size, char** argv, int max, char* out, int size);
}
