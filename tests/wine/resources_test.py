#!/usr/bin/env python3
"""The resources of every Windows program the build makes, read from the PE
files themselves: an icon of the sizes Explorer shows (the program's as
resource 10 in lumivert.exe), the version information 4.01 with a
description, and in each program the application manifest that runs it as
invoked, aware of each monitor's dots per inch, with the common controls 6
and the systems it was made for. The record areas are where the code put
them: each program that carries a record still holds one marker.

    resources_test.py WINDOWS_DIR LUMIVERT_EXE
"""
import os
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
MARKER = bytes([0x31, 0x55, 0x4C, 0x47, 0x32, 0x55, 0x4C, 0x47])
SUPPORTED_OS = ("{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def resources(data):
    """{type: {id: bytes}} of a PE file's resource section (first language)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", "not a PE file")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
    rva, size = struct.unpack_from("<II", data, directories + 2 * 8)
    check(rva and size, "no resource directory")
    table = optional + optional_size
    spans = []
    for i in range(sections):
        at = table + 40 * i
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, at + 8)
        spans.append((vaddr, max(vsize, rsize), raw))

    def offset(address):
        for vaddr, length, raw in spans:
            if vaddr <= address < vaddr + length:
                return raw + address - vaddr
        raise Failure("address %x outside the sections" % address)

    base = offset(rva)

    def entries(at):
        named, numbered = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, kind_at in entries(0):
        for ident, ident_at in entries(kind_at & 0x7FFFFFFF):
            _, leaf = next(entries(ident_at & 0x7FFFFFFF))
            data_rva, data_size = struct.unpack_from("<II", data, base + leaf)
            start = offset(data_rva)
            found.setdefault(kind, {})[ident] = data[start:start + data_size]
    return found


def version_strings(block):
    """The VS_FIXEDFILEINFO's file version and the StringFileInfo's texts."""
    fixed_at = block.find(struct.pack("<I", 0xFEEF04BD))
    check(fixed_at > 0, "no fixed file information")
    ms, ls = struct.unpack_from("<II", block, fixed_at + 8)
    texts = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "OriginalFilename", "ProductName", "ProductVersion"):
        at = block.find(key.encode("utf-16-le") + b"\0\0")
        if at < 0:
            continue
        at += len(key) * 2 + 2
        at += (4 - at % 4) % 4
        end = block.find(b"\0\0", at)
        while end > 0 and (end - at) % 2:
            end = block.find(b"\0\0", end + 1)
        texts[key] = block[at:end].decode("utf-16-le")
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF), texts


def icon_sizes(group):
    count = struct.unpack_from("<H", group, 4)[0]
    return sorted((group[6 + 14 * i] or 256) for i in range(count))


def check_program(path, description_word, icon_id, program=True):
    with open(path, "rb") as f:
        data = f.read()
    name = os.path.basename(path)
    found = resources(data)
    version, texts = version_strings(found[RT_VERSION][1])
    check(version == (4, 1, 0, 0), "%s: file version %s" % (name, version))
    check(texts.get("FileVersion") == "4.01" and texts.get("ProductVersion") == "4.01",
          "%s: version texts %s" % (name, texts))
    check(texts.get("ProductName") == "Lumivert", "%s: product name %r" % (name, texts.get("ProductName")))
    check(description_word in texts.get("FileDescription", ""), "%s: description %r" % (name, texts.get("FileDescription")))
    if not program:
        check(RT_MANIFEST not in found and RT_GROUP_ICON not in found, "%s: a library with a manifest or icon" % name)
        return
    groups = found.get(RT_GROUP_ICON, {})
    check(icon_id in groups, "%s: no icon %d (icons %s)" % (name, icon_id, sorted(groups)))
    check(min(groups) == icon_id, "%s: icon %d is not the first, which Explorer shows" % (name, icon_id))
    check(icon_sizes(groups[icon_id]) == [16, 24, 32, 48, 256], "%s: icon sizes %s" % (name, icon_sizes(groups[icon_id])))
    manifest = found.get(RT_MANIFEST, {}).get(1, b"").decode("utf-8")
    for wanted in ('level="asInvoker"', "PerMonitorV2", "true/pm", "Microsoft.Windows.Common-Controls",
                   'version="6.0.0.0"') + SUPPORTED_OS:
        check(wanted in manifest, "%s: the manifest lacks %s" % (name, wanted))


def main():
    windows, lumivert_exe = sys.argv[1], sys.argv[2]
    try:
        check_program(os.path.join(windows, "install.exe"), "installer", 1)
        check_program(os.path.join(windows, "screensaver.exe"), "screensaver", 1)
        check_program(os.path.join(windows, "kvst.dll"), "library", 0, program=False)
        check_program(lumivert_exe, "screensavers", 10)
        for name in ("install.exe", "screensaver.exe"):
            with open(os.path.join(windows, name), "rb") as f:
                data = f.read()
            check(data.count(MARKER) == 1, "%s: %d settings markers" % (name, data.count(MARKER)))
    except (Failure, KeyError, struct.error) as failure:
        print("FAILED: %s" % failure)
        return 1
    print("resources: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
