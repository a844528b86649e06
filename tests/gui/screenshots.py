#!/usr/bin/env python3
"""Screenshots of the wizard with the FLTK backend, under Xvfb.

Runs lumivert on the X display given (xvfb-run provides one), walks through
every page and editor in both skins, opens a message dialog and the progress
window, and saves each window as a PNG file. Fails when a window does not
appear or comes out blank.

    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" screenshots.py PROGRAM OUTDIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM, OUT = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="lumivert-shots-")
failures = []


def run(*args, check=True):
    return subprocess.run(list(args), check=check, capture_output=True, text=True).stdout


def find_window(title, timeout=10.0):
    """The X window id of a visible window with exactly this title."""
    end = time.time() + timeout
    while time.time() < end:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.1)
    return None


def geometry(window):
    info = run("xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"):
            if line.startswith(key):
                values[key] = int(line.split(":")[1])
    return (values["Absolute upper-left X:"], values["Absolute upper-left Y:"], values["Width:"], values["Height:"])


def shoot(name, title, timeout=10.0):
    """Saves the window titled `title` as OUT/name.png; returns its geometry."""
    window = find_window(title, timeout)
    if window is None:
        failures.append("%s: no window titled %r appeared" % (name, title))
        return None
    time.sleep(0.4)  # let it draw
    x, y, w, h = geometry(window)
    root = os.path.join(WORK, "root.png")
    subprocess.run(["import", "-window", "root", root], check=True)
    path = os.path.join(OUT, name + ".png")
    subprocess.run(["convert", root, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path], check=True)
    colours = int(run("convert", path, "-format", "%k", "info:"))
    if colours < 8:
        failures.append("%s: the window %r is blank (%d colours)" % (name, title, colours))
    return (x, y, w, h)


def click(origin, at):
    subprocess.run(["xdotool", "mousemove", str(origin[0] + at[0]), str(origin[1] + at[1]), "click", "1"], check=True)
    time.sleep(0.25)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "5", text], check=True)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    time.sleep(0.25)


def key(name, over=None):
    """A key; without a window manager it goes to the window under the pointer."""
    if over is not None:
        x, y, w, h = over
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 3)], check=True)
    subprocess.run(["xdotool", "key", name], check=True)
    time.sleep(0.25)


def du(x, y, w, h):
    """The centre of a rectangle in dialog units, in pixels."""
    return (int((x + w / 2) * 6 / 4), int((y + h / 2) * 13 / 8))


# Centres of the controls used, in client pixels.
BITMAP = {
    "next": (324, 216), "back": (253, 216), "cancel": (406, 216), "finish": (324, 216),
    "projector": (300, 98), "settings": (390, 156), "preview": (282, 156), "messages": (225, 136),
    "editor_cancel": (406, 216), "readme_radio": (197, 144), "readme": (312, 171),
}
PLAIN = {
    "next": du(193, 124, 47, 15), "back": du(145, 124, 47, 15), "cancel": du(247, 124, 47, 15),
    "finish": du(193, 124, 47, 15), "projector": du(123, 50, 171, 15), "settings": du(222, 87, 72, 15),
    "preview": du(145, 87, 72, 15), "messages": du(247, 87, 47, 15), "editor_cancel": du(247, 124, 47, 15),
    "messages_cancel": du(247, 129, 47, 15), "readme_radio": du(120, 71, 10, 11), "readme": du(131, 84, 163, 15),
}


def walk(skin):
    name = "bitmap" if skin == 0 else "plain"
    at = BITMAP if skin == 0 else PLAIN
    config = os.path.join(WORK, name, "config", "lumivert")
    os.makedirs(config)
    projector = os.path.join(WORK, name, "MOVIE.EXE")
    with open(projector, "wb") as f:
        # Big enough for the progress window to stay a while.
        block = bytes(range(256)) * 4096
        for _ in range(24):
            f.write(os.urandom(len(block)) if _ % 2 else block)
    with open(os.path.join(config, "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nMode=%s\nCompressInstaller=1\nInstaller=%s\n" %
                ("2" if skin == 0 else "8", os.path.join(WORK, name, "setup.exe")))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.dirname(config))
    log = open(os.path.join(WORK, name + ".log"), "w")
    program = subprocess.Popen([PROGRAM], env=env, cwd=os.path.join(WORK, name),
                               stdout=log, stderr=log)
    try:
        welcome = "Welcome to Lumivert V4.01" if skin == 0 else "Welcome To Lumivert V4.01"
        page = shoot(name + "-0-welcome", welcome)
        if page is None:
            return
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
        page = shoot(name + "-3-installer", "Enter Installer File" if skin == 0 else "Enter Installer Directory")
        if page is None:
            return
        click(page, at["messages"])
        editor = shoot(name + "-9-messages", "Installer Messages")
        if editor:
            click(editor, at.get("messages_cancel", at["editor_cancel"]))
        page = geometry(find_window("Enter Installer File" if skin == 0 else "Enter Installer Directory"))
        click(page, at["next"])
        page = shoot(name + "-4-action", "Action After Install")
        if page is None:
            return
        click(page, at["readme_radio"])
        click(page, at["readme"])
        type_text("/no/such/readme.txt")
        message = shoot(name + "-message", "Error opening file")
        if message:
            key("Return", message)
        page = geometry(find_window("Action After Install"))
        click(page, at["next"])
        page = shoot(name + "-5-ready", "Ready to Create" if skin == 0 else "Ready To Create")
        if page is None:
            return
        click(page, at["finish"])
        shoot(name + "-progress", "", timeout=5.0)
        created = shoot(name + "-created", "Lumivert", timeout=60.0)
        if created:
            key("Return", created)
        program.wait(timeout=30)
        if not os.path.exists(os.path.join(WORK, name, "setup.exe")):
            failures.append("%s: Finish wrote no installer" % name)
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
        log.close()
        if any(f.startswith(name + "-") for f in failures):
            with open(os.path.join(WORK, name + ".log")) as f:
                said = f.read().strip()
            failures.append("%s: the program ended with status %s%s" %
                            (name, program.returncode, (", saying: " + said) if said else ""))


def main():
    for tool in ("xdotool", "xwininfo", "import", "convert"):
        if shutil.which(tool) is None:
            print("screenshots: %s is missing" % tool)
            sys.exit(1)
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    for skin in (0, 100):
        walk(skin)
    shutil.rmtree(WORK, ignore_errors=True)
    shots = sorted(os.listdir(OUT))
    print("screenshots: %d windows saved in %s" % (len(shots), OUT))
    for f in failures:
        print("screenshots: " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
