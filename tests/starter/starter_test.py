#!/usr/bin/env python3
"""The idle starter as desktops without a screensaver host run it: the real
installer, starter and screensaver (its movie the wine tests' stand-in
projector) as the desktop tests' unprivileged user, on a display of their own
(ctest runs this through on_xvfb.py), with a session bus of the test's.

    starter_test.py CASE --program LUMIVERT --standin PROJECTOR.exe --wine-state DIR
                         --python SYSTEM-PYTHON --compositor IDLE-NOTIFY-STANDIN

x11       the X server's idle counter: after the delay (a little under `xset s`)
          the screensaver runs full screen, a key press ends it and it does not
          start again at once; an inhibitor that a client holds on
          org.freedesktop.ScreenSaver (which the starter serves here) keeps it
          from starting until the client goes; --stop ends the starter
hosts     it steps aside while xscreensaver runs with the screensaver in its
          list and starts it when xscreensaver has gone; beside mate-screensaver,
          which runs only the system's screensavers, it plays this one
settings  two screensavers share one starter; the settings window of the first
          shows its setting, makes it the one that plays and chooses the delay,
          which the running starter takes; the uninstalls take the starter away
          with the last, and the home is as it was
gnome     under GNOME's compositor (headless mutter with XWayland): the installer
          shows its window through XWayland and starts the starter, whose idle
          watch on org.gnome.Mutter.IdleMonitor starts the screensaver after
          GNOME's idle-delay; a key press through the compositor ends it; GNOME's
          session manager saying idle is inhibited keeps it from starting; the
          installer without any display talks as text
kde       a stand-in of KDE's org.freedesktop.ScreenSaver GetSessionIdleTime and
          of its power management's inhibitions
wayland   a stand-in compositor's ext-idle-notify-v1
"""
import argparse
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "desktop"))
import desktop_test as d  # noqa: E402  the desktop tests' user, programs, display and project

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bus_client.py")
FULL_SCREEN = [(0, 0), (1023, 0), (512, 384), (0, 767), (1023, 767)]
# `xset s` gives the X server's blank delay; the starter starts a little
# before it: a tenth earlier, at least a second.
BLANK = 8
DELAY = 7
fail = d.fail
note = d.note


# --- the session ------------------------------------------------------------------

class Session:
    """A session bus of the user's own and what runs on it, for one case."""

    def __init__(self, home, extra=None):
        self.home = home
        self.extra = dict(extra or {})
        self.runtime = os.path.join(home, "run")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        d.owned(home)
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        self.extra.update({"XDG_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": address})
        self.processes = []
        self.bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address],
                              "bus.log")
        end = time.time() + 10
        while time.time() < end and not os.path.exists(os.path.join(self.runtime, "bus")):
            time.sleep(0.05)

    def env(self, more=None):
        return dict(self.extra, **(more or {}))

    def start(self, args, log=None, more=None, stdin=subprocess.DEVNULL):
        p = d.start(args, self.home, self.env(more), stdin=stdin,
                    log=os.path.join(self.home, log) if log else None)
        self.processes.append(p)
        return p

    def run(self, args, more=None, timeout=60):
        return d.run(args, self.home, self.env(more), timeout=timeout)

    def client(self, *args, more=None):
        """A bus client (bus_client.py) that holds what it offers until ended."""
        p = subprocess.Popen([ARGS.python, ARGS.client] + list(args), env=d.user_env(self.home, self.env(more)),
                             cwd=self.home, preexec_fn=d.as_user, start_new_session=True, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = p.stdout.readline().strip()
        if line != "ready":
            fail("the bus client %s did not start: %s%s" % (args, line, p.stdout.read()))
        self.processes.append(p)
        return p

    def end(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                if p.stdin:
                    p.stdin.close()
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def release(client):
    """Ends a bus client: its connection goes, and what it held with it."""
    client.stdin.close()
    client.wait(timeout=10)


def starter_program(home):
    """The program the autostart entry starts, as a desktop reads its Exec."""
    entry = os.path.join(home, ".config/autostart/lumivert-idle-starter.desktop")
    if not os.path.exists(entry):
        fail("the install wrote no autostart entry %s" % entry)
        return None
    text = open(entry).read()
    exec_line = re.search(r"^Exec=(.*)$", text, re.M).group(1)
    program = exec_line[1:-1] if exec_line.startswith('"') else exec_line
    if not os.access(program, os.X_OK):
        fail("the autostart entry starts %s, which is not a program" % program)
    return program


def saver_runs(home, saver):
    return [p for p in d.processes_of(home) if saver + " -s" in p]


def wait_until(condition, timeout, step=0.2):
    end = time.time() + timeout
    while time.time() < end:
        if condition():
            return True
        time.sleep(step)
    return condition()


def expect_start(home, saver, within, what):
    """The screensaver runs full screen within the time; its start time."""
    if not wait_until(lambda: saver_runs(home, saver), within):
        log = os.path.join(home, "starter.log")
        said = open(log, errors="replace").read()[-2000:] if os.path.exists(log) else "(no starter log)"
        fail("%s: the screensaver did not start within %d s; the starter said:\n%s" % (what, within, said))
        return None
    return time.time()


def expect_no_start(home, saver, during, what):
    if wait_until(lambda: saver_runs(home, saver), during, 0.5):
        fail("%s: the screensaver started: %s" % (what, saver_runs(home, saver)))
        return False
    return True


def key_ends_it(home, saver, what, press=None):
    """A key press ends the screensaver (xdotool on the display, unless
    given); the time of the press."""
    (press or (lambda: d.xdotool("key", "a")))()
    pressed = time.time()
    if not wait_until(lambda: not saver_runs(home, saver), 20):
        fail("%s: a key press did not end the screensaver" % what)
    return pressed


def kept_from_idle(home, saver, what, held_for, release_it, press=None, check=None):
    """While `what` holds, the screensaver does not start; once it is
    released it starts (the session stayed idle), and a key press ends it."""
    expect_no_start(home, saver, held_for, "while " + what)
    if check is not None:
        check()
    release_it()
    if expect_start(home, saver, 20, "once %s went" % what) is not None:
        key_ends_it(home, saver, "after " + what, press)


def status(session, program, more=None):
    r = session.run([program, "--status"], more)
    if r.returncode != 0:
        fail("--status ended with %d: %s" % (r.returncode, r.stderr))
    return r.stdout


def expect_status(text, line, what):
    if not re.search(line, text, re.M):
        fail("%s: --status does not say %r:\n%s" % (what, line, text))


def stop(session, program, starter, more=None):
    r = session.run([program, "--stop"], more)
    if r.returncode != 0:
        fail("--stop ended with %d: %s" % (r.returncode, r.stderr))
    if starter is None:  # started by the installer: not a child of this test
        if not wait_until(lambda: not [p for p in d.processes_of(session.home) if "lumivert-idle-starter" in p], 15):
            fail("--stop did not end the starter")
        return
    status_code = d.ended(starter, "the starter after --stop", 15)
    if status_code not in (0, None):
        fail("the starter ended with status %s" % status_code)


def set_delay(home, seconds):
    """The delay as a settings window sets it: the file replaced whole."""
    path = os.path.join(home, ".config/lumivert/idle-starter.conf")
    lines = [l for l in open(path).read().splitlines() if not l.startswith("Delay=")]
    with open(path + ".new", "w") as f:
        f.write("\n".join(lines[:1] + ["Delay=%d" % seconds] + lines[1:]) + "\n")
    d.owned(path + ".new")
    os.rename(path + ".new", path)


def prepared_install(name, ini=""):
    home, setup = d.prepared(name, ini)
    folder = d.install(home, setup)
    return home, setup, os.path.join(folder, "AURORA.scr")


def idle_from_now():
    """The X server's idle counter starts again: an input event."""
    d.xdotool("mousemove", 100, 100)
    d.xdotool("mousemove", 110, 110)


# --- the cases ----------------------------------------------------------------------

def case_x11():
    home, setup, saver = prepared_install("starter-x11")
    program = starter_program(home)
    session = Session(home)
    again = None
    try:
        shown = status(session, program)
        expect_status(shown, r"^Idle time from: +the X server's idle counter \(MIT-SCREEN-SAVER\)$", "X11")
        expect_status(shown, r"^Starts after: +9 min \(a little under the desktop's blank delay\)$", "X11")
        expect_status(shown, r"^Plays: +%s$" % re.escape(saver), "X11")
        starter = session.start([program], "starter.log")
        time.sleep(1)
        # The X server's delay changes while the starter runs: it follows.
        # The idle time starts again first: the session has been idle since
        # the install, longer than the new delay, and a busy machine may
        # take that long over the status below.
        idle_from_now()
        began = time.time()
        subprocess.run(["xset", "s", str(BLANK)], check=True)
        expect_status(status(session, program), r"^Starts after: +%d s " % DELAY, "after xset s %d" % BLANK)
        started = expect_start(home, saver, DELAY + 20, "after the delay")
        if started is not None:
            if started - began < DELAY - 0.5:
                fail("the screensaver started %.1f s after the last input, before the delay of %d s" %
                     (started - began, DELAY))
            d.wait_colour(FULL_SCREEN, d.COLOUR, "the movie full screen, started by the starter")
            # The user is back, then idle again: it starts again, once the
            # whole delay has passed since the key.
            pressed = key_ends_it(home, saver, "X11")
            again = expect_start(home, saver, DELAY + 20, "idle again after a key ended it")
            if again is not None and again - pressed < DELAY - 0.5:
                fail("the screensaver started again %.1f s after the key that ended it" % (again - pressed))
        # An application keeps the session from going idle while it holds
        # an inhibitor; when it goes, the screensaver starts.
        expect_status(status(session, program), r"^Kept from idle: +no$", "before the inhibitor")
        holder = session.client("inhibit")
        if again is not None:
            key_ends_it(home, saver, "X11, the second time")
        idle_from_now()
        kept_from_idle(home, saver, "an application inhibits idle", DELAY + 6, lambda: release(holder),
                       check=lambda: expect_status(
                           status(session, program),
                           r"^Kept from idle: +by lumivert-test \(a video plays\) through org.freedesktop.ScreenSaver$",
                           "while an application inhibits idle"))
        stop(session, program, starter)
    finally:
        session.end()
    d.none_left(home, "after the starter ended")


def case_hosts():
    home, setup, saver = prepared_install("starter-hosts")
    program = starter_program(home)
    # xscreensaver turns the X server's own blanking off: the delay is set.
    delay = 10
    set_delay(home, delay)
    session = Session(home)
    try:
        daemon = session.start(["xscreensaver", "-no-splash"], "xscreensaver.log")
        wait_until(lambda: session.run(["xscreensaver-command", "-time"]).returncode == 0, 20)
        expect_status(status(session, program), r"^Screensaver host: xscreensaver, which lists the screensaver$",
                      "xscreensaver")
        starter = session.start([program], "starter.log")
        idle_from_now()
        expect_no_start(home, saver, delay + 5, "while xscreensaver runs")
        # xscreensaver goes while the session stays idle: the starter takes over.
        session.run(["xscreensaver-command", "-exit"])
        d.ended(daemon, "xscreensaver -exit", 10)
        if expect_start(home, saver, 20, "after xscreensaver went") is not None:
            key_ends_it(home, saver, "after xscreensaver went")

        # mate-screensaver runs only the system's screensavers: the starter
        # plays this one, a user's own, before mate-screensaver blanks.
        mate = session.start(["mate-screensaver", "--no-daemon"], "mate-screensaver.log")
        if not wait_until(lambda: "mate-screensaver" in status(session, program), 20):
            fail("mate-screensaver did not come up on the session bus: %s" %
                 open(os.path.join(home, "mate-screensaver.log")).read())
        expect_status(status(session, program),
                      r"^Screensaver host: mate-screensaver, which does not list the screensaver$", "mate-screensaver")
        idle_from_now()
        began = time.time()
        started = expect_start(home, saver, delay + 20, "while mate-screensaver runs without the screensaver")
        if started is not None:
            if started - began < delay - 0.5:
                fail("beside mate-screensaver the screensaver started %.1f s after the last input" % (started - began))
            key_ends_it(home, saver, "beside mate-screensaver")
        mate.terminate()
        d.ended(mate, "mate-screensaver", 10)
        stop(session, program, starter)
    finally:
        session.end()
    d.none_left(home, "after the starter ended")


def second_installer(home, name):
    """Another screensaver of the same stand-in projector, named NAME."""
    folder = os.path.join(home, "project-" + name.lower())
    os.makedirs(os.path.join(folder, "config", "lumivert"))
    shutil.copy(ARGS.standin, os.path.join(folder, name + ".EXE"))
    setup = os.path.join(folder, name.lower() + "-setup.exe")
    with open(os.path.join(folder, "config", "lumivert", "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nProjectorFile=%s\nInstaller=%s\n" % (os.path.join(folder, name + ".EXE"), setup))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
    r = subprocess.run([ARGS.program, "-a"], env=env, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("lumivert -a failed: %s%s" % (r.stdout, r.stderr))
    return setup


def settings_file(home):
    path = os.path.join(home, ".config/lumivert/idle-starter.conf")
    values = {}
    if os.path.exists(path):
        for line in open(path).read().splitlines():
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                values.setdefault(key, []).append(value)
    return values


def window_colours(rect):
    """How many colours the screen shows in the rectangle."""
    x, y, w, h = rect
    out = subprocess.run(["convert", d.screenshot(), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-format",
                          "%k", "info:"], capture_output=True, text=True).stdout.strip()
    return int(out or 0)


def screen_signature():
    return subprocess.run(["identify", "-format", "%#", d.screenshot()], capture_output=True, text=True).stdout


def case_settings():
    home = d.new_home("starter-settings")
    aurora_setup = d.installer(os.path.join(home, "project"))
    borealis_setup = second_installer(home, "BOREALIS")
    d.owned(home)
    before = d.tree(home)
    aurora = os.path.join(d.install(home, aurora_setup), "AURORA.scr")
    r = d.run([borealis_setup, "--yes", "--text"], home)
    if r.returncode != 0:
        sys.exit("the second install failed: %s%s" % (r.stdout, r.stderr))
    borealis = os.path.join(home, ".local/share/lumivert/screensavers/BOREALIS/BOREALIS.scr")
    values = settings_file(home)
    if values.get("Saver") != [aurora, borealis] or values.get("Plays") != [borealis]:
        fail("after two installs the starter does not serve both, the last playing: %s" % values)
    program = starter_program(home)
    # A blank delay this case never reaches: the installs (each prepares
    # wine) take longer than a short one, and a screensaver the starter
    # started would take the keys meant for the settings window.
    subprocess.run(["xset", "s", "600"], check=True)
    idle_from_now()
    session = Session(home)
    try:
        starter = session.start([program], "starter.log")
        time.sleep(1)
        # AURORA's settings window: its setting is there; the keyboard checks
        # the box and chooses two minutes.
        p = session.start([aurora, "-c"], "settings.log")
        window = d.find_window("AURORA")
        if window is None:
            fail("-c showed no window titled AURORA")
        else:
            x, y, w, h = d.geometry(window)
            # The keys once the window is drawn (on a busy machine that takes
            # a while after it is mapped).
            if not wait_until(lambda: window_colours((x, y, w, h)) >= 8, d.MARGIN, 0.3):
                fail("the settings window was not drawn")
            shot = d.screenshot(os.path.join(ARGS.work, "settings-window.png"))
            subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                            os.path.join(ARGS.shots, "idle-starter-setting.png")], check=True)
            d.xdotool("mousemove", x + w // 2, y + 10)
            for key in ("Tab", "space", "Tab"):
                d.xdotool("key", key)
            # The list opens on Space; its items are chosen once it is shown.
            closed = screen_signature()
            d.xdotool("key", "space")
            if not wait_until(lambda: screen_signature() != closed, d.MARGIN, 0.3):
                fail("Space on the delay's list did not open it")
            for key in ("Down", "Down", "Return"):
                d.xdotool("key", key)
            subprocess.run(["convert", d.screenshot(), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                            os.path.join(ARGS.shots, "idle-starter-setting-chosen.png")], check=True)
            d.xdotool("key", "Return")
            if d.ended(p, "-c closed with Return") not in (0, None):
                fail("-c ended with status %s" % p.returncode)
        values = settings_file(home)
        if values.get("Plays") != [aurora] or values.get("Delay") != ["120"]:
            fail("the settings window did not make AURORA play after 2 minutes: %s" % values)
        if not wait_until(lambda: "Starts after:    2 min (chosen" in status(session, program), 10):
            fail("the running starter did not take the new setting:\n%s" % status(session, program))
        expect_status(status(session, program), r"^Plays: +%s$" % re.escape(aurora), "after the settings window")

        # The uninstalls: the first leaves the starter to the other; the
        # last takes it away, and the running starter ends by itself.
        r = d.run([borealis_setup, "--uninstall", "--yes", "--text"], home)
        if r.returncode != 0:
            fail("the uninstall of BOREALIS: %d %s%s" % (r.returncode, r.stdout, r.stderr))
        values = settings_file(home)
        if values.get("Saver") != [aurora] or values.get("Plays") != [aurora]:
            fail("after BOREALIS went, the starter does not serve AURORA alone: %s" % values)
        time.sleep(1)
        if starter.poll() is not None:
            fail("the starter ended while a screensaver was left")
        r = d.run([aurora_setup, "--uninstall", "--yes", "--text"], home)
        if r.returncode != 0:
            fail("the uninstall of AURORA: %d %s%s" % (r.returncode, r.stdout, r.stderr))
        if d.ended(starter, "the starter after the last uninstall", 15) not in (0, None):
            fail("the starter ended with status %s after the last uninstall" % starter.returncode)
    finally:
        session.end()
    shutil.rmtree(os.path.join(home, "run"), ignore_errors=True)
    after = {k: v for k, v in d.tree(home).items()
             if not k.endswith(".log") and not k.startswith(".cache") and not k.startswith(".fltk")}
    if after != before:
        changed = sorted(set(after.items()) ^ set(before.items()), key=str)
        fail("the uninstalls left the home changed: %s" % sorted({k for k, _ in changed}))
    d.none_left(home, "after the last uninstall")


class Mutter:
    """GNOME's compositor without a screen: a virtual monitor, XWayland, its
    D-Bus services on the session's bus."""

    def __init__(self, session):
        self.session = session
        env = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland", "DISPLAY": ""}
        self.process = session.start(["mutter", "--headless", "--wayland", "--virtual-monitor", "1024x768"],
                                     "mutter.log", env)
        log = os.path.join(session.home, "mutter.log")
        self.display = self.wayland = None
        end = time.time() + 30
        while time.time() < end and (self.display is None or self.wayland is None):
            text = open(log).read() if os.path.exists(log) else ""
            found = re.search(r"Using public X11 display (:\d+)", text)
            self.display = found.group(1) if found else None
            found = re.search(r"Using Wayland display name '([^']+)'", text)
            self.wayland = found.group(1) if found else None
            time.sleep(0.2)
        auth = [os.path.join(session.runtime, n) for n in os.listdir(session.runtime)
                if n.startswith(".mutter-Xwaylandauth.")]
        self.ready = self.display is not None and self.wayland is not None and bool(auth)
        self.env = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": self.wayland or "",
                    "DISPLAY": self.display or "", "XAUTHORITY": auth[0] if auth else ""}

    def x(self, *args):
        """An X client on XWayland, as the user."""
        return d.run(list(args), self.session.home, self.session.env(self.env), timeout=30)

    def find(self, title):
        """The shown window titled so (a reparenting window manager frames it), or None."""
        found = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title).stdout.split()
        return found[-1] if found else None

    def colour(self, window, x, y):
        """The colour (RRGGBB) at a point of a window on XWayland."""
        shot = os.path.join(self.session.home, "window.png")
        self.x("import", "-window", window, shot)
        return subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "-format", "%[hex:p{0,0}]", "info:"],
                              capture_output=True, text=True).stdout.strip()[:6].upper()

    def windows(self):
        """The top-level windows on XWayland that are shown: (id, name, geometry)."""
        out = self.x("xwininfo", "-root", "-children").stdout
        found = []
        for line in out.splitlines():
            m = re.match(r'\s+(0x[0-9a-f]+) "([^"]*)".*\)\s+(\d+x\d+\+-?\d+\+-?\d+)', line)
            if m and "IsViewable" in self.x("xwininfo", "-id", m.group(1)).stdout:
                found.append((m.group(1), m.group(2), m.group(3)))
        return found


def case_gnome():
    home, setup = d.prepared("starter-gnome", "MsgActive=11111\nMsgQuestion=Install AURORA now?\n")
    session = Session(home)
    try:
        mutter = Mutter(session)
        if not mutter.ready:
            fail("mutter did not come up with XWayland: %s" % open(os.path.join(home, "mutter.log")).read())
            return

        # The installer, started without a terminal in a Wayland session,
        # shows its window through XWayland; Return answers.
        installer = session.start([setup], "installer.log", mutter.env)
        folder = os.path.join(home, ".local/share/lumivert/screensavers/AURORA")
        saver = os.path.join(folder, "AURORA.scr")
        if not wait_until(lambda: mutter.find("AURORA") is not None, 30, 0.5):
            fail("the installer under Wayland showed no window through XWayland: %s" %
                 open(os.path.join(home, "installer.log")).read())
        end = time.time() + 60
        while time.time() < end and installer.poll() is None:
            window = mutter.find("AURORA")
            if window is not None:
                mutter.x("xdotool", "windowactivate", "--sync", window)
                mutter.x("xdotool", "key", "Return")
            time.sleep(0.7)
        if d.ended(installer, "the installer's windows under Wayland", 5) != 0:
            fail("the installer under Wayland did not install: %s" % open(os.path.join(home, "installer.log")).read())
        program = starter_program(home)

        # The install started the starter for this session.
        if not wait_until(lambda: "Runs here:       yes" in status(session, program, mutter.env), 10):
            fail("the install did not start the starter under GNOME:\n%s" % status(session, program, mutter.env))
        shown = status(session, program, mutter.env)
        expect_status(shown, r"^Idle time from: +GNOME's idle monitor \(org.gnome.Mutter.IdleMonitor\)$", "GNOME")
        expect_status(shown, r"^Desktop blanks: +after 5 min, GNOME's screen blank delay", "GNOME")
        # GNOME's delay changes while the starter runs: it follows.
        r = session.run(["gsettings", "set", "org.gnome.desktop.session", "idle-delay", str(BLANK)])
        if r.returncode != 0:
            fail("gsettings set idle-delay: %s" % r.stderr)
        expect_status(status(session, program, mutter.env), r"^Starts after: +%d s " % DELAY, "GNOME")

        press = lambda: session.client("key")  # noqa: E731  a key press through the compositor
        press()
        began = time.time()
        started = expect_start(home, saver, DELAY + 20, "GNOME's idle watch")
        if started is not None:
            if started - began < DELAY - 0.5:
                fail("under GNOME the screensaver started %.1f s after the last input" % (started - began))
            full = wait_until(lambda: any(n == "AURORA" and g == "1024x768+0+0" for _, n, g in mutter.windows()), 20)
            if not full:
                fail("under GNOME the screensaver shows no full-screen window through XWayland: %s" % mutter.windows())
            else:
                window = [w for w, n, g in mutter.windows() if n == "AURORA"][0]
                if not wait_until(lambda: mutter.colour(window, 512, 384) == d.COLOUR, 30, 1):
                    fail("under GNOME the screensaver's window does not show the movie: %s at its middle" %
                         mutter.colour(window, 512, 384))
            key_ends_it(home, saver, "GNOME", press)

        # GNOME's session manager says idle is inhibited.
        inhibitor = session.client("gnome-inhibitor")
        press()
        kept_from_idle(home, saver, "GNOME's session manager inhibits idle", DELAY + 6, lambda: release(inhibitor),
                       press, lambda: expect_status(
                           status(session, program, mutter.env),
                           r"^Kept from idle: +by an application, through GNOME's session manager$", "GNOME inhibitor"))
        stop(session, program, None, mutter.env)

        # Without any display the installer talks as text, even without a terminal.
        r = session.run([setup, "--yes"], {"XDG_CURRENT_DESKTOP": "GNOME", "WAYLAND_DISPLAY": "", "DISPLAY": ""})
        if r.returncode != 0 or "The screensaver is installed." not in r.stdout:
            fail("without a display the installer did not talk as text: %d %s%s" % (r.returncode, r.stdout, r.stderr))
    finally:
        session.end()
    d.none_left(home, "after the GNOME session")


def case_kde():
    home, setup, saver = prepared_install("starter-kde")
    program = starter_program(home)
    kde = {"XDG_CURRENT_DESKTOP": "KDE"}
    session = Session(home, kde)
    state = os.path.join(home, "kde-state")
    os.makedirs(state)
    with open(os.path.join(home, ".config/kscreenlockerrc"), "w") as f:
        f.write("[Daemon]\nTimeout=2\n")
    d.owned(home)
    active = os.path.join(state, "active")
    try:
        open(active, "w").close()
        session.client("kde", state)
        shown = status(session, program)
        expect_status(shown, r"^Idle time from: +KDE's session idle time", "KDE")
        expect_status(shown, r"^Desktop blanks: +after 2 min, KDE's screen locking delay", "KDE")
        # The delay chosen in a settings window, not a tenth under the locker's.
        set_delay(home, 10)
        starter = session.start([program], "starter.log")
        os.utime(active)
        began = time.time()
        started = expect_start(home, saver, 30, "KDE's idle time")
        if started is not None and started - began < 9.5:
            fail("under KDE the screensaver started %.1f s after the last input, before 10 s" % (started - began))
        key_ends_it(home, saver, "KDE")
        os.utime(active)
        open(os.path.join(state, "inhibited"), "w").close()
        kept_from_idle(home, saver, "KDE's power management holds an inhibition", 16,
                       lambda: os.remove(os.path.join(state, "inhibited")))
        stop(session, program, starter)
    finally:
        session.end()
    d.none_left(home, "after the KDE session")


def case_wayland():
    home, setup, saver = prepared_install("starter-wayland")
    program = starter_program(home)
    # This display stands for XWayland, the stand-in for the compositor.
    sway = {"XDG_CURRENT_DESKTOP": "sway", "XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "lumivert-test"}
    session = Session(home, sway)
    try:
        compositor = subprocess.Popen([ARGS.compositor, "lumivert-test"], env=d.user_env(home, session.env()),
                                      preexec_fn=d.as_user, start_new_session=True, stdout=subprocess.PIPE, text=True)
        session.processes.append(compositor)
        if compositor.stdout.readline().strip() != "ready":
            fail("the stand-in compositor did not start")
            return
        expect_status(status(session, program),
                      r"^Idle time from: +the compositor's idle notification \(ext-idle-notify-v1\)$", "Wayland")
        starter = session.start([program], "starter.log")
        line = compositor.stdout.readline().strip()
        if line != "notification for %d ms" % (600 * 1000 - 60 * 1000):
            fail("the starter asked the compositor for %r, not for the default delay of 540 s" % line)
        # The delay set to ten seconds: the starter asks again.
        set_delay(home, 10)
        line = compositor.stdout.readline().strip()
        if line != "notification for 10000 ms":
            fail("after the delay changed the starter asked for %r" % line)
        began = time.time()
        started = expect_start(home, saver, 30, "the compositor's idle notification")
        if started is not None and started - began < 9.5:
            fail("the screensaver started %.1f s after the notification, before its 10 s" % (started - began))
        # Input the compositor sees (the screensaver's window gets none under
        # Wayland): the starter ends the screensaver.
        key_ends_it(home, saver, "Wayland", lambda: compositor.send_signal(signal.SIGUSR1))
        if compositor.stdout.readline().strip() != "active":
            fail("the stand-in compositor did not take the input")
        expect_no_start(home, saver, 7, "just after the user came back")
        stop(session, program, starter)
    finally:
        session.end()
    d.none_left(home, "after the Wayland session")


CASES = {"x11": case_x11, "hosts": case_hosts, "settings": case_settings, "gnome": case_gnome, "kde": case_kde,
         "wayland": case_wayland}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--wine-state", required=True)
    parser.add_argument("--python", required=True, help="the system's python3, with python3-dbus and python3-gi")
    parser.add_argument("--compositor", required=True, help="the stand-in compositor of ext-idle-notify-v1")
    ARGS = parser.parse_args()
    ARGS.program, ARGS.standin = os.path.abspath(ARGS.program), os.path.abspath(ARGS.standin)
    with open(os.path.join(ARGS.wine_state, "state.json")) as f:
        state = json.load(f)
    ARGS.prefix = state["prefix"]
    ARGS.shots = os.path.join(os.path.dirname(os.path.abspath(ARGS.program)), "screenshots")
    os.makedirs(ARGS.shots, exist_ok=True)
    entry = pwd.getpwnam(state["user"])
    d.UID, d.GID = entry.pw_uid, entry.pw_gid
    ARGS.work = tempfile.mkdtemp(prefix="lumivert-starter-%s-" % ARGS.case)
    os.chmod(ARGS.work, 0o755)
    # What the test user runs of the checkout and the build, where it can
    # reach them (a checkout in root's home is closed to it).
    ARGS.client = os.path.join(ARGS.work, os.path.basename(CLIENT))
    shutil.copy(CLIENT, ARGS.client)
    compositor = os.path.join(ARGS.work, os.path.basename(ARGS.compositor))
    shutil.copy(ARGS.compositor, compositor)
    ARGS.compositor = compositor
    d.ARGS = ARGS
    began = time.time()
    try:
        CASES[ARGS.case]()
    finally:
        if not d.failures:
            shutil.rmtree(ARGS.work, ignore_errors=True)
    note("%s: %.1f s" % (ARGS.case, time.time() - began))
    sys.exit(1 if d.failures else 0)


if __name__ == "__main__":
    main()
