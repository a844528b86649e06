#!/usr/bin/env python3
"""The Windows programs' windows at 100 %, 150 % and 200 %: wine's dots per
inch (HKCU\\Control Panel\\Desktop, LogPixels 96, 144, 192) for the
installer's question, the screensaver's settings window and lumivert.exe's
welcome page in both skins. Each window and each of its controls at 150 %
and 200 % must be the one at 100 % made 1.5 and 2 times as large (within a
few pixels of rounding), so the layout is the same; the screenshots go
beside the others as win32-dpi-PERCENT-NAME.png, to be compared by eye.

    dpi_test.py STATE LUMIVERT_EXE SHOTS
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_test import Failure, check, find_window, install_silently, load, run_user, saver_dir, start_user, \
    uninstall_silently, windows_path, x  # noqa: E402
from wizard_test import Wizard  # noqa: E402

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SCALES = ((96, 100), (144, 150), (192, 200))
SLACK = 4  # pixels of rounding: each size is converted, then scaled


def set_dpi(state, dpi):
    run_user(state, ["wine", "reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
             check_rc=0)


def report(state, title):
    p = run_user(state, ["wine", os.path.join(state["windows_dir"], "window-report.exe"), title])
    lines = [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]
    check(lines, "no window titled %r to report" % title)
    return lines[0], lines[1:]


def shoot(state, shots, name, rect):
    l, t, r, b = rect
    path = os.path.join(shots, "win32-dpi-%s.png" % name)
    x(state, "import", "-window", "root", "-crop", "%dx%d+%d+%d" % (r - l, b - t, l, t), "+repage", path)


def layout(window, controls):
    """The client size and every control's rectangle, by id and class."""
    return window["client"], [(c["id"], c["class"].lower(), c["rect"]) for c in controls if c.get("visible", True)]


def compare(name, percent, base, now, failures):
    (bw, bh), bcontrols = base
    (w, h), controls = now
    f = percent / 100.0
    if abs(w - bw * f) > SLACK or abs(h - bh * f) > SLACK:
        failures.append("%s at %d %%: the client is %dx%d, %dx%d at 100 %%" % (name, percent, w, h, bw, bh))
    if [c[:2] for c in controls] != [c[:2] for c in bcontrols]:
        failures.append("%s at %d %%: other controls than at 100 %%" % (name, percent))
        return
    for (ident, kind, rect), (_, _, brect) in zip(controls, bcontrols):
        if any(abs(v - bv * f) > SLACK * 2 for v, bv in zip(rect, brect)):
            failures.append("%s at %d %%: control %d (%s) at %s, at 100 %% %s" % (name, percent, ident, kind, rect, brect))


def window_of(state, argv, title):
    p = start_user(state, argv)
    window = find_window(state, title)
    check(window is not None, "no window titled %r from %s" % (title, argv))
    time.sleep(1)
    found = report(state, title)
    return p, window, found


def main():
    state_dir, exe, shots = sys.argv[1:4]
    started = time.time()
    state = load(state_dir)
    os.makedirs(shots, exist_ok=True)
    failures = []
    wizard = Wizard(state, exe, None, None, None, shots)
    wizard.report_exe = os.path.join(state["windows_dir"], "window-report.exe")
    try:
        wizard.prepare()
        # A wine desktop large enough for the wizard at 200 %.
        reg = os.path.join(wizard.work, "desktop-dpi.reg")
        with open(reg, "w") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n\"lumivert-wizard\"=\"2000x1500\"\n")
        run_user(state, ["wine", "regedit", "/S", windows_path(state, reg)], check_rc=0)
        install_silently(state)
        scr = saver_dir(state) + r"\MOVIE.scr"
        base = {}
        for dpi, percent in SCALES:
            set_dpi(state, dpi)
            cases = [("installer-question", ["wine", state["installer"]], "MOVIE"),
                     ("saver-settings", ["wine", scr, "/c"], "MOVIE")]
            for mode, skin, title in (("2", "bitmap", "Welcome to Lumivert V4.01"),
                                      ("8", "plain", "Welcome To Lumivert V4.01")):
                cases.append(("wizard-%s-welcome" % skin, ("ini", mode), title))
            for name, argv, title in cases:
                if argv[0] == "ini":
                    os.makedirs(os.path.dirname(wizard.ini), exist_ok=True)
                    with open(wizard.ini, "w") as f:
                        f.write("[Lumivert]\r\n" + wizard.settings(argv[1]).replace("\n", "\r\n"))
                    if os.geteuid() == 0:
                        subprocess.run(["chown", "-R", state["user"], os.path.dirname(os.path.dirname(wizard.ini))],
                                       check=True)
                    argv = ["wine", wizard.exe]  # the copy the test user can run
                p, _, (window, controls) = window_of(state, argv, title)
                shoot(state, shots, "%d-%s" % (percent, name), window["rect"])
                now = layout(window, controls)
                if percent == 100:
                    base[name] = now
                else:
                    compare(name, percent, base[name], now, failures)
                p.end()
        uninstall_silently(state)
    except Failure as failure:
        failures.append(str(failure))
    finally:
        run_user(state, ["wine", "reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f"])
    if failures:
        print("FAILED: " + "\n".join(failures))
        return 1
    print("dpi: passed in %.1f s" % (time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
