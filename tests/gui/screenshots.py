#!/usr/bin/env python3
"""Screenshots of the wizard with the FLTK backend on an X display.

Runs lumivert, walks through every page and editor in both skins, opens the
About box, a help popup and a help topic, the file chooser, a message dialog
and the progress window; then runs an installer it wrote without a terminal
(its question, its work and its last message) and the installed
screensaver's settings window and preview; and saves each window as a PNG
file. Fails when a window does not appear, comes out blank or lacks the
program's window class (lumivert, Lumivert).

    on_xvfb.py screenshots.py PROGRAM OUTDIR [windows|linux]

With "windows" (the default) the run ends with "Installer for Windows"
checked and Finish must write a Windows program; with "linux" (a lumivert
without the Windows programs) the box is shown checked and unchecked again.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwizard import MARGIN, Program, click, du, find_window, geometry, key, point, run, type_text, window_class  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
WINDOWS = (sys.argv[3] if len(sys.argv) > 3 else "windows") == "windows"
# The desktop's scale the wizard is shown at (LUMIVERT_SCALE); the shots of
# a scaled run are named NAME@1.5x.png and so on, beside those at 1x.
SCALE = float(os.environ.get("LUMIVERT_SCALE", "1"))
SUFFIX = "" if SCALE == 1 else "@%gx" % SCALE
WORK = tempfile.mkdtemp(prefix="lumivert-shots-")
CLASS = '"lumivert", "Lumivert"'
failures = []


def shoot(name, title, timeout=MARGIN):
    """Saves the window titled `title` (of the program's class when it has no
    title) as OUT/name.png once it is drawn; returns its geometry."""
    window = find_window(title, timeout, window_class=None if title else "Lumivert")
    if window is None:
        failures.append("%s: no window titled %r appeared" % (name, title))
        return None
    x, y, w, h = geometry(window)
    root = os.path.join(WORK, "root.png")
    path = os.path.join(OUT, name + SUFFIX + ".png")
    end = time.time() + 10
    while True:
        time.sleep(0.2)  # drawn after it is shown: taken again until it has its colours
        subprocess.run(["import", "-window", "root", root], check=True)
        subprocess.run(["convert", root, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path], check=True)
        colours = int(run("convert", path, "-format", "%k", "info:"))
        if colours >= 8 or time.time() > end:
            break
    if colours < 8:
        failures.append("%s: the window %r is blank (%d colours)" % (name, title, colours))
    if window_class(window) != CLASS:
        failures.append("%s: the window %r has the class %s, not %s" % (name, title, window_class(window), CLASS))
    return (x, y, w, h)


# Centres of the controls used, in client pixels.
BITMAP = {
    "next": (324, 216), "back": (253, 216), "cancel": (406, 216), "finish": (324, 216), "help": (195, 216),
    "projector": (300, 98), "settings": (390, 156), "preview": (282, 156), "messages": (225, 136), "windows": (330, 137),
    "browse": (430, 99), "editor_cancel": (406, 216), "readme_radio": (197, 144), "readme": (312, 171),
    "background": (300, 30),
}
PLAIN = {
    "next": du(193, 124, 47, 15), "back": du(145, 124, 47, 15), "cancel": du(247, 124, 47, 15),
    "finish": du(193, 124, 47, 15), "help": du(121, 124, 17, 15), "projector": du(123, 50, 171, 15),
    "settings": du(222, 87, 72, 15), "preview": du(145, 87, 72, 15), "messages": du(247, 87, 47, 15),
    "browse": du(247, 67, 47, 15), "editor_cancel": du(247, 124, 47, 15), "messages_cancel": du(247, 129, 47, 15),
    "readme_radio": du(120, 71, 10, 11), "readme": du(131, 84, 163, 15), "background": (300, 30),
    "windows": du(125, 88, 115, 10),
}


def walk(skin):
    name = "bitmap" if skin == 0 else "plain"
    # The wizard's 1x points where the scaled windows show them.
    at = {k: (round(x * SCALE), round(y * SCALE)) for k, (x, y) in (BITMAP if skin == 0 else PLAIN).items()}
    folder = os.path.join(WORK, name)
    os.makedirs(folder)
    projector = os.path.join(folder, "MOVIE.EXE")
    with open(projector, "wb") as f:
        # Big enough for the progress window to stay a while.
        block = bytes(range(256)) * 4096
        for _ in range(24):
            f.write(os.urandom(len(block)) if _ % 2 else block)
    # The compression on one thread, so that the progress window stays long
    # enough for its picture however many cores the machine has.
    program = Program(PROGRAM, folder, "Mode=%s\nCompressInstaller=1\nInstaller=%s\n" %
                      ("2" if skin == 0 else "8", os.path.join(folder, "setup.exe")), cwd=folder,
                      env={"LUMIVERT_THREADS": "1"})
    try:
        welcome = "Welcome to Lumivert V4.01" if skin == 0 else "Welcome To Lumivert V4.01"
        page = shoot(name + "-0-welcome", welcome)
        if page is None:
            return
        click(page, at["background"], button=3)  # the system menu
        key("Down", "Return")
        if shoot(name + "-about", "About Lumivert"):
            key("Escape")
        key("F1")  # the focus is on Next
        shoot(name + "-help-popup", "Lumivert Help")
        click(page, at["next"])
        page = shoot(name + "-2-projector", "Enter Director Projector")
        if page is None:
            return
        click(page, at["projector"])
        type_text(projector)
        click(page, at["settings"])
        editor = shoot(name + "-7-settings-screen", "Screensaver Settings Screen")
        if editor:
            click(editor, at["editor_cancel"])
        page = shoot(name + "-2-projector-filled", "Enter Director Projector")
        click(page, at["preview"])
        editor = shoot(name + "-8-preview", "Screensaver Preview Window")
        if editor:
            click(editor, at["editor_cancel"])
        page = geometry(find_window("Enter Director Projector"))
        click(page, at["next"])
        installer_title = "Enter Installer File" if skin == 0 else "Enter Installer Directory"
        page = shoot(name + "-3-installer", installer_title)
        if page is None:
            return
        # "Installer for Windows" (in the bitmap skin its painted label): Finish
        # then writes a Windows installer.
        click(page, at["windows"])
        page = shoot(name + "-3-installer-windows", installer_title)
        if page is None:
            return
        if not WINDOWS:
            click(page, at["windows"])
        if skin == 0:
            click(page, at["browse"])
            if shoot(name + "-chooser", "Save Installer As:"):
                key("Escape")
        click(page, at["messages"])
        editor = shoot(name + "-9-messages", "Installer Messages")
        if editor:
            click(editor, at.get("messages_cancel", at["editor_cancel"]))
        page = geometry(find_window(installer_title))
        click(page, at["next"])
        page = shoot(name + "-4-action", "Action After Install")
        if page is None:
            return
        click(page, at["readme_radio"])
        click(page, at["readme"])
        type_text("/no/such/readme.txt")
        if shoot(name + "-message", "Error opening file"):
            key("Return")  # the message has the keyboard as it opens
        page = geometry(find_window("Action After Install"))
        click(page, at["next"])
        page = shoot(name + "-5-ready", "Ready to Create" if skin == 0 else "Ready To Create")
        if page is None:
            return
        click(page, at["help"])
        topic = shoot(name + "-help-topic", "Ready to Create - Lumivert Help")
        click(page, at["finish"])
        shoot(name + "-progress", "")
        if shoot(name + "-created", "Lumivert"):
            key("Return")
        status = program.wait(timeout=MARGIN)
        if status != 0:
            failures.append("%s: the run ended with status %s" % (name, status))
        installer = os.path.join(folder, "setup.exe")
        if not os.path.exists(installer):
            failures.append("%s: Finish wrote no installer" % name)
        elif WINDOWS:
            with open(installer, "rb") as f:
                if f.read(2) != b"MZ":
                    failures.append("%s: \"Installer for Windows\" was checked, but the installer is no Windows program"
                                    % name)
        if topic and find_window("Welcome to Lumivert - Lumivert Help", timeout=0.5):
            failures.append("%s: the help topic stayed after the run" % name)
    finally:
        program.stop()
        if any(f.startswith(name + "-") for f in failures):
            said = program.output()
            failures.append("%s: the program ended with status %s%s" %
                            (name, program.process.returncode, (", saying: " + said) if said else ""))


def grown(window, height, timeout=20.0):
    """Waits until the window is taller than `height`; whether it grew."""
    end = time.time() + timeout
    while time.time() < end:
        if geometry(window)[3] > height:
            return True
        time.sleep(0.05)
    return False


def installer_and_screensaver():
    """The windows of an installer started without a terminal, and of the
    screensaver it installs."""
    folder = os.path.join(WORK, "installer")
    os.makedirs(folder)
    projector = os.path.join(folder, "MOVIE.EXE")
    with open(projector, "wb") as f:
        f.write(b"MZ")
        # Enough to unpack for a moment.
        block = bytes(range(256)) * 4096
        for i in range(48):
            f.write(os.urandom(len(block)) if i % 2 else block)
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    config = os.path.join(folder, "config", "lumivert")
    os.makedirs(config)
    with open(os.path.join(config, "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nProjectorFile=%s\nInstaller=%s\nCompressInstaller=1\nMsgActive=11111\n"
                "SettingsPicture=%s\nEnableWebLink=1\nUrl=http://www.example.com/\nLinkPos1=12\nLinkPos2=73\n"
                "LinkPos3=131\nLinkPos4=16\nPreviewPicture=%s\nUsePreviewPicture=1\n" %
                (projector, os.path.join(folder, "setup.exe"), os.path.join(examples, "settings.bmp"),
                 os.path.join(examples, "preview.bmp")))
    quiet = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    subprocess.run([PROGRAM, "-a"], env=dict(quiet, XDG_CONFIG_HOME=os.path.dirname(config)), cwd=folder,
                   check=True, capture_output=True)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    log = open(os.path.join(folder, "installer.txt"), "w")
    # As a file manager starts it: no terminal, nothing on standard input.
    installer = subprocess.Popen([os.path.join(folder, "setup.exe")], env=env, cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=log, stderr=log, start_new_session=True)
    try:
        # First the check of every piece, with its bar: taken as soon as seen.
        xid = find_window("MOVIE")
        if xid is None:
            failures.append("installer: no window titled 'MOVIE' appeared")
            return
        time.sleep(0.1)
        checking = geometry(xid)
        subprocess.run(["import", "-window", xid, os.path.join(OUT, "installer-check" + SUFFIX + ".png")], check=True)
        # Then the question, in the window grown by its buttons; then the
        # last message, grown again. A check over before its window showed
        # leaves the question as the first sight.
        if not grown(xid, checking[3]):
            os.unlink(os.path.join(OUT, "installer-check" + SUFFIX + ".png"))
            print("screenshots: the installer's check was over before it could be taken")
        window = shoot("installer-question", "MOVIE")
        if window is None:
            return
        # The installer's windows follow the desktop's scale as the wizard's do.
        if window[2] < round(460 * SCALE):
            failures.append("installer: its window is %d pixels wide at %gx, not %d" %
                            (window[2], SCALE, round(460 * SCALE)))
        point(window, (window[2] // 2, window[3] // 3))
        key("Return")
        grown(xid, window[3])
        window = shoot("installer-installed", "MOVIE")
        if window is not None:
            point(window, (window[2] // 2, window[3] // 3))
            key("Return")
        if installer.wait(timeout=MARGIN) != 0:
            failures.append("installer: ended with status %s" % installer.returncode)
    finally:
        if installer.poll() is None:
            installer.kill()
        installer.wait()
        log.close()
    saver = os.path.join(home, "data", "lumivert", "screensavers", "MOVIE", "MOVIE.scr")
    for mode, name, title in (("-c", "screensaver-settings", "MOVIE"), ("-p", "screensaver-preview", "MOVIE - preview")):
        shown = subprocess.Popen([saver, mode], env=env, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if shoot(name, title) is None:
                failures.append("%s: %s %s showed no window" % (name, saver, mode))
        finally:
            shown.terminate()
            if shown.wait(timeout=MARGIN) != 0:
                failures.append("%s: %s %s ended with status %s" % (name, saver, mode, shown.returncode))


def main():
    for tool in ("xdotool", "xwininfo", "xprop", "import", "convert"):
        if shutil.which(tool) is None:
            print("screenshots: %s is missing" % tool)
            sys.exit(1)
    # The Win32 screenshots of the wine test (win32-*), and those of the
    # other scales, stay beside these.
    os.makedirs(OUT, exist_ok=True)

    def ours(name):
        return not name.startswith("win32-") and ("@" not in name if not SUFFIX else SUFFIX + "." in name)

    for name in os.listdir(OUT):
        if ours(name):
            os.remove(os.path.join(OUT, name))
    for skin in (0, 100):
        walk(skin)
    installer_and_screensaver()
    shutil.rmtree(WORK, ignore_errors=True)
    shots = sorted(n for n in os.listdir(OUT) if ours(n))
    print("screenshots: %d windows saved in %s" % (len(shots), OUT))
    for f in failures:
        print("screenshots: " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
