"""Driving lumivert's windows on an X display with xdotool, for the tests in
this folder: finding windows by title, their geometry and window class,
clicks at client points and keys, and a run of the program in a scratch
folder of its own with the settings file it is given.

Without a window manager the keys go where the X focus is: to the window the
program made active, else to the window under the pointer.
"""
import os
import subprocess
import time


def run(*args, check=True):
    return subprocess.run(list(args), check=check, capture_output=True, text=True).stdout


def visible_windows(title, window_class=None):
    """X window ids of the visible windows with exactly this title (and, when
    given, this window class: under a window manager many windows of its own
    have no title)."""
    if not window_class:
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                              capture_output=True, text=True).stdout.split()
    ours = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^%s$" % window_class],
                          capture_output=True, text=True).stdout.split()
    return [w for w in ours if subprocess.run(["xdotool", "getwindowname", w], capture_output=True,
                                              text=True).stdout.rstrip("\n") == title]


# Waits are limits for a busy machine, not the time a window takes.
MARGIN = 60.0


def find_window(title, timeout=MARGIN, window_class=None):
    """The X window id of a visible window with exactly this title, or None."""
    end = time.time() + timeout
    while time.time() < end:
        found = visible_windows(title, window_class)
        if found:
            return found[-1]
        time.sleep(0.1)
    return None


def gone(title, timeout=MARGIN / 2):
    """Whether no visible window has this title (waiting a little for it to go)."""
    end = time.time() + timeout
    while time.time() < end:
        if not visible_windows(title):
            return True
        time.sleep(0.1)
    return False


def geometry(window):
    """(x, y, width, height) of a window on the screen."""
    values = {}
    for line in run("xwininfo", "-id", window).splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"):
            if line.startswith(key):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X:"], values["Absolute upper-left Y:"], values["Width:"], values["Height:"])


def window_class(window):
    """The WM_CLASS property of a window as written by xprop, e.g. '"lumivert", "Lumivert"'."""
    out = run("xprop", "-id", window, "WM_CLASS", check=False)
    return out.split("=", 1)[1].strip() if "=" in out else "(none)"


def click(origin, at, button=1):
    """A click at a point of a window, (x, y) from the window's top left."""
    subprocess.run(["xdotool", "mousemove", str(origin[0] + at[0]), str(origin[1] + at[1]), "click", str(button)],
                   check=True)
    time.sleep(0.25)


def point(origin, at):
    """The pointer to a point of a window, without a click."""
    subprocess.run(["xdotool", "mousemove", str(origin[0] + at[0]), str(origin[1] + at[1])], check=True)
    time.sleep(0.25)


def type_text(text, leave=True):
    subprocess.run(["xdotool", "type", "--delay", "5", text], check=True)
    if leave:
        subprocess.run(["xdotool", "key", "Tab"], check=True)
    time.sleep(0.25)


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True)
    time.sleep(0.25)


def du(x, y, w, h):
    """The centre of a rectangle in dialog units, in pixels."""
    return (int((x + w / 2) * 6 / 4), int((y + h / 2) * 13 / 8))


class Program:
    """lumivert run in FOLDER/run with FOLDER/config as its settings folder and
    FOLDER as its home; its output goes to FOLDER/output.txt."""

    def __init__(self, program, folder, settings, cwd=None, env=None, wrap=None):
        self.folder = folder
        self.config = os.path.join(folder, "config", "lumivert")
        os.makedirs(self.config, exist_ok=True)
        os.makedirs(os.path.join(folder, ".local", "share"), exist_ok=True)  # GTK keeps its recent files there
        with open(self.ini_path(), "w") as f:
            f.write("[Lumivert]\n" + settings)
        cwd = cwd or os.path.join(folder, "run")
        os.makedirs(cwd, exist_ok=True)
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"), HOME=folder, NO_AT_BRIDGE="1")
        environment.setdefault("LUMIVERT_FILE_CHOOSER", "fltk")
        environment.update(env or {})
        self.log = open(os.path.join(folder, "output.txt"), "w")
        # wrap: a command the program runs under (it execs "$0" "$@").
        self.process = subprocess.Popen((wrap or []) + [os.path.abspath(program)], env=environment, cwd=cwd,
                                        stdout=self.log, stderr=self.log)

    def ini_path(self):
        return os.path.join(self.config, "Lumivert.ini")

    def settings(self):
        """The settings file's keys after the run, as a dict."""
        keys = {}
        with open(self.ini_path()) as f:
            for line in f:
                if "=" in line:
                    name, value = line.rstrip("\n").split("=", 1)
                    keys[name] = value
        return keys

    def wait(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            self.stop()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.log.close()

    def output(self):
        with open(os.path.join(self.folder, "output.txt")) as f:
            return f.read().strip()
