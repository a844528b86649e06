#!/usr/bin/env python3
"""Writes the bytes that let sh start an installer file into the installer
program's ELF header padding (offset 9 to 15): see
stubs/installer/shell_start.cpp. Refuses a program in which the
here-document's end line "Z" would come before the note that holds it."""
import sys

HEADER = b"\n:<<\\Z\n"
path = sys.argv[1]
with open(path, "r+b") as f:
    data = bytearray(f.read())
    if data[:4] != b"\x7fELF" or any(data[9:16]) and data[9:16] != HEADER:
        sys.exit("%s: not an ELF program with free header padding" % path)
    end = data.find(b"\nZ\n", 16)
    note = data.find(b"Lumivert\0", 16)
    if note < 0 or end < note:
        sys.exit("%s: the line that ends sh's here-document is not where the start note is" % path)
    f.seek(9)
    f.write(HEADER)
