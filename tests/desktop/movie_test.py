#!/usr/bin/env python3
"""A Windows movie as users have it, played by the installed screensaver
through the real wine on an X display (ctest runs this through on_xvfb.py),
as the unprivileged user of the wine tests, in a home of its own:

    movie_test.py CASE --program LUMIVERT --standin PROJECTOR.exe
                  --standin32 PROJECTOR32.exe --wine-state DIR

first-wine      a user who never ran wine installs a saver with a 32-bit movie
                (every Director projector is one): the installer prepares the
                screensavers' own wine prefix and shows nothing of wine's; the
                saver plays the movie in its window and nothing else appears;
                the uninstall of the last saver removes the prefix
without-wine32  64-bit wine alone (its 32-bit half hidden in a mount namespace):
                the installer installs and says what to install; the saver
                writes that into its window instead of playing; once wine32 is
                there, the saver plays at its next start without a reinstall
crash           a movie that crashes at once: no crash dialog keeps it on the
                screen; the saver says in its window that it could not start it
killed          a SIGKILL of the saver ends the movie's processes too
two-screens     xscreensaver on a display of two X screens: the movie on one,
                the preview picture on the other, and nothing left after
                xscreensaver ends them
"""
import argparse
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
from desktop_test import MARGIN, fail, note, processes_of, wait_for  # noqa: E402

# What the installer and the saver say when wine's 32-bit half is missing.
WINE32_COMMANDS = "sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install wine32:i386"
# Where Debian's wine keeps its 32-bit half (wine32:i386, libwine:i386).
WINE32_LOADER = "/usr/lib/wine/wine"
WINE32_LIBRARIES = "/usr/lib/i386-linux-gnu/wine"
PREVIEW_COLOUR = "C800C8"  # the preview picture of desktop_test's project


def clean_env(home, extra=None):
    """A user's session: no WINEPREFIX, no wine variables of the tests."""
    env = dt.user_env(home, extra)
    for name in ("WINEPREFIX", "WINEDLLOVERRIDES"):
        env.pop(name, None)
    return env


def start(args, home, log, extra=None, without_wine32=False):
    out = open(log, "w")
    if without_wine32:
        return subprocess.Popen(hidden_wine32(args), env=clean_env(home, extra), cwd=home, start_new_session=True,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
    return subprocess.Popen(args, env=clean_env(home, extra), cwd=home, preexec_fn=dt.as_user,
                            start_new_session=True, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)


def run(args, home, without_wine32=False, timeout=2 * MARGIN):
    if without_wine32:
        return subprocess.run(hidden_wine32(args), env=clean_env(home), cwd=home, capture_output=True, text=True,
                              timeout=timeout)
    return subprocess.run(args, env=clean_env(home), cwd=home, preexec_fn=dt.as_user, capture_output=True,
                          text=True, timeout=timeout)


def hidden_wine32(args):
    """The command as the user, in a mount namespace where wine's 32-bit
    half is gone, as on a machine with 64-bit wine alone: its loader is a
    file that cannot be run, its libraries an empty folder (the same ones
    each time, as an installed wine stays the same)."""
    blank, empty = os.path.join(dt.ARGS.work, "blank"), os.path.join(dt.ARGS.work, "empty")
    if not os.path.exists(blank):
        open(blank, "w").close()
        os.chmod(blank, 0o644)
        os.mkdir(empty, 0o755)
    script = ("mount --bind %s %s && mount --bind %s %s && "
              "exec setpriv --reuid=%d --regid=%d --clear-groups -- \"$@\"" % (empty, WINE32_LIBRARIES, blank,
                                                                              WINE32_LOADER, dt.UID, dt.GID))
    return ["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh"] + list(args)


def installer(name, standin):
    home = dt.new_home(name)
    shutil.copy(standin, os.path.join(dt.ARGS.work, "standin-%s.exe" % name))
    saved, dt.ARGS.standin = dt.ARGS.standin, os.path.join(dt.ARGS.work, "standin-%s.exe" % name)
    try:
        setup = dt.installer(os.path.join(home, "project"))
    finally:
        dt.ARGS.standin = saved
    dt.owned(home)
    return home, setup


def prefix_of(home):
    return os.path.join(home, ".local/share/lumivert/wine")


def prefix_state(home):
    try:
        with open(os.path.join(prefix_of(home), ".lumivert-prefix")) as f:
            return dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line and line[0] != "#")
    except OSError:
        return {}


def in_host_window(home, saver, log, extra=None, without_wine32=False):
    host = dt.HostWindow(200, 150, 480, 320)
    p = start([saver, "-window-id", hex(host.id)], home, log, extra, without_wine32)
    return host, p


def end_saver(p, home, what):
    p.send_signal(signal.SIGTERM)
    dt.ended(p, what)
    dt.none_left(home, what)


def white_pixels(rect):
    """How many pixels of the screen's rectangle are white (a notice's text)."""
    x, y, w, h = rect
    shot = dt.screenshot()
    out = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-fill", "black",
                          "-fuzz", "20%", "+opaque", "white", "-format", "%[fx:int(mean*w*h)]", "info:"],
                         capture_output=True, text=True).stdout.strip()
    return int(out) if out.isdigit() else 0


# --- the cases ------------------------------------------------------------------

def case_first_wine():
    home, setup = installer("first-wine", dt.ARGS.standin32)
    before = dt.tree(home)
    shown = dt.viewable_toplevels()
    # The install, with what the screen shows meanwhile: nothing of wine's.
    p = start([setup, "--yes", "--text"], home, os.path.join(dt.ARGS.work, "first-wine-install.log"))
    new = set()
    while p.poll() is None:
        new |= dt.viewable_toplevels() - shown
        time.sleep(0.2)
    output = open(os.path.join(dt.ARGS.work, "first-wine-install.log")).read()
    if p.returncode != 0:
        fail("the install ended with %d:\n%s" % (p.returncode, output))
        return
    if new:
        fail("windows appeared on the screen while the installer prepared wine: %s" % sorted(new))
    state = prefix_state(home)
    if state.get("Runs") != "32 64":
        fail("the prepared prefix does not run both kinds of program: %s" % state)
    if os.path.exists(os.path.join(home, ".wine")):
        fail("the installer made the user's own ~/.wine")
    folder = os.path.join(home, ".local/share/lumivert/screensavers/AURORA")
    manifest = open(os.path.join(folder, ".lumivert-manifest")).read()
    if "WinePrefix=%s\n" % prefix_of(home) not in manifest:
        fail("the manifest does not list the prefix:\n" + manifest)
    if "plays through" not in output or "wine32" in output:
        fail("the installer does not say the movie plays through wine:\n" + output)

    # The saver: the movie in the host's window, and no other window.
    host, p = in_host_window(home, os.path.join(folder, "AURORA.scr"), os.path.join(home, "saver.log"))
    if dt.wait_colour(dt.inside(host.rect), dt.COLOUR, "the 32-bit movie in the host's window"):
        new = dt.viewable_toplevels() - shown - {hex(host.id)}
        if new:
            fail("the saver showed windows of its own: %s" % sorted(new))
    end_saver(p, home, "SIGTERM to the 32-bit movie")
    host.close()
    if os.path.exists(os.path.join(home, ".wine")):
        fail("the saver made the user's own ~/.wine")

    # The last saver's uninstall removes the prefix: the home is as it was.
    r = run([setup, "--uninstall", "--yes", "--text"], home)
    if r.returncode != 0:
        fail("--uninstall: %d %s%s" % (r.returncode, r.stdout, r.stderr))
    after = {k: v for k, v in dt.tree(home).items() if not k.startswith((".cache", ".fltk", "saver.log"))}
    if after != before:
        fail("the uninstall left the home changed: %s" % sorted(set(after) ^ set(before)))


def case_without_wine32():
    if os.getuid() != 0 or not os.path.exists(WINE32_LOADER) or not os.path.isdir(WINE32_LIBRARIES):
        note("skipped: needs root (a mount namespace) and Debian's wine32 (%s)" % WINE32_LOADER)
        sys.exit(77)
    if subprocess.run(["unshare", "-m", "--propagation", "private", "true"], capture_output=True).returncode != 0:
        note("skipped: no private mount namespace can be made here (in a chroot the root is no mount point)")
        sys.exit(77)
    home, setup = installer("without-wine32", dt.ARGS.standin32)
    r = run([setup, "--yes", "--text"], home, without_wine32=True)
    if r.returncode != 0:
        fail("without wine32 the install ended with %d:\n%s%s" % (r.returncode, r.stdout, r.stderr))
        return
    said = r.stdout + r.stderr
    if WINE32_COMMANDS not in said or "32-bit" not in said or "plays through" in said:
        fail("without wine32 the installer does not say what to install:\n" + said)
    if prefix_state(home).get("Runs") != "64":
        fail("without wine32 the prefix's state says %s" % prefix_state(home))
    folder = os.path.join(home, ".local/share/lumivert/screensavers/AURORA")
    saver = os.path.join(folder, "AURORA.scr")
    marker = os.path.join(home, "starts.txt")
    extra = {"LUMIVERT_TEST_MARKER": "Z:" + marker.replace("/", "\\")}

    # The saver says in its window what is missing (and on its standard
    # error, for the host's log); the movie never starts.
    log = os.path.join(home, "saver-without.log")
    host, p = in_host_window(home, saver, log, extra, without_wine32=True)
    if not wait_for(lambda: WINE32_COMMANDS in open(log).read(), step=0.3):
        fail("without wine32 the saver does not say what to install:\n" + open(log).read())
    elif not wait_for(lambda: white_pixels(host.rect) > 200, step=0.5):
        fail("without wine32 the saver's window shows no message")
    if os.path.exists(marker):
        fail("without wine32 the movie was started")
    if p.poll() is not None:
        fail("without wine32 the saver ended (%s) instead of showing the message" % p.returncode)
    end_saver(p, home, "SIGTERM to the saver's message")

    # wine32 is there: the next start plays, with no reinstall.
    p = start([saver, "-window-id", hex(host.id)], home, os.path.join(home, "saver-with.log"), extra)
    if dt.wait_colour(dt.inside(host.rect), dt.COLOUR, "the movie once wine32 is installed", 3 * MARGIN):
        if prefix_state(home).get("Runs") != "32 64":
            fail("once wine32 is there the prefix's state says %s" % prefix_state(home))
    end_saver(p, home, "SIGTERM once wine32 is there")
    host.close()


def case_crash():
    home, setup = installer("crash", dt.ARGS.standin32)
    folder = dt.install(home, setup)
    log = os.path.join(home, "saver.log")
    marker = os.path.join(home, "starts.txt")
    host, p = in_host_window(home, os.path.join(folder, "AURORA.scr"), log,
                             {"LUMIVERT_TEST_CRASH": "1", "LUMIVERT_TEST_MARKER": "Z:" + marker.replace("/", "\\")})
    # A crash dialog would keep the movie's desktop open: the saver would
    # never see the movie end, three times, and say so.
    if not wait_for(lambda: "ended at once" in open(log).read(), 2 * MARGIN, 0.3):
        fail("the crashing movie did not end by itself: %s" % open(log).read())
    elif not wait_for(lambda: white_pixels(host.rect) > 200, step=0.5):
        fail("after the movie crashed, the saver's window shows no message")
    starts = len(open(marker).read().splitlines()) if os.path.exists(marker) else 0
    if starts != 3:
        fail("the crashing movie was started %d times, not 3" % starts)
    end_saver(p, home, "SIGTERM after the movie crashed")
    host.close()


def case_killed():
    home, setup = installer("killed", dt.ARGS.standin)
    folder = dt.install(home, setup)
    host, p = in_host_window(home, os.path.join(folder, "AURORA.scr"), os.path.join(home, "saver.log"))
    if dt.wait_colour(dt.inside(host.rect), dt.COLOUR, "the movie before the kill"):
        movie = [q for q in processes_of(home) if "AURORA.EXE" in q.upper() and "AURORA.SCR" not in q.upper()]
        if not movie:
            fail("no movie process before the kill: %s" % processes_of(home))
    p.send_signal(signal.SIGKILL)
    p.wait()
    dt.none_left(home, "after a SIGKILL of the saver")
    host.close()


def case_two_screens():
    home, setup = installer("two-screens", dt.ARGS.standin)
    folder = dt.install(home, setup)
    saver = os.path.join(folder, "AURORA.scr")
    number = dt.hack_number(os.path.join(home, ".xscreensaver"), saver)
    xvfb, display = two_screens()
    if xvfb is None:
        fail("Xvfb with two screens did not start")
        return
    env = {"DISPLAY": display}

    def screen_colour(screen, x, y):
        """The colour at a point of one X screen; "" while the server does
        not answer (xscreensaver grabs it while it fades)."""
        shot = os.path.join(dt.ARGS.work, "screen-%d.png" % screen)
        if subprocess.run(["import", "-display", "%s.%d" % (display, screen), "-window", "root", shot],
                          capture_output=True).returncode != 0:
            return ""
        return subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "-format", "%[hex:p{0,0}]", "info:"],
                              capture_output=True, text=True).stdout.strip()[:6].upper()

    daemon = start(["xscreensaver", "-no-splash"], home, os.path.join(home, "xscreensaver.log"), env)
    try:
        wait_for(lambda: run_on(["xscreensaver-command", "-time"], home, env).returncode == 0, step=0.3)
        r = run_on(["xscreensaver-command", "-select", str(number)], home, env)
        if r.returncode != 0:
            fail("xscreensaver-command -select %d: %s%s" % (number, r.stdout, r.stderr))

        def shown():
            return sorted([screen_colour(0, 512, 384), screen_colour(1, 400, 300)])

        seen = wait_for(lambda: shown() == sorted([dt.COLOUR, PREVIEW_COLOUR]) and shown(), 2 * MARGIN, 0.5)
        if not seen:
            fail("the two screens show %s, not the movie (%s) on one and the preview (%s) on the other" %
                 (shown(), dt.COLOUR, PREVIEW_COLOUR))
        movies = [q for q in processes_of(home) if "AURORA.EXE" in q.upper() and "explorer" not in q.lower()]
        savers = [q for q in processes_of(home) if saver in q and not watcher(q)]
        if len(savers) != 2:
            fail("xscreensaver does not run one saver per screen: %s\n%s" % (savers, subprocess.run(
                ["ps", "-o", "pid,ppid,args", "-u", str(dt.UID)], capture_output=True, text=True).stdout))
        if len(movies) != 1:
            fail("not one movie for the two screens: %s" % movies)
        run_on(["xscreensaver-command", "-deactivate"], home, env)
        wait_for(lambda: not any(saver in q or "AURORA" in q.upper() for q in processes_of(home)))
        left = [q for q in processes_of(home) if saver in q or "AURORA" in q.upper()]
        if left:
            fail("after xscreensaver ended the savers, these are left: %s" % left)
    finally:
        run_on(["xscreensaver-command", "-exit"], home, env)
        dt.ended(daemon, "xscreensaver -exit")
        dt.none_left(home, "after xscreensaver")
        xvfb.terminate()
        xvfb.wait()


def two_screens():
    """An Xvfb of two X screens that answers on both, and its display. Two
    servers that start at one moment (other tests' displays) can pick the
    same number, and the one that loses ends after it has told it: such a
    start is tried again."""
    for _ in range(5):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-screen", "1",
                                 "800x600x24", "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = os.read(read_end, 16).decode().strip()
        os.close(read_end)
        display = ":" + number
        time.sleep(1)
        if number.isdigit() and xvfb.poll() is None and all(
                subprocess.run(["xdpyinfo", "-display", "%s.%d" % (display, n)], capture_output=True).returncode == 0
                for n in (0, 1)) and xvfb.poll() is None:
            return xvfb, display
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()
    return None, ""


def watcher(process):
    """Whether a process ("PID ARGS") is a saver's watcher, which has the
    saver's command line."""
    try:
        with open("/proc/%s/comm" % process.split()[0]) as f:
            return f.read().strip() == "lumivert-watch"
    except OSError:
        return False


def run_on(args, home, env):
    return subprocess.run(args, env=clean_env(home, env), cwd=home, preexec_fn=dt.as_user, capture_output=True,
                          text=True, timeout=MARGIN)


CASES = {"first-wine": case_first_wine, "without-wine32": case_without_wine32, "crash": case_crash, "killed": case_killed,
         "two-screens": case_two_screens}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--standin", required=True)
    parser.add_argument("--standin32", required=True)
    parser.add_argument("--wine-state", required=True, help="the wine tests' state folder")
    args = parser.parse_args()
    args.program, args.standin, args.standin32 = (os.path.abspath(a) for a in (args.program, args.standin,
                                                                                args.standin32))
    with open(os.path.join(args.wine_state, "state.json")) as f:
        state = json.load(f)
    args.prefix = state["prefix"]
    entry = pwd.getpwnam(state["user"])
    dt.ARGS, dt.UID, dt.GID = args, entry.pw_uid, entry.pw_gid
    args.work = tempfile.mkdtemp(prefix="movie-%s-" % args.case, dir=state["work"])
    os.chmod(args.work, 0o755)
    began = time.time()
    try:
        CASES[args.case]()
    finally:
        if not dt.failures:
            shutil.rmtree(args.work, ignore_errors=True)
    note("%s: %.1f s" % (args.case, time.time() - began))
    sys.exit(1 if dt.failures else 0)


if __name__ == "__main__":
    main()
