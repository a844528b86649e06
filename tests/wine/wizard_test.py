#!/usr/bin/env python3
"""lumivert.exe, the wizard on Win32, under wine on the run's display.

    wizard_test.py STATE LUMIVERT_EXE LAYER_PAGES LUMIVERT GLUE SHOTS

STATE is the prefix and display that wine_test.py setup made. lumivert.exe
runs in a wine desktop of its own (wine then manages its windows as Windows
does: activation, focus, the frames), once in each skin, driven by the
keyboard: forward by the mnemonics (Alt+N, Alt+F) and by Tab to the button
and Space or Return, while Return in a field leaves the page where it is;
the mnemonics of the editor buttons, Escape, the system menu (and one click,
on a painted label of the bitmap skin). Every page, editor and message dialog is compared
with where the user-interface layer puts it (LAYER_PAGES, the same walk with
the headless backend): the window's place and size and every control's id,
class and rectangle. Screenshots of each window go to SHOTS beside the FLTK
ones (win32-SKIN-...). The bitmap-skin run ends with Finish: the progress
window, the success message, and a compressed Windows installer that
lumivert-glue verify accepts; the plain-skin run also opens a help popup, a
help topic and the file chooser, types an installer name that Return takes
without leaving the page,
selects a choice with the arrows and shows the message of a readme that is
not there, which a click on the page closes, and ends with Cancel; a last
run clicks the welcome page's home-page button, whose address must reach
the desktop's opener through the system's shell.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_test import (MARGIN, Failure, check, display_state, find_window, load, run_user, start_user,  # noqa: E402
                       wait_desktop, windows_path, x)

DESKTOP = "lumivert-wizard"
PROGRESS_SIZE = (190, 54)  # a 1-pixel border around 188 x 52 (187 x 51 plus one)


class Wizard:
    def __init__(self, state, exe, layer_pages, lumivert, glue, shots):
        self.state = state
        self.exe = exe
        self.layer_pages = layer_pages
        self.lumivert = lumivert
        self.glue = glue
        self.shots = shots
        self.work = os.path.join(state["project"], "wizard")
        self.failures = []

    def prepare(self):
        """The project (a projector big enough for the progress window to be
        seen) and the desktop that lumivert.exe and the report run in."""
        if os.path.isdir(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.work)
        # lumivert.exe with its help file, where the test user can run it.
        built = self.exe
        self.exe = os.path.join(self.work, "lumivert.exe")
        shutil.copy(built, self.exe)
        shutil.copy(os.path.join(os.path.dirname(built), "lumivert.hlp"), self.work)
        standin = os.path.join(self.state["windows_dir"], "standin-projector.exe")
        self.projector = os.path.join(self.work, "MOVIE.exe")
        with open(standin, "rb") as f, open(self.projector, "wb") as out:
            out.write(f.read())
            block = bytes(range(256)) * 4096
            for i in range(16):
                out.write(os.urandom(len(block)) if i % 2 else block)
        self.installer = os.path.join(self.work, "setup.exe")
        reg = os.path.join(self.work, "desktop.reg")
        with open(reg, "w") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n\"%s\"=\"1024x768\"\n" % DESKTOP)
            for app in ("lumivert.exe", "window-report.exe"):
                f.write("\n[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s\\Explorer]\n\"Desktop\"=\"%s\"\n" % (app, DESKTOP))
        if os.geteuid() == 0:
            subprocess.run(["chown", "-R", self.state["user"], self.work], check=True)
        run_user(self.state, ["wine", "regedit", "/S", windows_path(self.state, reg)], check_rc=0)
        # The desktop, up before the first window is made in it (a program
        # that starts it waits only ten seconds for it), for the whole run.
        self.desktop = start_user(self.state, ["wine", "explorer", "/desktop=%s,1024x768" % DESKTOP])
        wait_desktop(self.state, os.path.join(self.state["windows_dir"], "window-report.exe"))
        self.ini = os.path.join(self.state["prefix"], "drive_c", "users", self.state["user"], "AppData", "Roaming",
                                "Lumivert", "Lumivert.ini")

    def settings(self, mode):
        return "ProjectorFile=%s\nInstaller=%s\nCompressInstaller=1\nMode=%s\n" % (
            windows_path(self.state, self.projector), windows_path(self.state, self.installer), mode)

    def layer(self, mode):
        """The layer's windows of the walk, by template id."""
        config = tempfile.mkdtemp(prefix="lumivert-layer-")
        try:
            os.makedirs(os.path.join(config, "lumivert"))
            with open(os.path.join(config, "lumivert", "Lumivert.ini"), "w") as f:
                f.write("[Lumivert]\nProjectorFile=%s\nInstaller=%s\nCompressInstaller=1\nMode=%s\n" % (
                    self.projector, self.installer, mode))
            out = subprocess.run([self.layer_pages, self.lumivert], env=dict(os.environ, XDG_CONFIG_HOME=config),
                                 capture_output=True, text=True, timeout=60)
        finally:
            shutil.rmtree(config, ignore_errors=True)
        check(out.returncode == 0, "layer-pages failed:\n" + out.stderr)
        return {w["template"]: w for w in map(json.loads, out.stdout.splitlines())}

    # --- the windows on Win32 -------------------------------------------------------

    def report(self, title, timeout=MARGIN):
        """The window and its controls as the system knows them, once it
        knows a visible window of that title (the X window can show first)."""
        end = time.time() + timeout
        while True:
            p = run_user(self.state, ["wine", self.report_exe, title])
            lines = [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]
            if lines or time.time() >= end:
                break
            time.sleep(0.3)
        check(lines, "no window titled %r to report" % title)
        return lines[0], lines[1:]

    def wait(self, title, timeout=MARGIN):
        """The window, once it is shown and active with its focus set: keys
        sent before its dialog has set its focus go nowhere."""
        window = find_window(self.state, title, timeout)
        check(window is not None, "no window titled %r appeared" % title)
        end = time.time() + timeout
        while time.time() < end:
            shown, controls = self.report(title)
            # The program's own dialogs (from a template) set a control's focus.
            if shown["active"] and (shown["focus"] != 0 or not controls or shown["template"] == 0):
                break
            time.sleep(0.2)
        return window

    def gone(self, title, timeout=MARGIN):
        end = time.time() + timeout
        while time.time() < end:
            if not x(self.state, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check_rc=False).split():
                return
            time.sleep(0.1)
        raise Failure("the window %r stayed" % title)

    def keys(self, title, *names):
        """Keys to the window with this title (the active one)."""
        window = find_window(self.state, title)
        check(window is not None, "no window titled %r for the keys %s" % (title, names))
        for name in names:
            x(self.state, "xdotool", "windowfocus", "--sync", window, "key", name, check_rc=False)
            time.sleep(0.25)

    def click_client(self, title, cx, cy):
        """A click at a point of the window's client area."""
        window, _ = self.report(title)
        l, t, r, b = window["rect"]
        cw, ch = window["client"]
        side = (r - l - cw) // 2
        x(self.state, "xdotool", "mousemove", str(l + side + cx), str(b - side - ch + cy), "click", "1")
        time.sleep(0.4)

    def shoot(self, name, rect):
        path = os.path.join(self.shots, "win32-%s.png" % name)
        l, t, r, b = rect
        x(self.state, "import", "-window", "root", "-crop", "%dx%d+%d+%d" % (r - l, b - t, l, t), "+repage", path)
        colours = int(subprocess.run(["convert", path, "-format", "%k", "info:"], capture_output=True, text=True,
                                     check=True).stdout)
        # The system's bitmap fonts draw without shades: a popup's text on its
        # ground is three colours.
        if colours < 3:
            self.failures.append("%s: the window is blank (%d colours)" % (name, colours))

    def window(self, skin, name, title, layer):
        """The window titled `title`: shot, and compared with the layer's."""
        self.wait(title)
        window, controls = self.report(title)
        self.shoot("%s-%s" % (skin, name), window["rect"])
        expected = layer.get(window["template"])
        if expected is None:
            self.failures.append("%s-%s: template %d is not among the layer's windows" % (skin, name, window["template"]))
            return window
        if window["rect"] != expected["rect"]:
            self.failures.append("%s-%s: the window is at %s on Win32, at %s in the layer" %
                                 (skin, name, window["rect"], expected["rect"]))
        # Every text fits its control with the font the system gives the
        # dialog; a path scrolls in its field, any other text is seen whole.
        for c in controls:
            across, down = c.get("overflow", [0, 0])
            path = c["class"].lower() == "edit" and ("\\" in c["text"] or "/" in c["text"])
            if (across or down) and c["visible"] and not path:
                self.failures.append("%s-%s: control %d %r runs %d px across and %d px down past its room (font %s)" %
                                     (skin, name, c["id"], c["text"], across, down, c["font"]))
        ours = [[c["id"], c["class"].lower()] + c["rect"] for c in controls]
        theirs = [[c[0], c[1].lower()] + c[2:] for c in expected["controls"]]
        if ours != theirs:
            diff = [("win32 %s" % a, "layer %s" % b) for a, b in zip(ours, theirs) if a != b]
            if len(ours) != len(theirs):
                diff.append(("win32 has %d controls" % len(ours), "layer %d" % len(theirs)))
            self.failures.append("%s-%s: the controls differ: %s" % (skin, name, diff))
        return window

    # --- the runs -----------------------------------------------------------------------

    def walk(self, skin, mode, titles):
        """Both skins: the pages, the About box and the editors."""
        layer = self.layer(mode)
        os.makedirs(os.path.dirname(self.ini), exist_ok=True)
        with open(self.ini, "w") as f:
            f.write("[Lumivert]\r\n" + self.settings(mode).replace("\n", "\r\n"))
        if os.geteuid() == 0:
            subprocess.run(["chown", "-R", self.state["user"], os.path.dirname(os.path.dirname(self.ini))], check=True)
        self.run_now = start_user(self.state, ["wine", self.exe])
        self.window(skin, "0-welcome", titles[0], layer)
        self.keys(titles[0], "alt+space", "Up", "Return")  # the system menu's last item: About Lumivert...
        self.window(skin, "about", "About Lumivert", layer)
        self.keys("About Lumivert", "Escape")
        self.gone("About Lumivert")
        if skin == "plain":
            self.keys(titles[0], "F1")  # the focus is on Next
            self.wait("Lumivert Help")
            window, _ = self.report("Lumivert Help")
            self.shoot("plain-help-popup", window["rect"])
            self.keys("Lumivert Help", "Return")  # ends the popup, and does nothing else
            self.gone("Lumivert Help")
            self.wait(titles[0])
        self.keys(titles[0], "Return")  # no page button is the default: the page stays
        self.wait(titles[0])
        self.keys(titles[0], "alt+n")
        self.window(skin, "2-projector", titles[2], layer)
        self.keys(titles[2], "alt+s")
        self.window(skin, "7-settings-screen", "Screensaver Settings Screen", layer)
        self.keys("Screensaver Settings Screen", "Escape")
        self.gone("Screensaver Settings Screen")
        self.wait(titles[2])
        self.keys(titles[2], "alt+p")
        self.window(skin, "8-preview", "Screensaver Preview Window", layer)
        self.keys("Screensaver Preview Window", "Escape")
        self.gone("Screensaver Preview Window")
        self.wait(titles[2])
        # Tab around the page's eight stops back to Next, and Return.
        self.keys(titles[2], *(["Tab"] * 8), "Return")
        self.window(skin, "3-installer", titles[3], layer)
        if skin == "plain":
            self.keys(titles[3], "alt+r")
            self.wait("Save Installer As:")
            window, _ = self.report("Save Installer As:")
            self.shoot("plain-chooser", window["rect"])
            self.keys("Save Installer As:", "Escape")
            self.gone("Save Installer As:")
        self.keys(titles[3], "alt+m")
        self.window(skin, "9-messages", "Installer Messages", layer)
        self.keys("Installer Messages", "Escape")
        self.gone("Installer Messages")
        self.wait(titles[3])
        if skin == "bitmap":
            # The painted label of a check box toggles it, as a click on the box.
            self.click_client(titles[3], 230, 182)
            _, controls = self.report(titles[3])
            box = [c for c in controls if c["id"] == 1140]
            check(box and box[0]["checked"] == 1, "a click on the painted label did not check its box: %s" % box)
        if skin == "plain":
            # A bare name typed into the installer field and Return: the
            # field gives up what was typed, and the page stays.
            self.keys(titles[3], "Tab", "Tab")
            x(self.state, "xdotool", "type", "--delay", "30", "typed", check_rc=False)
            time.sleep(0.3)
            self.keys(titles[3], "Return")
            self.wait(titles[3])
        self.keys(titles[3], "alt+n")
        self.window(skin, "4-action", titles[4], layer)
        if skin == "plain":
            # The arrows select "Show README"; a readme that is not there gets
            # the message dialog, which a click on the page closes.
            self.keys(titles[4], "Tab", "Tab", "Down", "Down", "Down", "Tab")
            x(self.state, "xdotool", "type", "--delay", "30", "nosuch.txt", check_rc=False)
            self.keys(titles[4], "Tab")
            self.wait("Error opening file")
            window, _ = self.report("Error opening file")
            self.shoot("plain-message", window["rect"])
            self.click_client(titles[4], 300, 20)
            self.gone("Error opening file")
            self.keys(titles[4], "alt+n")
        else:
            # Tab to Cancel and back to Next, and Space.
            self.keys(titles[4], "Tab", "shift+Tab", "space")
        self.window(skin, "5-ready", titles[5], layer)
        return self.run_now

    def bitmap_run(self):
        titles = {0: "Welcome to Lumivert V4.01", 2: "Enter Director Projector", 3: "Enter Installer File",
                  4: "Action After Install", 5: "Ready to Create"}
        if os.path.exists(self.installer):
            os.remove(self.installer)
        run = self.walk("bitmap", "2", titles)
        self.keys(titles[5], "alt+f")  # Finish
        end = time.time() + 20
        progress = None
        while time.time() < end and progress is None:
            p = run_user(self.state, ["wine", self.report_exe, ""])
            if p.returncode == 0:
                progress = json.loads(p.stdout.splitlines()[0])
            else:
                time.sleep(0.1)
        if progress is None:
            self.failures.append("no progress window appeared")
        else:
            self.shoot("bitmap-progress", progress["rect"])
            l, t, r, b = progress["rect"]
            if (r - l, b - t) != PROGRESS_SIZE:
                self.failures.append("the progress window is %dx%d, not %dx%d" % ((r - l, b - t) + PROGRESS_SIZE))
        self.wait("Lumivert")
        window, controls = self.report("Lumivert")
        self.shoot("bitmap-created", window["rect"])
        check(window["template"] == 253, "the message after Finish is template %d, not 253" % window["template"])
        check(any(c["text"] == "The installer is created" for c in controls), "the message says %s" % controls)
        self.keys("Lumivert", "Return")
        rc, out = run.wait(MARGIN)
        check(rc == 0, "lumivert.exe ended with %d:\n%s" % (rc, out))
        check(os.path.exists(self.installer), "Finish wrote no installer")
        verify = subprocess.run([self.glue, "verify", self.installer], capture_output=True, text=True)
        check(verify.returncode == 0, "lumivert-glue verify: %s%s" % (verify.stdout, verify.stderr))
        listing = subprocess.run([self.glue, "list", self.installer], capture_output=True, text=True, check=True).stdout
        check("Windows" in listing, "the installer is not for Windows:\n" + listing)
        check("compressed" in listing, "the installer is not compressed:\n" + listing)
        with open(self.ini, encoding="utf-8", errors="replace") as f:
            stored = f.read()
        check("InteractiveSaver=1" in stored, "the box the label checked was not stored:\n" + stored)

    def plain_run(self):
        titles = {0: "Welcome To Lumivert V4.01", 2: "Enter Director Projector", 3: "Enter Installer Directory",
                  4: "Action After Install", 5: "Ready To Create"}
        run = self.walk("plain", "8", titles)
        # "?" by Tab (Finish, Cancel, the check box, "?") and Return: the topic.
        self.keys(titles[5], "Tab", "Tab", "Tab", "Return")
        topic = "Ready to Create - Lumivert Help"
        self.wait(topic)
        window, _ = self.report(topic)
        self.shoot("plain-help-topic", window["rect"])
        self.keys(topic, "alt+F4")
        self.gone(topic)
        self.keys(titles[5], "alt+c")
        rc, out = run.wait(MARGIN)
        check(rc == 0, "lumivert.exe ended with %d after Cancel:\n%s" % (rc, out))
        with open(self.ini, encoding="utf-8", errors="replace") as f:
            stored = f.read()
        typed = windows_path(self.state, os.path.join(self.work, "typed.exe"))
        check("Installer=%s" % typed in stored, "the typed installer name was not taken:\n" + stored)

    def home_page_run(self):
        """The welcome page's home-page button: its address goes to the
        system's shell, which hands it to the desktop's opener (the run's
        stand-in xdg-open); Cancel then ends the program."""
        title = "Welcome To Lumivert V4.01"  # the plain run's settings are still stored
        opened = self.state["opened"]
        if os.path.exists(opened):
            os.remove(opened)
        run = self.run_now = start_user(self.state, ["wine", self.exe])
        self.wait(title)
        _, controls = self.report(title)
        button = [c for c in controls if c["id"] == 1106]
        check(button, "the welcome page has no home-page button: %s" % controls)
        l, t, r, b = button[0]["rect"]
        self.click_client(title, (l + r) // 2, (t + b) // 2)
        end = time.time() + MARGIN
        while time.time() < end and not os.path.exists(opened):
            time.sleep(0.1)
        said = open(opened).read().strip() if os.path.exists(opened) else None
        check(said == button[0]["text"], "the home-page button opened %r, not %r" % (said, button[0]["text"]))
        self.keys(title, "alt+c")
        rc, out = run.wait(MARGIN)
        check(rc == 0, "lumivert.exe ended with %d after Cancel on the welcome page:\n%s" % (rc, out))

    def run(self):
        self.report_exe = os.path.join(self.state["windows_dir"], "window-report.exe")
        self.prepare()
        self.run_now = None
        try:
            self.bitmap_run()
            self.plain_run()
            self.home_page_run()
        finally:
            if self.run_now is not None and self.run_now.process.poll() is None:
                self.run_now.end()
            self.desktop.end()
        check(not self.failures, "\n".join(self.failures))


def main():
    state_dir, exe, layer_pages, lumivert, glue, shots = sys.argv[1:7]
    started = time.time()
    try:
        state = load(state_dir)
        check(not display_state(state), "the run's X server %s is gone" % state["display"])
        os.makedirs(shots, exist_ok=True)
        Wizard(state, exe, layer_pages, lumivert, glue, shots).run()
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("wizard: passed in %.1f s" % (time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
