#!/usr/bin/env python3
"""How long a screensaver with a Windows movie takes from its start (the
host's activation) to the movie's first frame in its window, for a user who
never ran wine: the movie is the 32-bit stand-in projector (one colour over
its whole window), played through the real wine on a virtual display.

    bench/first_frame.py BUILD [RUNS]

BUILD is a build folder (lumivert, the 32-bit stand-in). Run as root: the
saver runs as an unprivileged user (LUMIVERT_TEST_USER, else
lumivert-bench, made when missing) in a new home, and the cold runs empty
the system's file cache first. Rows:

  install      the installer's whole run, the prefix prepared in it
  cold         first frame with the file cache dropped and no wine running
  hot          first frame with the cache warm (wine ended with the last run)
  unprepared   first frame when the saver finds no prefix and makes it itself

Each row is the median of RUNS runs (default 3), with the smallest and the
largest.
"""
import ctypes
import os
import pwd
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

COLOUR = (0x20, 0xC0, 0x60)
USER = os.environ.get("LUMIVERT_TEST_USER", "lumivert-bench")


class X:
    """The display, a host window and its pixels, through Xlib."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XGetImage.restype = ctypes.c_void_p
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetPixel.restype = ctypes.c_ulong
        lib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.d = lib.XOpenDisplay(display.encode())
        if not self.d:
            sys.exit("first_frame: cannot open %s" % display)

    def window(self, width, height):
        w = self.lib.XCreateSimpleWindow(self.d, self.lib.XDefaultRootWindow(self.d), 100, 100, width, height, 0, 0,
                                         0x404040)
        self.lib.XMapWindow(self.d, w)
        self.lib.XSync(self.d, 0)
        return w

    def close(self, w):
        self.lib.XDestroyWindow(self.d, w)
        self.lib.XSync(self.d, 0)

    def colour(self, w, x, y):
        image = self.lib.XGetImage(self.d, w, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        p = self.lib.XGetPixel(image, 0, 0)
        self.lib.XDestroyImage(image)
        return (p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF)


def user_entry():
    if subprocess.run(["id", USER], capture_output=True).returncode != 0:
        subprocess.run(["useradd", "--create-home", "--shell", "/bin/sh", USER], check=True)
    return pwd.getpwnam(USER)


def as_user(entry):
    def drop():
        os.setgroups([])
        os.setgid(entry.pw_gid)
        os.setuid(entry.pw_uid)
    return drop


def env_of(home, display):
    return {"HOME": home, "PATH": "/usr/local/bin:/usr/bin:/bin", "DISPLAY": display, "LANG": "C.UTF-8",
            "XDG_DATA_HOME": home + "/.local/share"}


def first_frame(x, saver, home, display, entry):
    """Seconds from the saver's start to the movie's colour at the window's
    corners and centre; the saver is then ended."""
    w = x.window(480, 320)
    points = [(8, 8), (471, 8), (240, 160), (8, 311), (471, 311)]
    began = time.monotonic()
    p = subprocess.Popen([saver, "-window-id", hex(w)], env=env_of(home, display), cwd=home,
                         preexec_fn=as_user(entry), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    took = None
    while time.monotonic() - began < 300:
        if all(x.colour(w, px, py) == COLOUR for px, py in points):
            took = time.monotonic() - began
            break
        time.sleep(0.01)
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=60)
    x.close(w)
    # Every process of the run has ended (wine's server too).
    end = time.monotonic() + 60
    while time.monotonic() < end and running_in(home):
        time.sleep(0.1)
    if took is None:
        sys.exit("first_frame: the movie did not show in 300 s")
    return took


def running_in(home):
    """Whether a process started with this home still runs."""
    needle = ("HOME=" + home + "\0").encode()
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if needle in f.read() + b"\0":
                    return True
        except OSError:
            continue
    return False


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def main():
    if os.geteuid() != 0 or len(sys.argv) < 2:
        sys.exit("usage (as root): bench/first_frame.py BUILD [RUNS]")
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    entry = user_entry()
    work = tempfile.mkdtemp(prefix="first-frame-", dir=entry.pw_dir)
    os.chmod(work, 0o755)
    project = os.path.join(work, "project")
    os.makedirs(os.path.join(project, "config", "lumivert"))
    shutil.copy(os.path.join(build, "windows-i686", "standin-projector.exe"), os.path.join(project, "MOVIE.EXE"))
    with open(os.path.join(project, "config", "lumivert", "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nProjectorFile=%s/MOVIE.EXE\nInstaller=%s/setup.exe\nCompressInstaller=1\n" % (project, project))
    subprocess.run([os.path.join(build, "lumivert"), "-a"], env=dict(os.environ, XDG_CONFIG_HOME=project + "/config"),
                   check=True, capture_output=True)
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = ":" + os.read(read_end, 16).decode().strip()
    os.close(read_end)
    results = {"install": [], "cold": [], "hot": [], "unprepared": []}
    try:
        x = X(display)
        for n in range(runs):
            home = os.path.join(work, "home-%d" % n)
            os.makedirs(home)
            subprocess.run(["chown", "-R", "%d:%d" % (entry.pw_uid, entry.pw_gid), work], check=True)
            began = time.monotonic()
            subprocess.run([project + "/setup.exe", "--yes", "--text"], env=env_of(home, ""), cwd=home,
                           preexec_fn=as_user(entry), check=True, capture_output=True)
            results["install"].append(time.monotonic() - began)
            saver = os.path.join(home, ".local/share/lumivert/screensavers/MOVIE/MOVIE.scr")
            drop_caches()
            results["cold"].append(first_frame(x, saver, home, display, entry))
            results["hot"].append(first_frame(x, saver, home, display, entry))
            shutil.rmtree(os.path.join(home, ".local/share/lumivert/wine"))
            results["unprepared"].append(first_frame(x, saver, home, display, entry))
            shutil.rmtree(home)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("cores %d, load %s" % (os.cpu_count(), open("/proc/loadavg").read().split()[0]))
    print("| Measurement | median | smallest | largest |")
    print("|---|---|---|---|")
    for name, values in results.items():
        print("| %s | %.2f s | %.2f s | %.2f s |" % (name, statistics.median(values), min(values), max(values)))


if __name__ == "__main__":
    main()
