// The private-profile store: INI files as the program reads and writes them.
//
// A bare file name lives in the "Windows directory", which on this host is
// $XDG_CONFIG_HOME/lumivert (default ~/.config/lumivert), made when first
// written; a name with a '/' is used as it stands. Section and key names match
// without regard to case; blanks around values are trimmed and a value in one
// pair of single or double quotes is read without them; the first matching
// section and key count; everything else in the file (other sections, keys,
// comments) is kept as it is, a UTF-8 byte-order mark and CRLF line ends
// included. Writing a null value deletes the key. A write replaces the file
// atomically (a new file in the same folder, then a rename), so a crash never
// leaves a half-written file; a file that is a link is replaced where the
// link leads, so the link stays. Files over 16 MiB are taken for no file:
// never read, never rewritten.
#pragma once

// Copies at most size - 1 characters of the value (or the default) into
// buffer; returns the number copied.
int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buffer, int size, const char* file);

// The value read by the platform's integer rule: optional blanks and sign,
// then decimal digits, or hexadecimal digits after 0x, stopping at the first
// other character ("55zz" is 55, no digits 0). The default when absent.
int GetPrivateProfileInt(const char* section, const char* key, int default_value, const char* file);

// Sets (or, with a null value, deletes) a key; 1 on success. Keys and values
// holding a line break are refused: they would make new lines of the file.
int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

// Holds the file in memory from here to ProfileEndUpdate: reads and writes
// of that file work on the copy, and ProfileEndUpdate writes it back in one
// replacement, when a write changed it. The file then holds what the same
// writes one by one would have left. One update at a time.
void ProfileBeginUpdate(const char* file);
// 1 when the file was written or nothing had to be.
int ProfileEndUpdate();

// The folder of bare INI names; returns its length, 0 when unknown.
int GetWindowsDirectory(char* buffer, int size);

// The integer rule above, on a text.
int ProfileInteger(const char* text);
