#!/usr/bin/env python3
"""The installer and the screensaver as a desktop runs them: the real
programs on an X display of their own (ctest runs this through on_xvfb.py),
as an unprivileged user, with wine playing a stand-in Windows projector and
xscreensaver as the host.

    desktop_test.py CASE --program LUMIVERT --standin PROJECTOR.exe --wine-state DIR

The wine tests' setup has made the user (when run as root: xscreensaver runs
no hack as root, and wine wants a prefix its user owns) and the wine prefix
that every case of the run shares; DIR/state.json names them. Each case runs
the programs with a home of its own in that user's folder of the run, where
it can reach it wherever the checkout lies.

saver         the movie inside a given window and nowhere else; SIGTERM leaves
              none of its processes; a movie that ends starts again; -s fills
              the screen and a mouse move ends it
pictures      -p draws the preview picture into a given window; -c shows the
              settings picture, and a click in its link runs xdg-open with the
              address
installer     started without a terminal, the installer asks in a window and,
              answered with Return, installs
xscreensaver  the action "open the screensaver settings" opens them with the
              installed screensaver selected, and the daemon (mode "one")
              runs it; the uninstall gives ~/.xscreensaver and the data
              folders back as they were
offer         the last window's offer of the install for all users asks pkexec
mate          an install for all users (as root through sudo) that Debian's
              mate-screensaver runs, in its preview and on --activate
doubleclick   a Linux installer NAME.run in Downloads, double-clicked in thunar
              and in pcmanfm under openbox, asks in its window and installs
random        in xscreensaver's random mode, with every other hack disabled,
              -activate plays the screensaver (one whose name has a blank, so
              its hack runs a launcher)
"""
import argparse
import ctypes
import json
import os
import pwd
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

COLOUR = "20C060"  # the stand-in's colour
# The screensaver is AURORA: the wine tests, which run as the same user, end
# leftover programs by the names of theirs (MOVIE), and these are not.
failures = []
BEGAN = time.time()
# What the cases wait for comes as an event (a window, a colour on the
# screen, a file, a process that ends); the time limits are margins for a
# busy machine, never the time a step is expected to take.
MARGIN = 90.0


def fail(what):
    failures.append(what)
    print("FAIL: %s (at %.1f s)" % (what, time.time() - BEGAN), flush=True)


def note(what):
    print(what, flush=True)


# --- the user and the processes run as it ---------------------------------------

UID, GID = None, None


def as_user():
    if os.getuid() == 0:
        os.setgroups([])
        os.setgid(GID)
        os.setuid(UID)


def owned(path):
    """Makes the path the user's (a folder and all in it)."""
    if os.getuid() == 0:
        for root, dirs, files in os.walk(path):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.lchown(name, UID, GID)


def user_env(home, extra=None):
    # wine makes no menus and file types of its own in the test's home.
    env = {"HOME": home, "PATH": "/usr/local/bin:/usr/bin:/bin", "DISPLAY": os.environ.get("DISPLAY", ""),
           "WINEPREFIX": ARGS.prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
           "LANG": "C.UTF-8", "XDG_DATA_HOME": home + "/.local/share"}
    for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(extra or {})
    return env


def start(args, home, extra=None, stdin=subprocess.DEVNULL, log=None):
    """A program of the user's, without a terminal (a session of its own)."""
    out = open(log, "w") if log else subprocess.DEVNULL
    return subprocess.Popen(args, env=user_env(home, extra), cwd=home, preexec_fn=as_user, start_new_session=True,
                            stdin=stdin, stdout=out, stderr=subprocess.STDOUT)


def run(args, home, extra=None, timeout=120, stdin=subprocess.DEVNULL):
    return subprocess.run(args, env=user_env(home, extra), cwd=home, preexec_fn=as_user, stdin=stdin,
                          capture_output=True, text=True, timeout=timeout)


def processes_of(home):
    """Living processes started with this home (the movie's and wine's carry it on)."""
    found = []
    needle = ("HOME=" + home + "\0").encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if needle not in f.read() + b"\0":
                    continue
            with open("/proc/%s/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                found.append("%s %s" % (pid, f.read().replace(b"\0", b" ").decode(errors="replace").strip()))
        except OSError:
            continue
    return found


def none_left(home, what, timeout=MARGIN):
    end = time.time() + timeout
    while time.time() < end:
        left = processes_of(home)
        if not left:
            return True
        time.sleep(0.2)
    tree = subprocess.run(["ps", "-o", "pid,ppid,pgid,etime,args", "-p", ",".join(p.split()[0] for p in left)],
                          capture_output=True, text=True).stdout
    fail("%s: processes are left:\n%s" % (what, tree))
    return False


def ended(process, what, timeout=MARGIN):
    try:
        status = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        fail("%s: the program did not end" % what)
        process.kill()
        process.wait()
        return None
    return status


# --- the display ----------------------------------------------------------------

class SetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


class HostWindow:
    """A window as a screensaver host gives one: made by this process, and,
    as xscreensaver makes its windows, one that no window manager moves or
    frames (override-redirect), so it is where it was made."""

    def __init__(self, x, y, width, height):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.display = self.x11.XOpenDisplay(None)
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                                 ctypes.c_ulong]
        for name in ("XMapWindow", "XDestroyWindow", "XStoreName"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong] + (
                [ctypes.c_char_p] if name == "XStoreName" else [])
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        root = self.x11.XDefaultRootWindow(self.display)
        self.rect = (x, y, width, height)
        self.id = self.x11.XCreateSimpleWindow(self.display, root, x, y, width, height, 0, 0, 0x404040)
        self.x11.XStoreName(self.display, self.id, b"host")
        self.x11.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                                     ctypes.POINTER(SetWindowAttributes)]
        attributes = SetWindowAttributes(override_redirect=1)
        self.x11.XChangeWindowAttributes(self.display, self.id, 1 << 9, ctypes.byref(attributes))  # CWOverrideRedirect
        self.x11.XMapWindow(self.display, self.id)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XDestroyWindow(self.display, self.id)
        self.x11.XSync(self.display, 0)


def screenshot(path=None):
    """The screen in a file; tried again while the server does not answer
    (xscreensaver grabs it while it fades)."""
    path = path or os.path.join(ARGS.work, "screen.png")
    for _ in range(30):
        if subprocess.run(["import", "-window", "root", path], capture_output=True).returncode == 0:
            return path
        time.sleep(0.3)
    subprocess.run(["import", "-window", "root", path], check=True, capture_output=True)
    return path


def colours_at(points):
    """The colours (RRGGBB) at screen points, from one screenshot."""
    shot = screenshot()
    out = []
    for x, y in points:
        out.append(subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "-format", "%[hex:p{0,0}]",
                                   "info:"], capture_output=True, text=True).stdout.strip()[:6].upper())
    return out


def inside(rect, inset=6):
    x, y, w, h = rect
    return [(x + inset, y + inset), (x + w - 1 - inset, y + inset), (x + w // 2, y + h // 2),
            (x + inset, y + h - 1 - inset), (x + w - 1 - inset, y + h - 1 - inset)]


def wait_colour(points, colour, what, timeout=MARGIN):
    """Whether every point shows the colour within the time."""
    end = time.time() + timeout
    seen = []
    while time.time() < end:
        seen = colours_at(points)
        if all(c == colour for c in seen):
            return True
        time.sleep(0.3)
    fail("%s: expected %s at %s, saw %s" % (what, colour, points, seen))
    return False


def viewable_toplevels():
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    shown = set()
    for line in out.splitlines():
        words = line.split()
        if words and words[0].startswith("0x"):
            info = subprocess.run(["xwininfo", "-id", words[0]], capture_output=True, text=True).stdout
            if "IsViewable" in info:
                shown.add(words[0])
    return shown


def find_window(title, timeout=MARGIN):
    end = time.time() + timeout
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.1)
    return None


def geometry(window):
    values = {}
    for line in subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"):
            if line.startswith(key):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X:"], values["Absolute upper-left Y:"], values["Width:"], values["Height:"])


def xdotool(*args):
    """An xdotool command, tried again while the server is too busy to take it."""
    for _ in range(10):
        if subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True).returncode == 0:
            return True
        time.sleep(0.5)
    fail("xdotool %s failed 10 times" % " ".join(str(a) for a in args))
    return False


def wait_for(condition, timeout=MARGIN, step=0.2):
    """condition() once it is true, else its last value after the time."""
    end = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() >= end:
            return value
        time.sleep(step)


# --- the project ----------------------------------------------------------------

def bmp(path, width, height, pixel):
    """An uncompressed 8-bit BMP; pixel(x, y) gives (r, g, b), at most 256 of them."""
    palette, rows = [], []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            c = pixel(x, y)
            if c not in palette:
                palette.append(c)
            row.append(palette.index(c))
        row += b"\0" * ((4 - width % 4) % 4)
        rows.append(bytes(row))
    palette += [(0, 0, 0)] * (256 - len(palette))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    data = b"".join(rows)
    offset = 14 + 40 + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0))
        f.write(table + data)


LINK = (10, 10, 60, 20)  # the link's rectangle on the settings picture
URL = "http://example.org/lumivert-desktop-test"


def installer(folder, ini="", name="AURORA", setup="aurora-setup.exe"):
    """Builds the project's installer with lumivert -a: the stand-in projector
    named NAME.EXE (AURORA.EXE), a settings picture with a yellow link area on
    blue, a magenta preview picture; the installer SETUP in the folder, or
    with None the name Lumivert gives it."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy(ARGS.standin, os.path.join(folder, name + ".EXE"))
    bmp(os.path.join(folder, "settings.bmp"), 300, 100,
        lambda x, y: (255, 220, 0) if LINK[0] <= x < LINK[0] + LINK[2] and LINK[1] <= y < LINK[1] + LINK[3]
        else (30, 60, 200))
    bmp(os.path.join(folder, "preview.bmp"), 120, 90, lambda x, y: (200, 0, 200))
    config = os.path.join(folder, "config", "lumivert")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nProjectorFile=%s\n%sCompressInstaller=1\nPreviewPicture=%s\n"
                "UsePreviewPicture=1\nSettingsPicture=%s\nEnableWebLink=1\nUrl=%s\nLinkPos1=%d\nLinkPos2=%d\n"
                "LinkPos3=%d\nLinkPos4=%d\n%s" %
                (os.path.join(folder, name + ".EXE"), "Installer=%s\n" % os.path.join(folder, setup) if setup else "",
                 os.path.join(folder, "preview.bmp"), os.path.join(folder, "settings.bmp"), URL, LINK[0], LINK[1],
                 LINK[2], LINK[3], ini))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
    r = subprocess.run([ARGS.program, "-a"], env=env, cwd=folder, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("lumivert -a failed: %s%s" % (r.stdout, r.stderr))
    # Without an installer path the build names it as Lumivert does by default.
    return os.path.join(folder, setup or "install.run")


def new_home(name):
    """A home of the user's own for one case."""
    home = os.path.join(ARGS.work, name)
    os.makedirs(home)
    return home


def install(home, setup, name="AURORA", extra=None):
    r = run([setup, "--yes", "--text"], home, extra)
    if r.returncode != 0:
        sys.exit("the install failed (%d): %s%s" % (r.returncode, r.stdout, r.stderr))
    return os.path.join(home, ".local/share/lumivert/screensavers", name)


def prepared(name, ini="", saver="AURORA", setup="aurora-setup.exe"):
    home = new_home(name)
    setup = installer(os.path.join(home, "project"), ini, saver, setup)
    owned(home)
    return home, setup


# --- the cases ------------------------------------------------------------------

def case_saver():
    home, setup = prepared("saver")
    folder = install(home, setup)
    saver = os.path.join(folder, "AURORA.scr")

    # In a host's window: the movie's colour there, no new window anywhere.
    host = HostWindow(200, 150, 480, 320)
    shown_before = viewable_toplevels()
    p = start([saver, "-window-id", hex(host.id)], home, log=os.path.join(home, "saver.log"))
    if wait_colour(inside(host.rect), COLOUR, "the movie in the host's window"):
        if colours_at([(100, 100), (900, 700)]) == [COLOUR, COLOUR]:
            fail("the movie is shown outside the host's window")
        new = viewable_toplevels() - shown_before
        if new:
            fail("the movie showed windows of its own: %s" % new)
    p.send_signal(signal.SIGTERM)
    if ended(p, "SIGTERM") not in (0, None):
        fail("the saver ended SIGTERM with status %s" % p.returncode)
    none_left(home, "after SIGTERM")

    # A movie that ends is started again.
    marker = os.path.join(home, "starts.txt")
    p = start([saver, "-window-id", str(host.id)], home,
              {"LUMIVERT_TEST_SECONDS": "3", "LUMIVERT_TEST_MARKER": "Z:" + marker.replace("/", "\\")},
              log=os.path.join(home, "restart.log"))
    end = time.time() + 90
    starts = 0
    while time.time() < end and starts < 2:
        time.sleep(0.5)
        if os.path.exists(marker):
            starts = len(open(marker).read().splitlines())
    if starts < 2:
        fail("the movie was not started again after it ended (%d starts)" % starts)
    else:
        wait_colour(inside(host.rect), COLOUR, "the movie after it started again")
    p.send_signal(signal.SIGTERM)
    ended(p, "SIGTERM after a restart")
    none_left(home, "after SIGTERM, after a restart")
    host.close()

    # Full screen on its own window; a mouse move ends it.
    xdotool("mousemove", 500, 400)
    p = start([saver, "-s"], home, log=os.path.join(home, "full-screen.log"))
    if wait_colour([(0, 0), (1023, 0), (512, 384), (0, 767), (1023, 767)], COLOUR, "the movie full screen"):
        xdotool("mousemove", 560, 460)
        status = ended(p, "a mouse move in -s")
        if status not in (0, None):
            fail("-s ended with status %s" % status)
    else:
        p.send_signal(signal.SIGTERM)
        ended(p, "SIGTERM to -s")
    none_left(home, "after -s")


def case_pictures():
    home, setup = prepared("pictures")
    folder = install(home, setup)
    saver = os.path.join(folder, "AURORA.scr")

    host = HostWindow(100, 100, 300, 240)
    p = start([saver, "-p", "-window-id", str(host.id)], home)
    # 120 x 90 scaled to fit 300 x 240: 300 x 225, centred.
    wait_colour([(250, 220), (110, 120), (390, 330)], "C800C8", "the preview picture in the host's window")
    p.send_signal(signal.SIGTERM)
    ended(p, "SIGTERM to -p")
    host.close()

    # The settings window; its link opens the address with xdg-open.
    bin_folder = os.path.join(home, "bin")
    os.makedirs(bin_folder)
    opened = os.path.join(home, "opened.txt")
    with open(os.path.join(bin_folder, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > %s\n" % opened)
    os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)
    owned(home)
    p = start([saver, "-c"], home, {"PATH": bin_folder + ":/usr/bin:/bin"})
    window = find_window("AURORA")
    if window is None:
        fail("-c showed no window titled AURORA")
    else:
        x, y, w, h = geometry(window)
        crop = os.path.join(home, "settings.png")

        def link_area():
            """Where the picture's yellow link area is shown, once it is."""
            subprocess.run(["convert", screenshot(), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", crop],
                           check=True)
            found = subprocess.run(["convert", crop, "-fill", "black", "+opaque", "#FFDC00", "-format", "%@",
                                    "info:"], capture_output=True, text=True).stdout.strip()
            try:
                size, lx, ly = found.split("+")
                lw, lh = (int(v) for v in size.split("x"))
                return int(lx), int(ly), lw, lh
            except ValueError:
                return None

        area = wait_for(link_area, step=0.3)
        if area is None:
            fail("the settings window does not show the settings picture's link area")
        else:
            lx, ly, lw, lh = area
            # A click that lands before the window takes clicks is made again.
            for _ in range(6):
                xdotool("mousemove", x + lx + lw // 2, y + ly + lh // 2, "click", 1)
                if wait_for(lambda: os.path.exists(opened), 15, 0.1):
                    break
        said = open(opened).read().strip() if os.path.exists(opened) else None
        if said != URL:
            fail("a click on the link ran xdg-open with %r, not %r" % (said, URL))
        for _ in range(6):
            xdotool("mousemove", x + w // 2, y + h // 2, "key", "Escape")
            if wait_for(lambda: p.poll() is not None, 15):
                break
        if ended(p, "-c closed with Escape") not in (0, None):
            fail("-c ended with status %s" % p.returncode)
    if p.poll() is None:
        p.kill()
        p.wait()


def case_installer():
    home, setup = prepared("installer", "MsgActive=11111\nMsgQuestion=Install AURORA now?\n")
    p = start([setup], home, log=os.path.join(home, "installer.log"))
    window = find_window("AURORA")
    if window is None:
        fail("the installer without a terminal showed no window")
        p.kill()
        p.wait()
        return
    # The question follows the check of every piece (a window with a bar,
    # which takes no keys), so Return is pressed until the install begins.
    folder = os.path.join(home, ".local/share/lumivert/screensavers/AURORA")
    end = time.time() + MARGIN
    while time.time() < end and not os.path.exists(os.path.join(folder, ".lumivert-manifest")):
        window = find_window("AURORA", 5)
        if window is not None and not os.path.isdir(folder):
            x, y, w, h = geometry(window)
            xdotool("mousemove", x + w // 2, y + h // 3, "key", "Return")
        time.sleep(0.5)
    if not os.path.exists(os.path.join(folder, "AURORA.scr")):
        fail("answered with Return, the installer did not install")
    # The message that it is installed, in its window; Return closes it
    # (pressed again when it landed before the window took keys).
    for _ in range(6):
        window = find_window("AURORA", 15)
        if window is None:
            break
        x, y, w, h = geometry(window)
        xdotool("mousemove", x + w // 2, y + h // 3, "key", "Return")
        if wait_for(lambda: p.poll() is not None, 10):
            break
    status = ended(p, "the installer's last window")
    if status != 0:
        fail("the installer ended with status %s: %s" % (status, open(os.path.join(home, "installer.log")).read()))


def case_offer():
    """Where MATE runs only the system's screensavers, the installer's last
    window offers the install for all users; chosen, it asks pkexec (here a
    stand-in that notes what it was asked) and says how that went."""
    if shutil.which("mate-screensaver") is None:
        note("skipped: mate-screensaver is not installed, so no install for all users is offered")
        sys.exit(77)
    home, setup = prepared("offer")
    bin_folder = os.path.join(home, "bin")
    os.makedirs(bin_folder)
    asked = os.path.join(home, "pkexec-asked")
    with open(os.path.join(bin_folder, "pkexec"), "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > %s\nexit 0\n" % asked)
    os.chmod(os.path.join(bin_folder, "pkexec"), 0o755)
    owned(home)
    extra = {"PATH": bin_folder + ":/usr/local/bin:/usr/bin:/bin", "XDG_CURRENT_DESKTOP": "MATE"}
    p = start([setup], home, extra, log=os.path.join(home, "installer.log"))
    manifest = os.path.join(home, ".local/share/lumivert/screensavers/AURORA/.lumivert-manifest")
    # After the pieces the installer makes wine ready (its window says so),
    # then shows its last window.
    prepared_wine = os.path.join(home, ".local/share/lumivert/wine/.lumivert-prefix")
    wait_for(lambda: os.path.exists(manifest) and os.path.exists(prepared_wine), step=0.3)
    time.sleep(1)
    window = find_window("AURORA", 10)
    if window is None:
        fail("the installer showed no last window")
        p.kill()
        p.wait()
        return
    shutil.copy(screenshot(), os.path.join(ARGS.shots, "installer-offer.png"))
    # OK has the keyboard; Tab reaches the offer beside it.
    x, y, w, h = geometry(window)
    xdotool("mousemove", x + w // 2, y + h // 3, "key", "Tab", "key", "space")
    wait_for(lambda: os.path.exists(asked), step=0.3)
    if not os.path.exists(asked):
        fail("choosing the offer did not ask pkexec: %s" % open(os.path.join(home, "installer.log")).read())
    else:
        words = open(asked).read().split("\n")
        if words[1:4] != ["--all-users", "--yes", "--text"] or not os.path.isfile(words[0]):
            fail("pkexec was asked for %s" % words)
        time.sleep(1)
        done = find_window("AURORA", 10)
        if done is not None:
            shutil.copy(screenshot(), os.path.join(ARGS.shots, "installer-offer-done.png"))
            x, y, w, h = geometry(done)
            xdotool("mousemove", x + w // 2, y + h // 3, "key", "Return")
    status = ended(p, "the installer after the offer")
    if status != 0:
        fail("the installer ended with status %s" % status)


def hack_number(settings, saver):
    """The 1-based number of the hack that runs `saver` in a settings file."""
    text = open(settings).read()
    at = text.rfind("\nprograms:")
    value = ""
    for line in text[at + 1:].split("\n"):
        value += line[:-1] if line.endswith("\\") else line
        if not line.endswith("\\"):
            break
    hacks = [h for h in value.split(":", 1)[1].split("\\n") if h.strip()]
    for i, h in enumerate(hacks):
        if saver in h:
            return i + 1
    return 0


def tree(folder):
    """Every path under a folder, with each file's bytes."""
    listing = {}
    for root, dirs, files in os.walk(folder):
        for d in dirs:
            listing[os.path.relpath(os.path.join(root, d), folder) + "/"] = None
        for f in files:
            path = os.path.join(root, f)
            listing[os.path.relpath(path, folder)] = open(path, "rb").read()
    return listing


def case_xscreensaver():
    # The action after installing opens the screensaver settings, on the new
    # one: it is xscreensaver's selected hack, and in the user's mode "one"
    # the one the daemon runs.
    home, setup = prepared("xscreensaver", "PostInstall=1\n")
    settings = os.path.join(home, ".xscreensaver")
    with open(settings, "w") as f:
        f.write("# the user's own settings, without a programs list\ntimeout:\t0:30:00\nmode:\t\tone\n"
                "selected:\t0\n")
    os.makedirs(os.path.join(home, ".local/share/applications"))  # the user has this one
    owned(home)
    # A stand-in for xscreensaver's settings program, which notes what it
    # finds selected when the action starts it.
    tools = os.path.join(ARGS.work, "xscreensaver-tools")
    os.makedirs(tools)
    opened = os.path.join(tools, "opened.txt")
    with open(os.path.join(tools, "xscreensaver-settings"), "w") as f:
        f.write("#!/bin/sh\ngrep -e '^mode:' -e '^selected:' \"$HOME/.xscreensaver\" > %s.part\nmv %s.part %s\n" %
                (opened, opened, opened))
    os.chmod(os.path.join(tools, "xscreensaver-settings"), 0o755)
    owned(tools)
    before = tree(home)
    folder = install(home, setup, extra={"PATH": tools + ":/usr/local/bin:/usr/bin:/bin"})
    saver = os.path.join(folder, "AURORA.scr")
    number = hack_number(settings, saver)
    if number < 2:
        fail("the screensaver is not after xscreensaver's own hacks in its list (number %d)" % number)
        return
    wait_for(lambda: os.path.exists(opened), step=0.1)
    seen = open(opened).read() if os.path.exists(opened) else None
    if seen != "mode:\t\tone\nselected:\t%d\n" % (number - 1):
        fail("the settings program opened on %r, not on hack %d of the user's mode" % (seen, number - 1))
    daemon = start(["xscreensaver", "-no-splash"], home, log=os.path.join(home, "xscreensaver.log"))
    try:
        wait_for(lambda: run(["xscreensaver-command", "-time"], home).returncode == 0, step=0.3)
        r = run(["xscreensaver-command", "-activate"], home)
        if r.returncode != 0:
            fail("xscreensaver-command -activate: %s%s" % (r.stdout, r.stderr))
        if wait_colour([(0, 0), (1023, 0), (512, 384), (0, 767), (1023, 767)], COLOUR,
                       "the screensaver xscreensaver runs as the selected one"):
            running = [p for p in processes_of(home) if saver in p]
            if not any("--root" in p for p in running):
                fail("xscreensaver did not run %s --root: %s" % (saver, processes_of(home)))
        run(["xscreensaver-command", "-deactivate"], home)
        wait_for(lambda: not any(saver in p or "AURORA.exe" in p for p in processes_of(home)))
        left = [p for p in processes_of(home) if saver in p or "AURORA.exe" in p or "Lumivert-" in p]
        if left:
            fail("after xscreensaver ended the screensaver, these are left: %s" % left)
    finally:
        run(["xscreensaver-command", "-exit"], home)
        ended(daemon, "xscreensaver -exit")
        none_left(home, "after xscreensaver")

    r = run([setup, "--uninstall", "--yes", "--text"], home)
    if r.returncode != 0:
        fail("--uninstall: %d %s%s" % (r.returncode, r.stdout, r.stderr))
    after = tree(home)
    for name in ("xscreensaver.log", "saver.log"):
        after.pop(name, None)
    after = {k: v for k, v in after.items() if not k.startswith(".cache") and not k.startswith(".fltk")}
    if after != before:
        changed = sorted(set(after.items()) ^ set(before.items()), key=str)
        fail("the uninstall left the home changed: %s" % [k for k, _ in changed])


def start_xscreensaver(home):
    daemon = start(["xscreensaver", "-no-splash"], home, log=os.path.join(home, "xscreensaver.log"))
    wait_for(lambda: run(["xscreensaver-command", "-time"], home).returncode == 0, step=0.3)
    return daemon


def stop_xscreensaver(home, daemon):
    run(["xscreensaver-command", "-exit"], home)
    ended(daemon, "xscreensaver -exit", 10)
    none_left(home, "after xscreensaver", 10)


def case_random():
    """xscreensaver's own choice: random mode, every other hack disabled, and
    a screensaver whose name has a blank (its hack runs a launcher)."""
    name = "AURORA BOREALIS"
    home, setup = prepared("random", saver=name)
    settings = os.path.join(home, ".xscreensaver")
    with open(settings, "w") as f:
        f.write("mode:\t\trandom\ntimeout:\t0:30:00\n")
    owned(home)
    folder = install(home, setup, name)
    # The install gave the file xscreensaver's own list before the new hack
    # (xscreensaver adds any of its hacks missing from a user's list): each
    # of them is disabled, as a user would in xscreensaver-settings.
    lines = open(settings).read().split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("programs:"))
    for i in range(at + 1, len(lines)):
        hack = lines[i]
        if "AURORA-BOREALIS" not in hack and hack.strip() and not hack.lstrip().startswith("-"):
            lines[i] = "-" + hack
        if not hack.endswith("\\"):
            break
    with open(settings, "w") as f:
        f.write("\n".join(lines))
    if hack_number(settings, "lumivert/hacks/AURORA-BOREALIS-") < 2:
        fail("the hack does not run the launcher: %s" % open(settings).read())
    daemon = start_xscreensaver(home)
    try:
        r = run(["xscreensaver-command", "-activate"], home)
        if r.returncode != 0:
            fail("xscreensaver-command -activate: %s%s" % (r.stdout, r.stderr))
        shown = wait_colour([(0, 0), (1023, 0), (512, 384), (0, 767), (1023, 767)], COLOUR,
                            "the screensaver xscreensaver chose in random mode")
        shutil.copy(screenshot(), os.path.join(ARGS.shots, "xscreensaver-random.png"))
        if shown:
            if not any("--root" in p and "AURORA-BOREALIS" in p for p in processes_of(home)):
                fail("xscreensaver did not run the launcher with --root: %s" % processes_of(home))
        run(["xscreensaver-command", "-deactivate"], home)
    finally:
        stop_xscreensaver(home, daemon)
    log = open(os.path.join(home, "xscreensaver.log"), errors="replace").read()
    if "no programs enabled" in log:
        fail("xscreensaver found no hack it could run: %s" % log[-2000:])
    r = run([setup, "--uninstall", "--yes", "--text"], home)
    if r.returncode != 0:
        fail("--uninstall: %d %s%s" % (r.returncode, r.stdout, r.stderr))
    if "AURORA" in open(settings).read() or os.path.exists(os.path.join(home, ".local/share/lumivert")):
        fail("the uninstall left the screensaver's hack or files: %s" % open(settings).read()[-400:])


def changed_box(before, after, area):
    """The box (x, y, w, h) where two screenshots differ within an area."""
    ax, ay, aw, ah = area
    crop = "%dx%d+%d+%d" % (aw, ah, ax, ay)
    box = subprocess.run(["convert", before, after, "-crop", crop, "+repage", "-compose", "difference", "-composite",
                          "-threshold", "5%", "-format", "%@", "info:"], capture_output=True, text=True).stdout.strip()
    size, x, y = box.split("+")
    w, h = size.split("x")
    return ax + int(x), ay + int(y), int(w), int(h)


def double_click_installer(manager, home):
    """Opens Downloads in the file manager under a window manager, finds the
    installer's icon (the place its selection changes) and double-clicks it.
    The installer's question window must come up."""
    downloads = os.path.join(home, "Downloads")
    env = {"XDG_CURRENT_DESKTOP": "XFCE" if manager == "thunar" else "LXDE"}
    fm = start(["dbus-run-session", "--", manager, downloads], home, env,
               log=os.path.join(home, manager + ".log"))
    try:
        window = None
        end = time.time() + 30
        while time.time() < end and window is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", manager],
                                   capture_output=True, text=True).stdout.split()
            window = found[-1] if found else None
            time.sleep(0.3)
        if window is None:
            fail("%s showed no window: %s" % (manager, open(os.path.join(home, manager + ".log")).read()))
            return False
        time.sleep(2)
        xdotool("windowactivate", "--sync", window)
        x, y, w, h = geometry(window)
        # A click on the empty part of the view, then the file selected by
        # its name: the highlight is where its icon is.
        xdotool("mousemove", x + w - 20, y + h - 20, "click", "1")
        plain = screenshot(os.path.join(ARGS.work, manager + "-plain.png"))
        xdotool("type", "Aurora")
        time.sleep(1)
        xdotool("key", "Escape")  # the name's search box goes, the selection stays
        time.sleep(0.5)
        chosen = screenshot(os.path.join(ARGS.work, manager + "-selected.png"))
        # The view, without the menus and toolbars above it and the status
        # line below it, which tell of the selection too.
        bx, by, bw, bh = changed_box(plain, chosen, (x, y + 90, w, h - 130))
        if bw <= 1 or bh <= 1 or bw > w // 2 or not (x <= bx < x + w and y <= by < y + h):
            fail("%s: the installer's icon was not found (%s)" % (manager, (bx, by, bw, bh)))
            return False
        xdotool("mousemove", bx + bw // 2, by + bh // 2, "click", "--repeat", "2", "--delay", "80", "1")
        shutil.copy(chosen, os.path.join(ARGS.shots, "doubleclick-%s.png" % manager))
        # Each of the installer's windows (its question, when the record has
        # one, and what it did) is answered with Return, as a user would.
        shown = 0
        end = time.time() + 60
        manifest = os.path.join(home, ".local/share/lumivert/screensavers/AURORA/.lumivert-manifest")
        while time.time() < end:
            # pcmanfm asks first whether to execute the file: Execute is its default.
            asked = find_window("Execute File", 0.2)
            if asked is not None:
                shutil.copy(screenshot(), os.path.join(ARGS.shots, "doubleclick-%s-execute.png" % manager))
                xdotool("windowactivate", "--sync", asked, "key", "Return")
            window = find_window("AURORA", 1)
            if window is None:
                if shown and os.path.exists(manifest):
                    return True
                continue
            shown += 1
            shutil.copy(screenshot(), os.path.join(ARGS.shots, "doubleclick-%s-%d.png" % (manager, shown)))
            xdotool("windowactivate", "--sync", window, "key", "Return")
            time.sleep(0.5)
        shutil.copy(screenshot(), os.path.join(ARGS.shots, "doubleclick-%s-failed.png" % manager))
        fail("a double-click in %s did not start the installer, or it did not install (%d windows): %s" %
             (manager, shown, processes_of(home)))
        return False
    finally:
        os.killpg(fm.pid, signal.SIGTERM)
        ended(fm, manager, 10)


def case_doubleclick():
    """A downloaded NAME.run started as users start files: a double-click in
    thunar and in pcmanfm, each under a window manager (openbox)."""
    managers = [m for m in ("thunar", "pcmanfm") if shutil.which(m)]
    if not managers or shutil.which("openbox") is None or shutil.which("dbus-run-session") is None:
        note("skipped: the test needs thunar or pcmanfm, openbox and dbus-run-session")
        sys.exit(77)
    for manager in managers:
        home, setup = prepared("doubleclick-" + manager, setup=None)
        downloads = os.path.join(home, "Downloads")
        os.makedirs(downloads)
        run_file = os.path.join(downloads, "Aurora.run")
        shutil.copy(setup, run_file)
        os.chmod(run_file, 0o755)
        owned(home)
        kind = run(["gio", "info", "-a", "standard::content-type", run_file], home).stdout
        if "application/x-executable" not in kind:
            fail("the file managers' type of a Linux installer: %s" % kind)
        wm = start(["openbox"], home, log=os.path.join(home, "openbox.log"))
        try:
            time.sleep(1)
            if double_click_installer(manager, home):
                saver = os.path.join(home, ".local/share/lumivert/screensavers/AURORA/AURORA.scr")
                if not os.path.exists(saver):
                    fail("%s: nothing was installed" % manager)
                r = run([run_file, "--uninstall", "--yes", "--text"], home)
                if r.returncode != 0:
                    fail("--uninstall after %s: %s%s" % (manager, r.stdout, r.stderr))
        finally:
            wm.terminate()
            ended(wm, "openbox", 10)
            for p in processes_of(home):
                try:
                    os.kill(int(p.split()[0]), signal.SIGTERM)
                except OSError:
                    pass
            none_left(home, "after " + manager, 15)


def colour_share(rect, colour):
    """The share of a rectangle's pixels that have the colour."""
    x, y, w, h = rect
    out = subprocess.run(["convert", screenshot(), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-fill", "black",
                          "+opaque", "#" + colour, "-fill", "white", "-opaque", "#" + colour, "-format", "%[fx:mean]",
                          "info:"], capture_output=True, text=True).stdout.strip()
    return float(out or 0)


def system_files(plain):
    """The files of the system's screensaver hosts that carry the name."""
    found = []
    for folder in ("/usr/libexec/xscreensaver", "/usr/lib/xscreensaver", "/usr/share/applications/screensavers",
                   "/usr/share/xscreensaver/config"):
        if os.path.isdir(folder):
            found += [os.path.join(folder, n) for n in os.listdir(folder) if plain in n]
    return sorted(found)


def others_may_run(path):
    """Whether any user reaches `path` and reads it (runs it, when a program
    or a folder): every folder above it open to others."""
    at = os.path.dirname(os.path.realpath(path))
    while True:
        if not os.stat(at).st_mode & stat.S_IXOTH:
            return False
        if at == "/":
            break
        at = os.path.dirname(at)
    mode = os.stat(path).st_mode
    needs = stat.S_IROTH | (stat.S_IXOTH if stat.S_ISDIR(mode) or mode & stat.S_IXUSR else 0)
    return mode & needs == needs


def case_mate():
    """An install for all users, as root through sudo: Debian's
    mate-screensaver runs it, in the preview of its preferences and on
    mate-screensaver-command --activate; the uninstall takes it all away."""
    for program in ("mate-screensaver", "mate-screensaver-command", "mate-screensaver-preferences", "dbus-daemon",
                    "gsettings"):
        if shutil.which(program) is None:
            note("skipped: %s is not installed" % program)
            sys.exit(77)
    if os.getuid() != 0:
        note("skipped: an install for all users needs root")
        sys.exit(77)
    user = pwd.getpwuid(UID).pw_name
    name = "Aurora " + user  # a name of this test user's, for files all users share
    home, setup = prepared("mate", saver=name)
    # The movie's wine is the screensavers' own prefix of this user, which
    # an install for all users does not make: the saver's first start (the
    # preview below) makes it.
    owned(home)
    plain = "lumivert-Aurora-" + user
    if system_files(plain):
        sys.exit("files of an earlier run are in the way: %s" % system_files(plain))
    root_env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root", "SUDO_USER": user, "LANG": "C.UTF-8"}
    # An administrator's mask as sudo keeps it: what is installed for all
    # users must still be every user's to run.
    r = subprocess.run([setup, "--yes", "--text"], env=root_env, capture_output=True, text=True, timeout=120,
                       preexec_fn=lambda: os.umask(0o077))
    folder = "/usr/local/lib/lumivert/screensavers/" + name
    try:
        if r.returncode != 0:
            fail("the install for all users: %d %s%s" % (r.returncode, r.stdout, r.stderr))
            return
        if "installed for all users" not in r.stdout:
            fail("the install does not say it is for all users: %s" % r.stdout)
        made = system_files(plain)
        closed = [p for p in [folder] + made + [os.path.join(folder, name + ".scr")] if not others_may_run(p)]
        if closed:
            fail("what was installed for all users is not every user's to run: %s" % closed)
        kinds = [os.path.basename(os.path.dirname(p)) for p in made]
        if sorted(kinds) != sorted(["xscreensaver", "screensavers", "config"]):
            fail("the system's hosts do not have the launcher, the desktop entry and the description: %s" % made)
        theme = [os.path.basename(p)[:-len(".desktop")] for p in made if p.endswith(".desktop")]
        if not theme:
            return
        # The user's session: a bus, settings in a file, MATE's screensaver
        # told to show this one theme without locking.
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=user_env(home), preexec_fn=as_user, capture_output=True, text=True)
        address, bus_pid = bus.stdout.split("\n")[:2]
        session = {"DBUS_SESSION_BUS_ADDRESS": address, "GSETTINGS_BACKEND": "keyfile", "XDG_CURRENT_DESKTOP": "MATE"}
        try:
            for key, value in (("mode", "'single'"), ("themes", "['screensavers-%s']" % theme[0]),
                               ("lock-enabled", "false"), ("idle-activation-enabled", "false")):
                g = run(["gsettings", "set", "org.mate.screensaver", key, value], home, session)
                if g.returncode != 0:
                    fail("gsettings set %s: %s" % (key, g.stderr))
            prefs = start(["mate-screensaver-preferences"], home, session, log=os.path.join(home, "prefs.log"))
            try:
                window = find_window("Screensaver Preferences", 30)
                if window is None:
                    fail("mate-screensaver-preferences showed no window")
                else:
                    rect = geometry(window)
                    share = 0.0
                    end = time.time() + 2 * MARGIN  # the saver's first start makes its wine ready
                    while time.time() < end and share < 0.05:
                        time.sleep(1)
                        share = colour_share(rect, COLOUR)
                    shutil.copy(screenshot(), os.path.join(ARGS.shots, "mate-preview.png"))
                    if share < 0.05:
                        fail("the preview of mate-screensaver-preferences does not play the movie (%.3f): %s" %
                             (share, processes_of(home)))
            finally:
                os.killpg(prefs.pid, signal.SIGTERM)
                ended(prefs, "mate-screensaver-preferences", 10)
            end = time.time() + MARGIN
            while time.time() < end and any(name in p or plain in p for p in processes_of(home)):
                time.sleep(0.3)
            daemon = start(["mate-screensaver", "--no-daemon"], home, session, log=os.path.join(home, "mate.log"))
            try:
                end = time.time() + MARGIN
                while time.time() < end and run(["mate-screensaver-command", "--query"], home, session).returncode:
                    time.sleep(0.3)
                a = run(["mate-screensaver-command", "--activate"], home, session)
                if a.returncode != 0:
                    fail("mate-screensaver-command --activate: %s%s" % (a.stdout, a.stderr))
                shown = wait_colour([(0, 0), (1023, 0), (512, 384), (0, 767), (1023, 767)], COLOUR,
                                    "the screensaver mate-screensaver activated")
                shutil.copy(screenshot(), os.path.join(ARGS.shots, "mate-activate.png"))
                if shown and not any(plain in p for p in processes_of(home)):
                    fail("mate-screensaver did not run the launcher: %s" % processes_of(home))
                run(["mate-screensaver-command", "--deactivate"], home, session)
            finally:
                os.killpg(daemon.pid, signal.SIGTERM)
                ended(daemon, "mate-screensaver", 10)
        finally:
            try:
                os.kill(int(bus_pid), signal.SIGTERM)
            except (ValueError, OSError):
                pass
            for p in processes_of(home):
                try:
                    os.kill(int(p.split()[0]), signal.SIGTERM)
                except OSError:
                    pass
            none_left(home, "after mate-screensaver", 15)
    finally:
        u = subprocess.run([setup, "--uninstall", "--yes", "--text"], env=root_env, capture_output=True, text=True,
                           timeout=120)
        if u.returncode != 0:
            fail("--uninstall for all users: %d %s%s" % (u.returncode, u.stdout, u.stderr))
        if system_files(plain) or os.path.exists(folder):
            fail("the uninstall left: %s" % (system_files(plain) + [folder] if os.path.exists(folder) else []))


CASES = {"saver": case_saver, "pictures": case_pictures, "installer": case_installer,
         "xscreensaver": case_xscreensaver, "random": case_random, "doubleclick": case_doubleclick,
         "mate": case_mate, "offer": case_offer}


def main():
    global ARGS, UID, GID
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--wine-state", required=True, help="the wine tests' state folder")
    ARGS = parser.parse_args()
    ARGS.program, ARGS.standin = os.path.abspath(ARGS.program), os.path.abspath(ARGS.standin)
    with open(os.path.join(ARGS.wine_state, "state.json")) as f:
        state = json.load(f)
    ARGS.prefix = state["prefix"]
    entry = pwd.getpwnam(state["user"])
    UID, GID = entry.pw_uid, entry.pw_gid
    # In the user's own folder of the run (the wine tests' setup made it),
    # which it can reach wherever the checkout lies.
    ARGS.work = tempfile.mkdtemp(prefix="desktop-%s-" % ARGS.case, dir=state["work"])
    ARGS.shots = os.environ.get("LUMIVERT_SCREENSHOTS", ARGS.work)
    os.makedirs(ARGS.shots, exist_ok=True)
    os.chmod(ARGS.work, 0o755)
    began = time.time()
    try:
        CASES[ARGS.case]()
    finally:
        # What a failed case leaves stays for a look.
        if not failures:
            shutil.rmtree(ARGS.work, ignore_errors=True)
    note("%s: %.1f s" % (ARGS.case, time.time() - began))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
