#!/usr/bin/env python3
"""The Windows installer, screensaver and kvst.dll under wine, on Xvfb.

One wine prefix serves every test of a run (booting one takes seconds):

    wine_test.py setup STATE LUMIVERT GLUE WINDOWS_DIR   boot it, build the installer
    wine_test.py run SCENARIO STATE                      one scenario
    wine_test.py cleanup STATE                           end wine and Xvfb

wine refuses a prefix its user does not own, so as root the tests run as an
unprivileged user made here. That user may not reach the checkout (a clone
in /root is root's alone), so everything it runs or reads (the Windows
programs, the project, the prefix) is copied into a folder of its own in its
home; STATE itself, with the screenshots, stays where the build is. The installer is a Windows build, compressed,
with a settings picture and its link, a preview picture and a stand-in
projector (a full-screen window in one colour that notes when it starts).
"""
import hashlib
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

# The unprivileged user the tests run as when started by root. Two runs at
# once (two checkouts on one machine) need users of their own: a run ends
# whatever the user left running.
USER = os.environ.get("LUMIVERT_TEST_USER", "lumivert-wine")
STANDIN_COLOUR = (0x20, 0xC0, 0x60)
SAVER_DIR = r"C:\users\{user}\AppData\Local\Lumivert\Screensavers\MOVIE"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
UNINSTALL_ROOT = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL_ROOT + r"\Lumivert.MOVIE"  # the usual folder's entry
LINK = (10, 20, 100, 30)  # the link rectangle on the settings picture
URL = "http://example.org/lumivert-test"
LATER_README = "notes.txt"  # the readme of the later version
# What the tests wait for comes as an event (a window, a file, a colour on
# the screen, a process that ends); the time limits are margins for a busy
# machine, never the time a step is expected to take.
MARGIN = 90.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------------------
# The state a setup leaves for the scenarios.

def load(state_dir):
    with open(os.path.join(state_dir, "state.json")) as f:
        return json.load(f)


def user_name():
    return USER if os.geteuid() == 0 else pwd.getpwuid(os.geteuid()).pw_name


def as_user(state, argv, env=None, **kwargs):
    """Runs argv as the test user with the prefix and display of the run."""
    e = {
        "HOME": state["home"],
        "PATH": state["bin"] + ":/usr/local/bin:/usr/bin:/bin",
        "WINEPREFIX": state["prefix"],
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "DISPLAY": state["display"],
        "LANG": "C.UTF-8",
    }
    e.update(env or {})
    words = ["env", "-i"] + ["%s=%s" % kv for kv in e.items()] + list(argv)
    if os.geteuid() == 0:
        words = ["runuser", "-u", USER, "--"] + words
    return words


class Run:
    """A program of the test user's, its output going to a file: the wine
    services it starts outlive it and would hold a pipe open."""

    def __init__(self, state, argv, env=None):
        self.argv = argv
        self.output = tempfile.TemporaryFile(mode="w+")
        # A session of its own, so that a program that runs on can be ended
        # with everything it started.
        # In the user's own folder: wine says on its output when it cannot
        # enter the current folder (the checkout may be closed to the user).
        self.process = subprocess.Popen(as_user(state, argv, env), stdout=self.output, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True, cwd=state["work"])

    def wait(self, timeout):
        """The exit status and the output; a failure when it runs on."""
        try:
            rc = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.end()
            raise Failure("%s: still running after %d s:\n%s" % (" ".join(self.argv), timeout, self.text()))
        return rc, self.text()

    def end(self):
        try:
            os.killpg(self.process.pid, 9)
        except ProcessLookupError:
            pass
        self.process.wait()

    def text(self):
        self.output.seek(0)
        return self.output.read()

    def status(self):
        """For a failure's message: whether it runs, and what it said."""
        code = self.process.poll()
        return "%s, saying: %r" % ("runs" if code is None else "ended with %d" % code, self.text()[-2000:])


def run_user(state, argv, timeout=MARGIN, env=None, check_rc=None):
    r = Run(state, argv, env)
    rc, out = r.wait(timeout)
    if check_rc is not None and rc != check_rc:
        raise Failure("%s: exit %d, expected %d\n%s" % (" ".join(argv), rc, check_rc, out))
    return subprocess.CompletedProcess(argv, rc, out, "")


def start_user(state, argv, env=None):
    return Run(state, argv, env)


def windows_path(state, unix_path):
    return "Z:" + unix_path.replace("/", "\\")


def drive_c(state, windows):
    """The Unix path of a C: path in the prefix."""
    check(windows[:3].upper() == "C:\\", windows)
    return os.path.join(state["prefix"], "drive_c", *windows[3:].split("\\"))


def saver_dir(state):
    return SAVER_DIR.format(user=state["user"])


def x(state, *argv, check_rc=True):
    env = dict(os.environ, DISPLAY=state["display"])
    try:
        return subprocess.run(list(argv), env=env, capture_output=True, text=True, check=check_rc,
                              timeout=MARGIN).stdout
    except subprocess.TimeoutExpired:
        if check_rc:
            raise Failure("%s: no answer from the display in %d s" % (" ".join(argv), MARGIN))
        return ""


def find_window(state, title, timeout=MARGIN):
    end = time.time() + timeout
    while time.time() < end:
        out = x(state, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check_rc=False).split()
        if out:
            return out[-1]
        time.sleep(0.2)
    return None


def display_state(state):
    """For a failure's message: "" while the run's X server runs."""
    if state.get("xvfb") and process_start(state["xvfb"]) == state.get("xvfb_started"):
        return ""
    return " (the run's X server %s is gone)" % state["display"]


def shown_titles(state):
    """The titles of the windows on the screen, for a failure's message."""
    if display_state(state):
        return [display_state(state)]
    titles = []
    for w in x(state, "xdotool", "search", "--onlyvisible", "--name", "", check_rc=False).split():
        titles.append(x(state, "xdotool", "getwindowname", w, check_rc=False).strip())
    return sorted(t for t in titles if t)


def geometry(state, window):
    values = {}
    for line in x(state, "xwininfo", "-id", window).splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"):
            if line.startswith(key):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X:"], values["Absolute upper-left Y:"], values["Width:"], values["Height:"])


def screenshot(state, name):
    path = os.path.join(state["shots"], name + ".png")
    # Tried again while a busy server does not answer.
    for _ in range(10):
        if subprocess.run(["import", "-window", "root", path], env=dict(os.environ, DISPLAY=state["display"]),
                          capture_output=True).returncode == 0:
            return path
        time.sleep(0.5)
    x(state, "import", "-window", "root", path)
    return path


def pixel(path, px, py):
    out = subprocess.run(["convert", path, "-format", "%%[fx:int(255*p{%d,%d}.r)] %%[fx:int(255*p{%d,%d}.g)] "
                          "%%[fx:int(255*p{%d,%d}.b)]" % (px, py, px, py, px, py), "info:"],
                         capture_output=True, text=True, check=True).stdout.split()
    return tuple(int(v) for v in out)


def near(colour, wanted, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def wait_for(condition, timeout=MARGIN, step=0.2):
    """condition() once it is true (not None, not False), else its last value
    after the time."""
    end = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() >= end:
            return value
        time.sleep(step)


def wait_screen(state, name, points, wanted, tolerance=8, timeout=MARGIN):
    """Screenshots until every point shows its colour (wanted: one colour or
    one per point); the last colours seen."""
    wanted = wanted if isinstance(wanted, list) else [wanted] * len(points)
    seen = []

    def shown():
        shot = screenshot(state, name)
        seen[:] = [pixel(shot, px, py) for px, py in points]
        return all(near(c, w, tolerance) for c, w in zip(seen, wanted))

    return wait_for(shown, timeout, 0.3), seen


def press(state, window, key):
    x(state, "xdotool", "windowfocus", "--sync", window, "key", key, check_rc=False)


def press_until(state, window, key, done, what, tries=6, timeout=15.0):
    """Presses the key on the window until done() is true: a key that lands
    before the window takes keys is pressed again."""
    for _ in range(tries):
        press(state, window, key)
        if wait_for(done, timeout):
            return
    raise Failure("%s: %s on the window changed nothing, %d times" % (what, key, tries))


def mouse(state, *words):
    """An xdotool pointer command, tried again while the server is too busy
    to take it."""
    for _ in range(10):
        p = subprocess.run(["xdotool"] + list(words), env=dict(os.environ, DISPLAY=state["display"]),
                           capture_output=True, text=True)
        if p.returncode == 0:
            return
        time.sleep(0.5)
    raise Failure("xdotool %s failed 10 times: %s%s" % (" ".join(words), p.stderr.strip(), display_state(state)))


def wait_exit(run, timeout=MARGIN):
    return run.wait(timeout)


def reg_values(state, key):
    """The values of a registry key as texts ({} when there is no such key)."""
    # The 64-bit view, which the installer writes (a 32-bit reg would read
    # the machine's Wow6432Node).
    p = run_user(state, ["wine", "reg", "query", key, "/reg:64"])
    values = {}
    if p.returncode != 0:
        return values
    for line in p.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2].strip() if len(parts) == 3 else ""
    return values


def reg_value(state, key, name):
    return reg_values(state, key).get(name)


def in_prefix(state, pid):
    """Whether a process runs in this run's wine prefix (other runs may use the
    same user at the same time)."""
    try:
        with open("/proc/%s/environ" % pid, "rb") as f:
            return ("WINEPREFIX=" + state["prefix"]).encode() in f.read().split(b"\0")
    except OSError:
        return False


def user_processes(state, name):
    """"PID ARGS" of the test user's processes in this prefix whose arguments name it."""
    p = subprocess.run(["ps", "-u", state["user"], "-o", "pid=,args="], capture_output=True, text=True)
    return [line.strip() for line in p.stdout.splitlines()
            if name.lower() in line.lower() and "<defunct>" not in line and in_prefix(state, line.split()[0])]


# ---------------------------------------------------------------------------
# setup and cleanup

def user_folder(state_dir, user):
    """Where the test user keeps what a run of this build gives it: in its own
    home, one folder per build folder (two builds of one user do not meet);
    the state folder itself when the tests run as that user."""
    if os.geteuid() != 0:
        return os.path.join(state_dir, "user")
    key = hashlib.sha1(os.path.abspath(state_dir).encode()).hexdigest()[:12]
    return os.path.join(pwd.getpwnam(user).pw_dir, "lumivert-tests", key)


def start_display():
    """An Xvfb of the run's own, that answers. Servers that start at the same
    moment (the other tests' displays) can pick one display number, and the
    one that loses ends after it has told its number: such a start is tried
    again."""
    for _ in range(5):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "2048x1536x24", "-nolisten",
                                 "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)  # it outlives this test
        os.close(write_end)
        number = os.read(read_end, 16).decode().strip()
        os.close(read_end)
        time.sleep(1)
        answers = number.isdigit() and xvfb.poll() is None and subprocess.run(
            ["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=":" + number),
            capture_output=True).returncode == 0
        if answers:
            return xvfb, number
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()
    raise Failure("Xvfb did not start")


def process_start(pid):
    """When the process began (clock ticks since boot), or None."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, ValueError, IndexError):
        return None


def setup(state_dir, lumivert, glue, built_windows_dir):
    started = time.time()
    # A run that did not end (interrupted before its cleanup) leaves its wine
    # server and display running: a new prefix made where the old one was
    # could be served by that server, on that display.
    if os.path.exists(os.path.join(state_dir, "state.json")):
        try:
            cleanup(state_dir)
        except (Failure, OSError, ValueError, KeyError):
            pass
    if os.path.exists(state_dir):
        shutil.rmtree(state_dir)
    os.makedirs(state_dir)
    user = user_name()
    if os.geteuid() == 0:
        if subprocess.run(["id", USER], capture_output=True).returncode != 0:
            subprocess.run(["useradd", "--create-home", "--shell", "/bin/sh", USER], check=True)
    entry = pwd.getpwnam(user)
    home = entry.pw_dir
    work = user_folder(state_dir, user)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    os.makedirs(os.path.join(state_dir, "shots"))
    project = os.path.join(work, "project")
    os.makedirs(os.path.join(project, "config", "lumivert"))
    os.makedirs(os.path.join(work, "bin"))
    windows_dir = os.path.join(work, "windows")
    os.makedirs(windows_dir)
    # The Windows programs of the build that the scenarios run.
    for name in os.listdir(built_windows_dir):
        if name.endswith(".exe"):
            shutil.copy(os.path.join(built_windows_dir, name), windows_dir)

    # A stand-in xdg-open: wine hands web addresses to it.
    opened = os.path.join(work, "opened.txt")
    with open(os.path.join(work, "bin", "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> %s\n" % opened)
    os.chmod(os.path.join(work, "bin", "xdg-open"), 0o755)

    # The project and its Windows build.
    shutil.copy(os.path.join(windows_dir, "standin-projector.exe"), os.path.join(project, "MOVIE.exe"))
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    shutil.copy(os.path.join(source, "examples", "settings.bmp"), os.path.join(project, "settings.bmp"))
    shutil.copy(os.path.join(source, "examples", "preview.bmp"), os.path.join(project, "preview.bmp"))
    installer = os.path.join(project, "setup.exe")
    with open(os.path.join(project, "config", "lumivert", "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nProjectorFile=%s\nInstaller=%s\nCompressInstaller=1\n" % (
            os.path.join(project, "MOVIE.exe"), installer))
        f.write("SettingsPicture=%s\nEnableWebLink=1\nUrl=%s\n" % (os.path.join(project, "settings.bmp"), URL))
        f.write("LinkPos1=%d\nLinkPos2=%d\nLinkPos3=%d\nLinkPos4=%d\n" % LINK)
        f.write("PreviewPicture=%s\nUsePreviewPicture=1\nMsgActive=11101\n" % os.path.join(project, "preview.bmp"))
    build = subprocess.run([lumivert, "-a", "--windows"], env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(project, "config")),
                           capture_output=True, text=True)
    check(build.returncode == 0 and os.path.exists(installer), "the Windows build failed:\n" + build.stderr)
    for name in ("SCRSAVER", "DLL"):
        subprocess.run([glue, "extract", installer, name, os.path.join(project, name + ".expected")], check=True,
                       capture_output=True)

    # A later version of the same screensaver, for a reinstall: another
    # projector, an interactive saver, other messages, and a readme the first
    # one did not have.
    later = os.path.join(project, "later")
    os.makedirs(os.path.join(later, "config", "lumivert"))
    with open(os.path.join(windows_dir, "standin-projector.exe"), "rb") as f:
        projector = f.read()
    with open(os.path.join(later, "MOVIE.exe"), "wb") as f:
        f.write(projector + b"later version" * 300)
    with open(os.path.join(later, LATER_README), "w") as f:
        f.write("What is new in this version.\n")
    later_installer = os.path.join(project, "setup-later.exe")
    with open(os.path.join(later, "config", "lumivert", "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nProjectorFile=%s\nInstaller=%s\nInteractiveSaver=1\nPostInstall=3\nReadMe=%s\n" % (
            os.path.join(later, "MOVIE.exe"), later_installer, os.path.join(later, LATER_README)))
        f.write("MsgInstalled=The new version is installed.\n")
    build = subprocess.run([lumivert, "-a", "--windows"], env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(later, "config")),
                           capture_output=True, text=True)
    check(build.returncode == 0 and os.path.exists(later_installer), "the later Windows build failed:\n" + build.stderr)
    # Its programs and projector differ from the first one's, so that a file
    # of it left behind by a failed reinstall shows.
    for name in ("INSTALLER", "SCRSAVER", "PROJECTOR"):
        pieces = []
        for build_file in (installer, later_installer):
            pieces.append(subprocess.run([glue, "extract", build_file, name, "-"], check=True,
                                         capture_output=True).stdout)
        check(pieces[0] != pieces[1], "the later version's %s is the first one's" % name)

    # The display, then the prefix.
    xvfb, number = start_display()
    prefix = os.path.join(work, "prefix")
    state = {"user": user, "home": home, "work": work, "prefix": prefix, "display": ":" + number, "xvfb": xvfb.pid,
             "xvfb_started": process_start(xvfb.pid),
             "bin": os.path.join(work, "bin"), "shots": os.path.join(state_dir, "shots"), "opened": opened,
             "project": project, "installer": installer, "later_installer": later_installer,
             "windows_dir": windows_dir, "glue": glue}
    with open(os.path.join(state_dir, "state.json"), "w") as f:
        json.dump(state, f)
    if os.geteuid() == 0:
        subprocess.run(["chown", "-R", user, work], check=True)
    boot = time.time()
    p = run_user(state, ["wineboot", "-i"], timeout=300)
    check(p.returncode == 0, "wineboot -i failed:\n" + p.stdout + p.stderr)
    run_user(state, ["wineserver", "-w"], timeout=120)
    # wine's own fonts (Debian's fonts-wine), where the prefix's programs find
    # them: MS Sans Serif of the dialog templates, Tahoma, Marlett of the
    # caption buttons. This wine does not look for them where they are.
    fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
    if os.path.isdir("/usr/share/wine/fonts") and os.path.isdir(fonts):
        for name in os.listdir("/usr/share/wine/fonts"):
            shutil.copy(os.path.join("/usr/share/wine/fonts", name), fonts)
        if os.geteuid() == 0:
            subprocess.run(["chown", "-R", user, fonts], check=True)
    state["boot_seconds"] = round(time.time() - boot, 1)
    # One wine server for the whole run, so no program waits for a new one.
    run_user(state, ["wineserver", "--persistent"])
    wait_desktop(state, os.path.join(windows_dir, "window-report.exe"))
    state["boot_seconds"] = round(time.time() - boot, 1)
    with open(os.path.join(state_dir, "state.json"), "w") as f:
        json.dump(state, f)
    print("wine prefix booted in %.1f s; setup took %.1f s" % (state["boot_seconds"], time.time() - started))


def wait_desktop(state, report):
    """Until wine's desktop is up: the first program with a window starts it
    and waits ten seconds for it, then goes on without (its windows fail),
    which on a busy machine is too short."""
    if not wait_for(lambda: run_user(state, ["wine", report, "--desktop"]).returncode == 0, 2 * MARGIN, 1.0):
        raise Failure("wine's desktop did not come up")


def cleanup(state_dir):
    if not os.path.exists(os.path.join(state_dir, "state.json")):
        return
    state = load(state_dir)
    run_user(state, ["wineserver", "-k"], timeout=60)
    # Only the display this state started: its process id may belong to
    # another program by now (a run long gone, the id given out again); then
    # the state says it is gone, so that no later cleanup signals its number.
    if state.get("xvfb") and state.get("xvfb_started") and process_start(state["xvfb"]) == state["xvfb_started"]:
        try:
            os.kill(state["xvfb"], 15)
        except ProcessLookupError:
            pass
    state["xvfb"] = None
    with open(os.path.join(state_dir, "state.json"), "w") as f:
        json.dump(state, f)


# ---------------------------------------------------------------------------
# The scenarios. Each leaves the prefix without the screensaver installed.

def install_silently(state, extra=()):
    run_user(state, ["wine", state["installer"], "/S"] + list(extra), check_rc=0)


def subkeys(state, key):
    p = run_user(state, ["wine", "reg", "query", key, "/reg:64"])
    return [line.strip() for line in p.stdout.splitlines() if line.strip().upper().startswith("HKEY_")
            and line.strip().lower() != key.lower().replace("hkcu", "hkey_current_user").replace("hklm",
                                                                                                 "hkey_local_machine")]


def our_entries(state, root=UNINSTALL_ROOT):
    """The uninstall entries of the screensaver, one per install folder: key -> values."""
    found = {}
    for key in subkeys(state, root):
        if key.split("\\")[-1].lower().startswith("lumivert.movie"):
            found[key] = reg_values(state, key)
    return found


def entry_at(state, location, root=UNINSTALL_ROOT):
    """The values of the entry of the install in that folder, or None."""
    for values in our_entries(state, root).values():
        if values.get("InstallLocation", "").lower() == location.lower():
            return values
    return None


def uninstall_silently(state, location=None, root=UNINSTALL_ROOT):
    entry = entry_at(state, location or saver_dir(state), root)
    check(entry is not None and "UninstallString" in entry, "no uninstall entry for %s" % (location or saver_dir(state)))
    command = entry["UninstallString"]
    # The command with /S appended: its program (quoted when it has blanks),
    # then its words.
    if command.startswith('"'):
        program, rest = command[1:].split('"', 1)
    else:
        program, _, rest = command.partition(" ")
    run_user(state, ["wine", program] + rest.split() + ["/S"], check_rc=0)


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def check_installed(state, folder):
    p = state["project"]
    expected = {"MOVIE.exe": os.path.join(p, "MOVIE.exe"), "PREVIEW.bmp": os.path.join(p, "preview.bmp"),
                "SETTING.bmp": os.path.join(p, "settings.bmp"), "MOVIE.scr": os.path.join(p, "SCRSAVER.expected"),
                "kvst.dll": os.path.join(p, "DLL.expected")}
    for name, source in expected.items():
        path = os.path.join(folder, name)
        check(os.path.exists(path), "%s was not installed" % path)
        check(same_bytes(path, source), "%s differs from its source %s" % (path, source))
    stray = [n for n in os.listdir(folder) if n.startswith("~")]
    check(not stray, "temporary files left: %s" % stray)


def scenario_silent(state):
    """/S installs, the files are the sources' bytes, the registry is set; the
    uninstall command with /S takes everything back. Then the same into a
    /D= folder with a blank in its name, installed twice."""
    install_silently(state)
    folder = drive_c(state, saver_dir(state))
    check_installed(state, folder)
    saver = reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE")
    check(saver is not None and saver.upper().endswith("\\MOVIE.SCR"), "SCRNSAVE.EXE is %r" % saver)
    unix = run_user(state, ["winepath", "-u", saver]).stdout.strip()
    check(os.path.exists(unix) and same_bytes(unix, os.path.join(folder, "MOVIE.scr")),
          "SCRNSAVE.EXE names no installed saver: %r" % saver)
    check(reg_value(state, DESKTOP_KEY, "ScreenSaveActive") == "1", "ScreenSaveActive is not 1")
    entry = reg_values(state, UNINSTALL_KEY)
    for name in ("DisplayName", "UninstallString", "DisplayIcon", "InstallLocation", "EstimatedSize"):
        check(name in entry, "the uninstall entry has no %s: %s" % (name, entry))
    check(entry["InstallLocation"].lower() == saver_dir(state).lower(), "InstallLocation is %r" % entry["InstallLocation"])
    uninstall_silently(state)
    check(not os.path.exists(folder), "%s is still there: %s" % (folder, os.listdir(folder) if os.path.isdir(folder) else ""))
    check(not os.path.exists(os.path.dirname(os.path.dirname(folder))), "the Lumivert folder is still there")
    check(reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE") is None, "SCRNSAVE.EXE still names the saver")
    check(not our_entries(state), "the uninstall entry is still there")

    target = r"C:\Saver Test\MOVIE"
    install_silently(state, ["/D=" + target])
    install_silently(state, ["/D=" + target])  # again over the first: a reinstall
    check_installed(state, drive_c(state, target))
    entry = entry_at(state, target)
    check(entry is not None and len(our_entries(state)) == 1, "no one entry for /D=: %s" % our_entries(state))
    uninstall_silently(state, target)
    check(not os.path.exists(drive_c(state, target)), "%s is still there" % target)


def scenario_windows(state):
    """Without options the installer asks its question in a window with the
    record's buttons; Return installs, the progress window and the
    "installed" message follow."""
    p = start_user(state, ["wine", state["installer"]])
    question = find_window(state, "MOVIE")
    check(question is not None, "no question window titled MOVIE; the screen shows %s; the installer %s" %
          (shown_titles(state), p.status()))
    time.sleep(0.5)
    screenshot(state, "installer-question")

    def shown(window):
        return window in x(state, "xdotool", "search", "--onlyvisible", "--name", "^MOVIE$", check_rc=False).split()

    folder = drive_c(state, saver_dir(state))
    press_until(state, question, "Return", lambda: not shown(question) or os.path.exists(folder), "the question")
    # The progress window while it unpacks, then the "installed" message: a
    # window that appears once the install is complete.
    manifest = os.path.join(folder, "Lumivert.manifest")
    before = {question}
    done = None
    end = time.time() + MARGIN
    pressed = time.time()
    while time.time() < end and done is None:
        complete = os.path.exists(manifest)
        ids = x(state, "xdotool", "search", "--onlyvisible", "--name", "^MOVIE$", check_rc=False).split()
        # A key lost on a busy machine (the window not yet taking keys): the
        # question still there and nothing written, Return again.
        if not complete and question in ids and time.time() - pressed > 8:
            press(state, question, "Return")
            pressed = time.time()
        if not complete or len(before) < 2:
            before.update(ids)  # the question, then the progress window
        else:
            fresh = [i for i in ids if i not in before]
            done = fresh[-1] if fresh else None
        time.sleep(0.2)
    check(os.path.exists(manifest), "Return on the question installed nothing")
    check(done is not None, "no \"installed\" message appeared")
    time.sleep(0.5)
    screenshot(state, "installer-installed")
    press_until(state, done, "Return", lambda: p.process.poll() is not None, "the \"installed\" message")
    rc, out = wait_exit(p)
    check(rc == 0, "the installer ended with %d:\n%s" % (rc, out))
    check_installed(state, drive_c(state, saver_dir(state)))
    uninstall_silently(state)


def scenario_decline(state):
    """Escape on the question installs nothing: exit status 2."""
    p = start_user(state, ["wine", state["installer"]])
    question = find_window(state, "MOVIE")
    check(question is not None, "no question window; the screen shows %s; the installer %s" %
          (shown_titles(state), p.status()))
    press_until(state, question, "Escape", lambda: p.process.poll() is not None, "the question")
    rc, out = wait_exit(p)
    check(rc == 2, "declining ended with %d:\n%s" % (rc, out))
    check(not os.path.exists(drive_c(state, saver_dir(state))), "declining installed files")


def scenario_saver(state):
    """/s starts the projector full screen; when it ends the saver starts it
    again; a mouse move ends both."""
    install_silently(state)
    marker = os.path.join(state["work"], "marker.txt")
    if os.path.exists(marker):
        os.remove(marker)
    mouse(state, "mousemove", "500", "400")
    scr = saver_dir(state) + r"\MOVIE.scr"
    p = start_user(state, ["wine", scr, "/s"], env={"LUMIVERT_TEST_MARKER": windows_path(state, marker)})

    def starts():
        if not os.path.exists(marker):
            return 0
        with open(marker) as f:
            return sum(1 for line in f if line.startswith("started"))

    corners = [(512, 384), (3, 3), (1020, 764)]
    wait_for(lambda: starts() >= 1)
    check(starts() == 1, "the projector did not start")
    ok, seen = wait_screen(state, "saver-running", corners, STANDIN_COLOUR)
    check(ok, "the screen at %s is %s, not the movie's colour" % (corners, seen))
    # The movie ends by itself: it starts again.
    movie = user_processes(state, "MOVIE.exe")
    check(len(movie) == 1, "not one projector process: %s" % movie)
    os.kill(int(movie[0].split()[0]), 15)
    wait_for(lambda: starts() >= 2)
    check(starts() == 2, "the projector was not started again")
    ok, seen = wait_screen(state, "saver-restarted", corners, STANDIN_COLOUR)
    check(ok, "after the restart the screen at %s is %s, not the movie's colour" % (corners, seen))
    mouse(state, "mousemove", "600", "480")
    rc, out = wait_exit(p)
    check(rc == 0, "the saver ended with %d:\n%s" % (rc, out))
    wait_for(lambda: not user_processes(state, "MOVIE.exe"), 30)
    check(not user_processes(state, "MOVIE.exe"), "the projector outlived the saver")
    uninstall_silently(state)


def scenario_settings(state):
    """/c shows the settings picture, the lines and OK; a click in the link
    rectangle opens the address; Return closes it."""
    install_silently(state)
    if os.path.exists(state["opened"]):
        os.remove(state["opened"])
    p = start_user(state, ["wine", saver_dir(state) + r"\MOVIE.scr", "/c"])
    window = find_window(state, "MOVIE")
    check(window is not None, "no settings window titled MOVIE")
    wx, wy, ww, wh = geometry(state, window)
    # The picture lies at 12,12 in its own size (320 x 150).
    check(ww == 320 + 24, "the settings window is %d wide, not the picture's width and its margins" % ww)
    reference = pixel(os.path.join(state["project"], "settings.bmp"), 5, 5)
    ok, seen = wait_screen(state, "saver-settings", [(wx + 12 + 5, wy + 12 + 5)], reference, 16)
    check(ok, "the picture's corner is %s on the screen, %s in the file" % (seen, reference))
    lx, ly, lw, lh = LINK
    # A click that lands before the window takes clicks is made again.
    for _ in range(6):
        mouse(state, "mousemove", str(wx + 12 + lx + lw // 2), str(wy + 12 + ly + lh // 2), "click", "1")
        if wait_for(lambda: os.path.exists(state["opened"]), 15):
            break
    check(os.path.exists(state["opened"]), "a click in the link rectangle opened nothing")
    with open(state["opened"]) as f:
        check(URL in f.read(), "the link opened something else")
    press_until(state, window, "Return", lambda: p.process.poll() is not None, "the settings window")
    rc, out = wait_exit(p, 20)
    check(rc == 0, "the settings window ended with %d:\n%s" % (rc, out))
    uninstall_silently(state)


def scenario_preview(state):
    """/p HWND makes a child window of that window, sized to its client area,
    and ends when the window goes."""
    install_silently(state)
    report = os.path.join(state["work"], "preview.txt")
    if os.path.exists(report):
        os.remove(report)
    host = os.path.join(state["windows_dir"], "preview-host.exe")
    p = start_user(state, ["wine", host, saver_dir(state) + r"\MOVIE.scr", windows_path(state, report), "60"])
    rc, out = wait_exit(p, 2 * MARGIN)
    check(rc == 0, "the preview host ended with %d:\n%s\n%s" % (rc, out, open(report).read() if os.path.exists(report) else
                                                             "(no report)"))
    with open(report) as f:
        lines = f.read().split("\n")
    check("child LumivertPreview 300x200 visible" in lines, "no preview window filled the host's client area: %s" % lines)
    check("saver-ended" in lines, "the preview outlived its window: %s" % lines)
    uninstall_silently(state)


def folder_contents(folder):
    """Every name under the folder with its bytes (None for a folder)."""
    found = {}
    for top, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(top, name), folder)] = None
        for name in files:
            with open(os.path.join(top, name), "rb") as f:
                found[os.path.relpath(os.path.join(top, name), folder)] = f.read()
    return found


def check_unchanged(folder, before, what):
    after = folder_contents(folder)
    added = sorted(set(after) - set(before))
    lost = sorted(set(before) - set(after))
    changed = sorted(n for n in set(before) & set(after) if before[n] != after[n])
    check(not added and not lost and not changed,
          "%s: the earlier installation is not as it was: new %s, gone %s, changed %s" % (what, added, lost, changed))


def as_test_user(path):
    if os.geteuid() == 0:
        entry = pwd.getpwnam(USER)
        os.chown(path, entry.pw_uid, entry.pw_gid)


def scenario_rollback(state):
    """A reinstall of a later version that fails part way leaves the earlier
    installation as it was, name for name and byte for byte, with its
    registration: once for a folder where a new file goes, once for an
    earlier file held open, so that every other new file is already in
    place when the last one fails."""
    install_silently(state)
    folder = drive_c(state, saver_dir(state))
    registered = (reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE"), our_entries(state))
    before = folder_contents(folder)

    # A folder of the user's where the later version's readme goes.
    in_the_way = os.path.join(folder, LATER_README)
    os.mkdir(in_the_way)
    with open(os.path.join(in_the_way, "mine.txt"), "w") as f:
        f.write("the user's own file\n")
    for path in (in_the_way, os.path.join(in_the_way, "mine.txt")):
        as_test_user(path)
    kept = folder_contents(folder)
    p = run_user(state, ["wine", state["later_installer"], "/S"])
    check(p.returncode == 1, "a reinstall over a folder in the way ended with %d:\n%s" % (p.returncode, p.stdout))
    check(LATER_README in p.stdout, "the failure does not name the folder in the way:\n" + p.stdout)
    check_unchanged(folder, kept, "a folder in the way")
    shutil.rmtree(in_the_way)

    # The earlier uninstall.exe held open: it is the last file to be replaced.
    ready = os.path.join(state["work"], "held.txt")
    if os.path.exists(ready):
        os.remove(ready)
    holder = start_user(state, ["wine", os.path.join(state["windows_dir"], "hold-file.exe"),
                                saver_dir(state) + r"\uninstall.exe", windows_path(state, ready), "300"])
    try:
        wait_for(lambda: os.path.exists(ready), step=0.1)
        check(os.path.exists(ready), "the file could not be held open")
        p = run_user(state, ["wine", state["later_installer"], "/S"])
        check(p.returncode == 1, "a reinstall over a file held open ended with %d:\n%s" % (p.returncode, p.stdout))
        check("uninstall.exe" in p.stdout, "the failure does not name the file held open:\n" + p.stdout)
    finally:
        holder.end()
    check_unchanged(folder, before, "a file held open")
    check((reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE"), our_entries(state)) == registered,
          "the registration changed")
    uninstall_silently(state)


def damaged_copy(state, source, entry):
    """A copy of an installer with one byte of a plain piece changed."""
    listed = json.loads(subprocess.run([state["glue"], "list", "--json", source], check=True, capture_output=True,
                                       text=True).stdout)
    found = [e for e in listed["entries"] if e["name"] == entry]
    check(found and found[0]["kind"] == "plain", "%s has no plain piece %s" % (source, entry))
    with open(source, "rb") as f:
        data = bytearray(f.read())
    data[found[0]["offset"] + found[0]["stored_size"] // 2] ^= 0x01
    path = os.path.join(state["project"], "setup-damaged-%s.exe" % entry.lower())
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


def scenario_damaged(state):
    """An installer with one changed byte in a plain piece (which has no block
    checks; the archive's checksums see it) refuses to install and writes
    nothing: neither on a machine without the screensaver nor over an
    installation of it."""
    local = os.path.dirname(os.path.dirname(drive_c(state, saver_dir(state))))  # ...\Local\Lumivert
    for entry in ("DLL", "PROJECTOR"):
        damaged = damaged_copy(state, state["later_installer"], entry)
        p = run_user(state, ["wine", damaged, "/S"])
        check(p.returncode == 1, "a changed byte in %s: the installer ended with %d:\n%s" % (entry, p.returncode, p.stdout))
        check(entry in p.stdout, "the refusal does not name the damaged piece %s:\n%s" % (entry, p.stdout))
        check(not os.path.exists(local), "a changed byte in %s: the installer wrote %s" % (entry, local))
        check(reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE") is None and not our_entries(state),
              "a changed byte in %s: the installer registered the screensaver" % entry)
    install_silently(state)
    folder = drive_c(state, saver_dir(state))
    before = folder_contents(folder)
    p = run_user(state, ["wine", damaged, "/S"])
    check(p.returncode == 1, "over an installation, the damaged installer ended with %d:\n%s" % (p.returncode, p.stdout))
    check_unchanged(folder, before, "a damaged installer over an installation")
    uninstall_silently(state)


# ---------------------------------------------------------------------------
# The installer's own bookkeeping: a user's files in a /D= folder, a kill at
# any step, two runs at once, the file-creation routine killed.

USER_FILES = {"~budget.part": b"the user's budget\n", "~notes.old": b"the user's notes\n",
              "~MOVIE.scr.part": b"named like a piece, but the user's\n"}
PREVIOUS_SAVER = r"C:\users\Public\Previous.scr"


def set_previous_saver(state):
    """The user's screensaver before ours: a file of its own, named in SCRNSAVE.EXE."""
    path = drive_c(state, PREVIOUS_SAVER)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"MZ the user's earlier screensaver")
    as_test_user(path)
    run_user(state, ["wine", "reg", "add", DESKTOP_KEY, "/v", "SCRNSAVE.EXE", "/d", PREVIOUS_SAVER, "/f"], check_rc=0)


def clear_previous_saver(state):
    run_user(state, ["wine", "reg", "delete", DESKTOP_KEY, "/v", "SCRNSAVE.EXE", "/f"])
    path = drive_c(state, PREVIOUS_SAVER)
    if os.path.exists(path):
        os.remove(path)


def plant_user_files(folder):
    os.makedirs(folder, exist_ok=True)
    as_test_user(folder)
    for name, data in USER_FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        as_test_user(os.path.join(folder, name))


def check_user_files(folder, when):
    for name, data in USER_FILES.items():
        path = os.path.join(folder, name)
        check(os.path.exists(path), "%s: the user's %s is gone" % (when, name))
        with open(path, "rb") as f:
            check(f.read() == data, "%s: the user's %s changed" % (when, name))


def installed_pieces(state, installer):
    """The bytes every file of an install from this installer must have."""
    glue = state["glue"]
    pieces = {}
    for entry, name in (("SCRSAVER", "MOVIE.scr"), ("DLL", "kvst.dll"), ("PROJECTOR", "MOVIE.exe"),
                        ("INSTALLER", "uninstall.exe")):
        pieces[name] = subprocess.run([glue, "extract", installer, entry, "-"], check=True,
                                      capture_output=True).stdout
    return pieces


def check_only(folder, pieces, when, extra=()):
    """The folder holds the install's pieces with these bytes, its manifest,
    the user's files and nothing else."""
    check(os.path.isdir(folder), "%s: %s is not there" % (when, folder))
    names = set(os.listdir(folder))
    for name, data in pieces.items():
        check(name in names, "%s: %s is not there" % (when, name))
        with open(os.path.join(folder, name), "rb") as f:
            check(f.read() == data, "%s: %s is not the expected version" % (when, name))
    allowed = set(pieces) | set(USER_FILES) | {"Lumivert.manifest"} | set(extra)
    stray = sorted(n for n in names - allowed if n.startswith("~") or n.startswith("Lumivert."))
    check(not stray, "%s: left in the folder: %s" % (when, stray))


def manifest_lines(folder):
    with open(os.path.join(folder, "Lumivert.manifest"), encoding="utf-8") as f:
        return f.read().splitlines()


def check_removed(state, folder, when):
    """After an uninstall: only the user's files are left, the user's earlier
    screensaver is back, the uninstall entry is gone."""
    left = sorted(set(os.listdir(folder)) - set(USER_FILES)) if os.path.isdir(folder) else []
    check(not left, "%s: left after the uninstall: %s" % (when, left))
    check_user_files(folder, when)
    saver = reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE")
    check(saver == PREVIOUS_SAVER, "%s: SCRNSAVE.EXE is %r, not the user's earlier %s" % (when, saver, PREVIOUS_SAVER))
    check(not our_entries(state), "%s: the uninstall entry is still there" % when)


def killed_run(state, kill_at, argv):
    """argv run under the debugger that kills it at its step kill_at (0:
    never); the steps it told and whether it was killed."""
    report = os.path.join(state["work"], "steps.txt")
    if os.path.exists(report):
        os.remove(report)
    helper = os.path.join(state["windows_dir"], "kill-at-step.exe")
    p = run_user(state, ["wine", helper, str(kill_at), windows_path(state, report)] + argv, timeout=2 * MARGIN)
    check(p.returncode == 0 and os.path.exists(report), "kill-at-step did not run:\n" + p.stdout)
    with open(report) as f:
        lines = f.read().splitlines()
    steps = [line.split(" ", 2)[2] for line in lines if line.startswith("step ")]
    return steps, any(line.startswith("killed ") for line in lines), lines


def choose_kill_points(steps):
    """A bounded choice over every kind of step of a reinstall: the journal,
    the first and last piece written, the first file moved aside, a piece
    placed midway and the last one, the registry, the commit, the first
    earlier file deleted."""
    chosen = []

    def first(word, last=False, middle=False):
        found = [i + 1 for i, s in enumerate(steps) if s.startswith(word)]
        if found:
            chosen.append(found[-1] if last else found[len(found) // 2] if middle else found[0])

    first("journal")
    first("write")
    first("write", last=True)
    first("move")
    first("place", middle=True)
    first("place", last=True)
    first("registry")
    first("commit")
    first("delete")
    return sorted(set(chosen))


def scenario_killed(state):
    """A reinstall into a user's own folder (/D=), killed at one step of a
    bounded choice spread over the whole run: the next run (the uninstaller,
    or the installer again) first finishes the killed run when it had
    committed, else undoes it, and then does its own work whole. The user's
    files in the folder, named like temporaries, are never touched; the
    user's earlier screensaver comes back at the end."""
    target = r"C:\users\Public\Documents Test"
    folder = drive_c(state, target)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    plant_user_files(folder)
    set_previous_saver(state)
    earlier = installed_pieces(state, state["installer"])
    later = installed_pieces(state, state["later_installer"])
    later_argv = [state["later_installer"], "/S", "/D=" + target]
    try:
        # Install, reinstall, uninstall without a kill: the steps of a reinstall.
        install_silently(state, ["/D=" + target])
        check_only(folder, earlier, "installed")
        check_user_files(folder, "installed")
        steps, killed, lines = killed_run(state, 0, later_argv)
        check(not killed and lines[-1] == "exit 0", "the reinstall under the debugger: %s" % lines[-3:])
        check_only(folder, later, "reinstalled", [LATER_README])
        check("previous-saver " + PREVIOUS_SAVER in manifest_lines(folder), "the manifest lost the earlier saver")
        uninstall_silently(state, target)
        check_removed(state, folder, "uninstalled")
        points = choose_kill_points(steps)
        check(len(points) >= 8, "too few kinds of steps in a reinstall: %s" % steps)
        journal = next(i + 1 for i, s in enumerate(steps) if s.startswith("journal"))
        commit = next(i + 1 for i, s in enumerate(steps) if s.startswith("commit"))
        for n, point in enumerate(points):
            when = "killed at step %d (%s)" % (point, steps[point - 1])
            install_silently(state, ["/D=" + target])
            _, killed, lines = killed_run(state, point, later_argv)
            check(killed, "%s: not killed: %s" % (when, lines[-3:]))
            # The next run tells what it did with the killed run: undone
            # before the commit, finished after it; killed before its
            # journal, it had made nothing.
            word = "finished" if point > commit else "undone" if point > journal else "nothing"
            if n % 2 == 0 and os.path.exists(os.path.join(folder, "uninstall.exe")):
                p = run_user(state, ["wine", target + r"\uninstall.exe", "/uninstall", "/S"])
                check(p.returncode == 0, "%s: the uninstall ended with %d:\n%s" % (when, p.returncode, p.stdout))
                check(("interrupted is " + word in p.stdout) == (word != "nothing") and
                      (word != "nothing" or "interrupted" not in p.stdout),
                      "%s: the uninstall did not say the run was %s:\n%s" % (when, word, p.stdout))
                check_removed(state, folder, when + ", then uninstalled")
            else:
                p = run_user(state, ["wine"] + later_argv)
                check(p.returncode == 0, "%s: the reinstall ended with %d:\n%s" % (when, p.returncode, p.stdout))
                check(("interrupted is " + word in p.stdout) == (word != "nothing") and
                      (word != "nothing" or "interrupted" not in p.stdout),
                      "%s: the reinstall did not say the run was %s:\n%s" % (when, word, p.stdout))
                check_only(folder, later, when + ", then reinstalled", [LATER_README])
                check_user_files(folder, when + ", then reinstalled")
                check("previous-saver " + PREVIOUS_SAVER in manifest_lines(folder),
                      "%s: the manifest lost the earlier saver: %s" % (when, manifest_lines(folder)))
                uninstall_silently(state, target)
                check_removed(state, folder, when + ", reinstalled, then uninstalled")
        print("killed at steps %s of %d" % (points, len(steps)))
    finally:
        clear_previous_saver(state)
        shutil.rmtree(folder, ignore_errors=True)


def scenario_one_at_a_time(state):
    """Two installers of one folder at once: the first holds the folder from
    its question to its end, the second (silent) waits for it and says so,
    then reinstalls over it; the user's earlier screensaver stays the one to
    put back, so the uninstall leaves SCRNSAVE.EXE naming it."""
    set_previous_saver(state)
    folder = drive_c(state, saver_dir(state))
    try:
        first = start_user(state, ["wine", state["installer"]])
        question = find_window(state, "MOVIE")
        check(question is not None, "no question window; the screen shows %s; the installer %s" %
              (shown_titles(state), first.status()))
        second = start_user(state, ["wine", state["later_installer"], "/S"])
        time.sleep(4)
        check(second.process.poll() is None, "the second installer did not wait for the first:\n" + second.text())
        check(not os.path.exists(folder), "the second installer wrote while the first one asked its question")
        press_until(state, question, "Return",
                    lambda: question not in x(state, "xdotool", "search", "--onlyvisible", "--name", "^MOVIE$",
                                              check_rc=False).split(), "the question")
        seen = {question}
        end = time.time() + MARGIN
        while time.time() < end and first.process.poll() is None:
            for w in x(state, "xdotool", "search", "--onlyvisible", "--name", "^MOVIE$", check_rc=False).split():
                if w not in seen and os.path.exists(os.path.join(folder, "Lumivert.manifest")):
                    press(state, w, "Return")
            time.sleep(0.5)
        rc, out = first.wait(MARGIN)
        check(rc == 0, "the first installer ended with %d:\n%s" % (rc, out))
        rc, out = second.wait(MARGIN)
        check(rc == 0, "the second installer ended with %d:\n%s" % (rc, out))
        check("waiting" in out, "the second installer did not say that it waits:\n" + out)
        check_only(folder, installed_pieces(state, state["later_installer"]), "after both", [LATER_README])
        lines = manifest_lines(folder)
        check("previous-saver " + PREVIOUS_SAVER in lines, "the manifest does not keep the earlier saver: %s" % lines)
        uninstall_silently(state)
        saver = reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE")
        check(saver == PREVIOUS_SAVER, "after the uninstall SCRNSAVE.EXE is %r" % saver)
    finally:
        clear_previous_saver(state)


def scenario_killed_new_file(state):
    """A program killed while it writes a new file (the file-creation routine
    every Windows program of ours uses) leaves neither the file nor its
    temporary."""
    folder = os.path.join(state["home"], "killed-new-file")
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    as_test_user(folder)
    ready = os.path.join(folder, "..", "killed-new-file.ready")
    ready = os.path.abspath(ready)
    if os.path.exists(ready):
        os.remove(ready)
    holder = start_user(state, ["wine", os.path.join(state["windows_dir"], "hold-new-file.exe"),
                                windows_path(state, os.path.join(folder, "Setup.exe")), windows_path(state, ready), "60"])
    wait_for(lambda: os.path.exists(ready), step=0.1)
    check(os.path.exists(ready), "the new file was not started:\n" + holder.text())
    check(len(os.listdir(folder)) == 1, "no temporary while the file is written: %s" % os.listdir(folder))
    holder.end()
    wait_for(lambda: not os.listdir(folder))
    check(not os.listdir(folder), "a killed run left %s" % os.listdir(folder))
    shutil.rmtree(folder)
    os.remove(ready)


def scenario_signed(state):
    """An installer signed as a distributor signs it (osslsigncode with a
    certificate made here by openssl): osslsigncode verify and lumivert-glue
    verify accept it, it installs under wine with the same files as the
    unsigned one; one changed byte anywhere in the archive, its program, its
    record, a compressed and a plain piece, the checksums, the directory or
    the padding before the signature, makes both verifications and the
    install refuse it."""
    work = os.path.join(state["project"], "signing")
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                    "2", "-subj", "/CN=Lumivert test signer"], check=True, capture_output=True)
    signed = os.path.join(work, "setup-signed.exe")
    subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "MOVIE", "-in", state["installer"],
                    "-out", signed], check=True, capture_output=True)
    os.chmod(signed, 0o755)

    def osslsigncode_accepts(path):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", cert, path], capture_output=True).returncode == 0

    def glue_accepts(path):
        return subprocess.run([state["glue"], "verify", path], capture_output=True).returncode == 0

    check(osslsigncode_accepts(signed), "osslsigncode verify refuses the signed installer")
    p = subprocess.run([state["glue"], "verify", signed], capture_output=True, text=True)
    check(p.returncode == 0 and "signed" in p.stdout, "lumivert-glue verify on the signed installer:\n" + p.stdout + p.stderr)
    listed = json.loads(subprocess.run([state["glue"], "list", "--json", signed], check=True, capture_output=True,
                                       text=True).stdout)
    table = listed.get("certificate_table_offset")
    check(table is not None, "lumivert-glue list finds no certificate table: %s" % listed)

    run_user(state, ["wine", signed, "/S"], check_rc=0)
    folder = drive_c(state, saver_dir(state))
    check_installed(state, folder)
    unsigned_program = subprocess.run([state["glue"], "extract", state["installer"], "INSTALLER", "-"], check=True,
                                      capture_output=True).stdout
    with open(os.path.join(folder, "uninstall.exe"), "rb") as f:
        installed_program = f.read()
    check(installed_program == unsigned_program,
          "the signed installer's uninstall.exe is not the unsigned installer's program")
    uninstall_silently(state)

    entries = {e["name"]: e for e in listed["entries"]}
    record = entries["INSTALLER"]["marker"]
    with open(signed, "rb") as f:
        data = f.read()
    directory = listed["directory_offset"]
    end = directory + 40 * len(listed["entries"])
    places = {"the installer program's code": 4096, "its settings record": record + 12,
              "a compressed piece": entries["PROJECTOR"]["offset"] + entries["PROJECTOR"]["stored_size"] // 2,
              "the plain CHECKSUMS entry": entries["CHECKSUMS"]["offset"] + 20,
              "the directory": directory + 30}
    if table > end:
        places["the padding before the signature"] = table - 1
    for what, at in places.items():
        changed = os.path.join(work, "setup-changed.exe")
        with open(changed, "wb") as f:
            f.write(data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1:])
        os.chmod(changed, 0o755)
        check(not osslsigncode_accepts(changed), "a changed byte in %s: osslsigncode verify accepts it" % what)
        check(not glue_accepts(changed), "a changed byte in %s: lumivert-glue verify accepts it" % what)
        p = run_user(state, ["wine", changed, "/S"])
        check(p.returncode == 1, "a changed byte in %s: the install ended with %d:\n%s" % (what, p.returncode, p.stdout))
        check(not os.path.exists(folder), "a changed byte in %s: the installer wrote %s" % (what, folder))
    shutil.rmtree(work)


# ---------------------------------------------------------------------------
# The uninstall entry, the log, the exit statuses, an install for all users.

MACHINE_UNINSTALL_ROOT = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
MACHINE_SAVER_KEY = r"HKLM\Software\Lumivert\Screensavers\MOVIE"
ALL_USERS_DIR = r"C:\Program Files\Lumivert\MOVIE"
SYSTEM_SAVER = r"C:\windows\system32\MOVIE.scr"


def scenario_entry(state):
    """The uninstall entry as Settings reads it: DisplayVersion, InstallDate
    (today), Publisher, URLInfoAbout where the project has a web link; one
    key per install folder, each uninstalled on its own; a wrong option
    order and refused /D= folders end with 1 and leave nothing."""
    other = r"C:\Other Savers\MOVIE"
    install_silently(state)
    install_silently(state, ["/D=" + other])
    entries = our_entries(state)
    check(len(entries) == 2, "not one entry per folder: %s" % sorted(entries))
    days = {time.strftime("%Y%m%d", time.localtime(time.time() + d)) for d in (-86400, 0, 86400)}
    for location in (saver_dir(state), other):
        entry = entry_at(state, location)
        check(entry is not None, "no entry for %s: %s" % (location, entries))
        wanted = {"DisplayName": "MOVIE (screensaver)", "DisplayVersion": "4.01", "Publisher": "Lumivert",
                  "URLInfoAbout": URL, "InstallLocation": location}
        for name, value in wanted.items():
            check(entry.get(name) == value, "%s: %s is %r, not %r" % (location, name, entry.get(name), value))
        check(entry.get("InstallDate") in days, "%s: InstallDate is %r" % (location, entry.get("InstallDate")))
    uninstall_silently(state)
    check(entry_at(state, other) is not None, "uninstalling one folder took the other folder's entry")
    check(os.path.exists(os.path.join(drive_c(state, other), "MOVIE.scr")), "uninstalling one folder took the other")
    uninstall_silently(state, other)
    check(not our_entries(state), "entries left: %s" % our_entries(state))
    # The link is the one the screensaver's settings window shows: a project
    # without a picture of its own has the default picture's.
    fields = {}
    for line in subprocess.run([state["glue"], "records", state["later_installer"]], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2:
            fields[parts[0]] = parts[1].strip()
    run_user(state, ["wine", state["later_installer"], "/S"], check_rc=0)
    link = entry_at(state, saver_dir(state)).get("URLInfoAbout")
    check(link == (None if fields.get("link_x") == "-1" else fields.get("link_url")),
          "URLInfoAbout is %r, the screensaver's link %s at x %s" % (link, fields.get("link_url"), fields.get("link_x")))
    uninstall_silently(state)

    made_first = r"C:\Made First"
    cases = [(["/D=C:\\Wrong Order", "/S"], "must be the last option", [r"C:\Wrong Order"]),
             (["/S", "/D=Relative\\MOVIE"], "not a full path", []),
             (["/S", "/D=C:\\Bad|Name\\MOVIE"], "is not a name", [r"C:\Bad|Name"]),
             (["/S", "/D=" + made_first + "\\" + "x" * 300 + "\\MOVIE"], "cannot be made", [made_first])]
    for argv, says, absent in cases:
        p = run_user(state, ["wine", state["installer"]] + argv)
        check(p.returncode == 1, "%s ended with %d:\n%s" % (argv, p.returncode, p.stdout))
        check(says in p.stdout, "%s: the refusal does not say %r:\n%s" % (argv, says, p.stdout))
        for path in absent:
            check(not os.path.exists(drive_c(state, path)), "%s left %s" % (argv, path))
        check(not our_entries(state), "%s registered the screensaver" % argv)
        check(not os.path.exists(drive_c(state, saver_dir(state))), "%s installed into the usual folder" % argv)


def scenario_log(state):
    """/LOG=FILE writes each step, one line each, through to the exit
    status; a failed reinstall (a user's folder where a file goes) logs why
    and ends with 1; uninstall.exe /S afterwards removes exactly what the
    install left, the user's folder and its file stay."""
    log = os.path.join(state["work"], "install.log")
    for path in (log,):
        if os.path.exists(path):
            os.remove(path)
    run_user(state, ["wine", state["installer"], "/S", "/LOG=" + windows_path(state, log)], check_rc=0)
    with open(log, encoding="utf-8") as f:
        lines = f.read().splitlines()
    words = [line.split(" ", 2)[1] if len(line.split(" ")) > 1 else "" for line in lines]
    for word in ("start:", "lock", "journal", "write", "place", "registry", "commit", "installed", "exit"):
        check(word in words, "the log has no %r step: %s" % (word, lines))
    check(lines[-1].endswith("exit 0"), "the log does not end with the exit status: %s" % lines[-1:])
    # Six pieces (MOVIE.scr, kvst.dll, MOVIE.exe, the two pictures,
    # uninstall.exe) and the manifest.
    check(sum(1 for w in words if w == "write") == 7, "not one line per file written: %s" % lines)

    folder = drive_c(state, saver_dir(state))
    in_the_way = os.path.join(folder, LATER_README)
    os.mkdir(in_the_way)
    with open(os.path.join(in_the_way, "mine.txt"), "w") as f:
        f.write("the user's own file\n")
    for path in (in_the_way, os.path.join(in_the_way, "mine.txt")):
        as_test_user(path)
    p = run_user(state, ["wine", state["later_installer"], "/S", "/LOG=" + windows_path(state, log)])
    check(p.returncode == 1, "the failed reinstall ended with %d" % p.returncode)
    with open(log, encoding="utf-8") as f:
        lines = f.read().splitlines()
    check(any("failed:" in line and LATER_README in line for line in lines), "the log does not say why: %s" % lines)
    check(lines[-1].endswith("exit 1"), "the log does not end with exit 1: %s" % lines[-1:])
    p = run_user(state, ["wine", saver_dir(state) + r"\uninstall.exe", "/uninstall", "/S"])
    check(p.returncode == 0, "uninstall.exe /S after the failed install ended with %d:\n%s" % (p.returncode, p.stdout))
    left = folder_contents(folder) if os.path.isdir(folder) else {}
    check(set(left) == {LATER_README, os.path.join(LATER_README, "mine.txt")},
          "after the uninstall the folder holds %s" % sorted(left))
    check(reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE") is None and not our_entries(state), "the registration stays")
    # The user's folder kept the folders above it too: ...\Local\Lumivert goes with it.
    shutil.rmtree(os.path.dirname(os.path.dirname(folder)))
    os.remove(log)


def check_all_users(state, installer):
    """The files of an install for all users, their registry, and the saver
    in the system folder, which runs from there."""
    folder = drive_c(state, ALL_USERS_DIR)
    check_installed(state, folder)
    system_saver = drive_c(state, SYSTEM_SAVER)
    check(os.path.exists(system_saver) and same_bytes(system_saver, os.path.join(state["project"], "SCRSAVER.expected")),
          "%s is not the screensaver" % SYSTEM_SAVER)
    entry = entry_at(state, ALL_USERS_DIR, MACHINE_UNINSTALL_ROOT)
    check(entry is not None, "no uninstall entry under HKLM")
    check(not our_entries(state), "an install for all users made a per-user entry")
    check(reg_value(state, MACHINE_SAVER_KEY, "InstallLocation") == ALL_USERS_DIR, "the saver's key is not set")
    # As text: a 32-bit winepath would take system32 for syswow64.
    saver = reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE")
    check(saver is not None and saver.lower() == SYSTEM_SAVER.lower(), "SCRNSAVE.EXE is %r" % saver)


def scenario_all_users(state):
    """/ALLUSERS: the .scr in the system folder (where the Screen Saver
    Settings dialog lists it), the files in %ProgramFiles%\\Lumivert\\MOVIE,
    the uninstall entry under HKLM; the saver in the system folder plays the
    movie from there; a reinstall that fails part way leaves the earlier
    install whole; the uninstall takes everything back. Then the same chosen
    in the installer's window, by the box of its question."""
    folder = drive_c(state, ALL_USERS_DIR)
    install_silently(state, ["/ALLUSERS"])
    check_all_users(state, state["installer"])

    marker = os.path.join(state["work"], "all-users-marker.txt")
    if os.path.exists(marker):
        os.remove(marker)
    x(state, "xdotool", "mousemove", "500", "400")
    # A program in the 64-bit system folder, started as a 64-bit program
    # starts it (wine's 32-bit loader would look for it in syswow64).
    loader = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine"
    p = start_user(state, [loader, SYSTEM_SAVER, "/s"], env={"LUMIVERT_TEST_MARKER": windows_path(state, marker)})
    end = time.time() + 20
    while time.time() < end and not os.path.exists(marker):
        time.sleep(0.2)
    check(os.path.exists(marker), "the saver in the system folder did not start the projector")
    time.sleep(1)
    x(state, "xdotool", "mousemove", "600", "480")
    p.wait(20)

    before = folder_contents(folder)
    with open(drive_c(state, SYSTEM_SAVER), "rb") as f:
        system_before = f.read()
    in_the_way = os.path.join(folder, LATER_README)
    os.mkdir(in_the_way)
    as_test_user(in_the_way)
    p = run_user(state, ["wine", state["later_installer"], "/S", "/ALLUSERS"])
    check(p.returncode == 1, "a failing reinstall for all users ended with %d" % p.returncode)
    os.rmdir(in_the_way)
    check_unchanged(folder, before, "a failed reinstall for all users")
    with open(drive_c(state, SYSTEM_SAVER), "rb") as f:
        check(f.read() == system_before, "a failed reinstall changed the saver in the system folder")

    uninstall_silently(state, ALL_USERS_DIR, MACHINE_UNINSTALL_ROOT)
    check(not os.path.exists(os.path.dirname(folder)), "%s is still there" % os.path.dirname(folder))
    check(not os.path.exists(drive_c(state, SYSTEM_SAVER)), "%s is still there" % SYSTEM_SAVER)
    check(not reg_values(state, MACHINE_SAVER_KEY) and entry_at(state, ALL_USERS_DIR, MACHINE_UNINSTALL_ROOT) is None,
          "the machine's keys are still there")
    check(reg_value(state, DESKTOP_KEY, "SCRNSAVE.EXE") is None, "SCRNSAVE.EXE still names the saver")

    # In the window: the box, then Return.
    p = start_user(state, ["wine", state["installer"]])
    question = find_window(state, "MOVIE")
    check(question is not None, "no question window")
    time.sleep(0.5)
    x(state, "xdotool", "windowfocus", "--sync", question, "key", "alt+a", check_rc=False)
    time.sleep(0.5)
    screenshot(state, "installer-question-all-users")
    press(state, question, "Return")
    seen = {question}
    end = time.time() + 40
    while time.time() < end and p.process.poll() is None:
        for w in x(state, "xdotool", "search", "--onlyvisible", "--name", "^MOVIE$", check_rc=False).split():
            if w not in seen and os.path.exists(os.path.join(folder, "Lumivert.manifest")):
                press(state, w, "Return")
        time.sleep(0.5)
    rc, out = p.wait(10)
    check(rc == 0, "the installer ended with %d:\n%s" % (rc, out))
    check_all_users(state, state["installer"])
    uninstall_silently(state, ALL_USERS_DIR, MACHINE_UNINSTALL_ROOT)
    check(not os.path.exists(drive_c(state, SYSTEM_SAVER)), "%s is still there" % SYSTEM_SAVER)


def end_leftovers(state):
    """Ends the programs a scenario started that still run (by their ids),
    leaving wine's own services to the next scenario."""
    names = ("setup.exe", "setup-later.exe", "setup-damaged-", "setup-signed.exe", "setup-changed.exe", "MOVIE.scr", "MOVIE.exe", "preview-host.exe", "uninstall.exe",
             "hold-file.exe", "hold-new-file.exe", "kill-at-step.exe")
    for line in user_processes(state, ""):
        pid, _, args = line.partition(" ")
        if any(n.lower() in args.lower() for n in names):
            try:
                os.kill(int(pid), 9)
            except ProcessLookupError:
                pass


SCENARIOS = {"silent": scenario_silent, "windows": scenario_windows, "decline": scenario_decline,
             "saver": scenario_saver, "settings": scenario_settings, "preview": scenario_preview,
             "rollback": scenario_rollback, "damaged": scenario_damaged, "killed": scenario_killed,
             "one-at-a-time": scenario_one_at_a_time, "killed-new-file": scenario_killed_new_file,
             "signed": scenario_signed, "entry": scenario_entry, "log": scenario_log,
             "all-users": scenario_all_users}


def main():
    command = sys.argv[1]
    try:
        if command == "setup":
            setup(*sys.argv[2:6])
        elif command == "cleanup":
            cleanup(sys.argv[2])
        else:
            state = load(sys.argv[3])
            # Once the run's X server is gone, its display's number may be
            # another server's: nothing is shown there.
            check(not display_state(state), "the run's X server %s is gone" % state["display"])
            started = time.time()
            try:
                SCENARIOS[sys.argv[2]](state)
            finally:
                end_leftovers(state)
            print("%s: passed in %.1f s" % (sys.argv[2], time.time() - started))
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
