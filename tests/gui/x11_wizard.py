#!/usr/bin/env python3
"""The wizard where only a real window shows the behaviour: lumivert with the
FLTK backend on an X display without a window manager (ctest runs it through
on_xvfb.py, which gives it a display of its own), driven with xdotool.

    x11_wizard.py PROGRAM CASE

chooser          FLTK's own chooser opens in the folder of the path with its
                 name filled in (a path without a folder at the root), and
                 takes a full path typed over the name
desktop-chooser  the desktop's (GTK's) chooser does the same (skipped, status
                 77, where GTK is not installed)
popup            a help popup ends on a page change, a click or a key; the
                 key that ended it does nothing else
message-keys     Escape and Enter act in a message dialog the moment it opens,
                 in both skins
"""
import ctypes
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwizard import (MARGIN, Program, click, du, find_window, geometry, gone, key, point, type_text,  # noqa: E402
                     visible_windows, window_class)

SKIPPED = 77

# Client points of the bitmap skin's controls.
NEXT, CANCEL = (324, 216), (406, 216)
BROWSE = (430, 99)  # the browse button of the projector and of the installer page
SETTINGS_WINDOW = (390, 156)
EDITOR_CANCEL = (406, 216)
BACKGROUND = (90, 120)  # the picture on the left of every page


class Failed(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failed(what)


def ended(run):
    """The run ends with status 0 (under the sanitizers: without a report)."""
    status = run.wait()
    expect(status == 0, "the program ended with status %s" % status)


def expect_stored(run, projector_path, installer_path):
    stored = run.settings()
    for key_name, wanted in (("ProjectorFile", projector_path), ("Installer", installer_path)):
        expect(stored.get(key_name) == wanted, "%s stored as %r, not %r" % (key_name, stored.get(key_name), wanted))


def window(title, timeout=MARGIN):
    found = find_window(title, timeout)
    expect(found is not None, "no window titled %r appeared" % title)
    return found


def page(title):
    return geometry(window(title))


def projector(path, seed):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(bytes((seed * 7 + i * 13) % 251 for i in range(6000)))


def chooser_project(work):
    movies, out = os.path.join(work, "movies"), os.path.join(work, "out")
    movie, other = os.path.join(movies, "movie.exe"), os.path.join(movies, "other.exe")
    projector(movie, 1)
    projector(other, 2)
    os.makedirs(out)
    return movie, other, os.path.join(out, "setup.exe")


def case_chooser(program, work):
    movie, other, setup = chooser_project(work)
    # Started from another folder than the paths'.
    run = Program(program, work, "Mode=2\nProjectorFile=%s\nInstaller=%s\n" % (movie, setup))
    try:
        click(page("Welcome to Lumivert V4.01"), NEXT)
        projector_page = page("Enter Director Projector")
        click(projector_page, BROWSE)
        window("Open Director Projector:")
        key("Return")  # takes the name it opened with: it exists only in the path's folder
        expect(gone("Open Director Projector:"), "the projector chooser did not open in the projector's folder")
        click(projector_page, BROWSE)
        window("Open Director Projector:")
        type_text(other, leave=False)  # over the name, which the chooser selected
        key("Return")
        expect(gone("Open Director Projector:"), "the projector chooser did not take the full path typed")
        click(projector_page, NEXT)
        installer_page = page("Enter Installer File")
        click(installer_page, BROWSE)
        window("Save Installer As:")
        key("Return")
        expect(gone("Save Installer As:"), "the installer chooser did not close on Enter")
        click(installer_page, CANCEL)
        ended(run)
        expect_stored(run, other, setup)
    finally:
        run.stop()
    # A stored path without a folder: the chooser opens at the root.
    run = Program(program, os.path.join(work, "bare"), "Mode=2\nProjectorFile=%s\nInstaller=setup.exe\n" % movie)
    try:
        click(page("Welcome to Lumivert V4.01"), NEXT)
        click(page("Enter Director Projector"), NEXT)
        installer_page = page("Enter Installer File")
        click(installer_page, BROWSE)
        window("Save Installer As:")
        key("Return")
        expect(gone("Save Installer As:"), "the installer chooser did not close on Enter")
        click(installer_page, CANCEL)
        ended(run)
        stored = run.settings().get("Installer")
        expect(stored == "/setup.exe", "a bare installer name came back as %r, not /setup.exe" % stored)
    finally:
        run.stop()


def case_desktop_chooser(program, work):
    try:
        ctypes.CDLL("libgtk-3.so.0")
    except OSError:
        print("x11_wizard: GTK 3 is not installed; the desktop's chooser is not tried")
        sys.exit(SKIPPED)
    movie, other, setup = chooser_project(work)
    run = Program(program, work, "Mode=2\nProjectorFile=%s\nInstaller=%s\n" % (movie, setup),
                  env={"LUMIVERT_FILE_CHOOSER": "desktop"})
    try:
        click(page("Welcome to Lumivert V4.01"), NEXT)
        projector_page = page("Enter Director Projector")
        click(projector_page, BROWSE)
        chooser = window("Open Director Projector:")
        expect(window_class(chooser) == '"lumivert", "Lumivert"', "the chooser's class is " + window_class(chooser))
        # Not an FLTK window: without a window manager its keys follow the pointer.
        point(geometry(chooser), (300, 300))
        time.sleep(1.0)
        type_text("other.exe", leave=False)  # a name: found in the folder the chooser opened in
        time.sleep(0.5)
        key("Return")
        expect(gone("Open Director Projector:", 10.0), "the desktop's projector chooser did not take the name")
        click(projector_page, NEXT)
        installer_page = page("Enter Installer File")
        click(installer_page, BROWSE)
        chooser = window("Save Installer As:")
        point(geometry(chooser), (300, 300))
        time.sleep(1.0)
        key("Return")
        expect(gone("Save Installer As:", 10.0), "the desktop's installer chooser did not close on Enter")
        click(installer_page, CANCEL)
        ended(run)
        expect_stored(run, other, setup)
    finally:
        run.stop()


def case_popup(program, work):
    movie = os.path.join(work, "movie.exe")
    projector(movie, 1)
    run = Program(program, work, "Mode=2\nProjectorFile=%s\n" % movie)
    try:
        welcome = page("Welcome to Lumivert V4.01")
        key("F1")  # the focus is on Next
        window("Lumivert Help")
        click(welcome, NEXT)
        projector_page = page("Enter Director Projector")
        expect(gone("Lumivert Help"), "the popup stayed on the next page")
        click(projector_page, SETTINGS_WINDOW)
        editor = page("Screensaver Settings Screen")
        key("F1")
        window("Lumivert Help")
        key("Escape")
        expect(gone("Lumivert Help"), "Escape did not end the popup")
        time.sleep(0.5)
        expect(visible_windows("Screensaver Settings Screen"), "the Escape that ended the popup also left the editor")
        key("F1")
        window("Lumivert Help")
        click(editor, BACKGROUND)
        expect(gone("Lumivert Help"), "a click on the page did not end the popup")
        click(editor, EDITOR_CANCEL)
        click(page("Enter Director Projector"), CANCEL)
        ended(run)
    finally:
        run.stop()


def case_message_keys(program, work):
    for skin, mode, welcome in ((0, "2", "Welcome to Lumivert V4.01"), (100, "8", "Welcome To Lumivert V4.01")):
        run = Program(program, os.path.join(work, str(skin)), "Mode=%s\n" % mode)
        try:
            first = page(welcome)
            for answer in ("Escape", "Return"):
                click(first, (300, 30), button=3)  # the system menu; the pointer stays on the page
                key("Down", "Return")  # "About Lumivert..."
                window("About Lumivert")
                key(answer)
                expect(gone("About Lumivert"), "%s did nothing in the About box as it opened (skin %d)" % (answer, skin))
            click(first, CANCEL if skin == 0 else du(247, 124, 47, 15))
            ended(run)
        finally:
            run.stop()


CASES = {
    "chooser": case_chooser,
    "desktop-chooser": case_desktop_chooser,
    "popup": case_popup,
    "message-keys": case_message_keys,
}


def main():
    program, case = sys.argv[1], sys.argv[2]
    for tool in ("xdotool", "xwininfo", "xprop"):
        if shutil.which(tool) is None:
            sys.exit("x11_wizard: %s is missing" % tool)
    work = tempfile.mkdtemp(prefix="lumivert-x11-")
    try:
        CASES[case](program, work)
    except Failed as failure:
        print("x11_wizard %s: %s" % (case, failure))
        for folder, _, files in os.walk(work):
            if "output.txt" in files:
                with open(os.path.join(folder, "output.txt")) as f:
                    said = f.read().strip()
                if said:
                    print("x11_wizard: the program said: " + said)
        sys.exit(1)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("x11_wizard %s: passed" % case)


if __name__ == "__main__":
    main()
