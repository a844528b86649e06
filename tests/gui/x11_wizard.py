#!/usr/bin/env python3
"""The wizard where only a real window shows the behaviour: lumivert with the
FLTK backend on an X display, without a window manager and under one (ctest
runs it through on_xvfb.py, which gives it a display of its own), driven
with xdotool.

    x11_wizard.py PROGRAM CASE [XDND_SOURCE]

chooser          FLTK's own chooser opens in the folder of the path with its
                 name filled in (a path without a folder at the root), and
                 takes a full path typed over the name
desktop-chooser  the desktop's chooser (GTK 3's, zenity) opens with the
                 current file selected and takes it on Return, where GTK 2
                 is not there; the program says nothing of it (skipped,
                 status 77, where zenity is not installed)
popup            a help popup ends on a page change, a click or a key; the
                 key that ended it does nothing else
message-keys     Escape and Enter act in a message dialog the moment it opens,
                 in both skins; its frame offers a caption alone, a page's
                 no minimise or maximise
drop             files dropped from a file manager (text/uri-list) on a field
                 and on a page, one of another computer refused
keys             the keyboard's way through the pages in both skins: Return
                 stays, the mnemonics and Tab with Space or Return go on,
                 Shift+Tab goes back, Tab selects a field's text, Alt+Space
                 opens the system menu on a button
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwizard import (MARGIN, Program, click, du, find_window, geometry, gone, key, point, run, type_text,  # noqa: E402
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
        # The screen as it was, before the program is ended.
        shot = os.path.join(tempfile.gettempdir(), "lumivert-x11-%s-failed.png" % sys.argv[2])
        if subprocess.run(["import", "-window", "root", shot], capture_output=True).returncode == 0:
            what += " (the screen: %s)" % shot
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


def window_pid(window):
    out = run("xprop", "-id", window, "_NET_WM_PID", check=False)
    return int(out.split("=")[1]) if "=" in out else None


def mapped_libraries(pid):
    try:
        with open("/proc/%d/maps" % pid) as f:
            return {os.path.basename(line.split()[-1]) for line in f if "/" in line}
    except OSError:
        return set()


def without_gtk2():
    """A command prefix that runs a program where GTK 2 is not there (its
    libraries hidden in a mount namespace of its own), as on a desktop of GTK
    3 alone; None when GTK 2 is not installed or that cannot be done here."""
    hidden = sorted(p for pattern in ("/usr/lib/*/libgtk-x11-2.0.so.0*", "/usr/lib/*/libgdk-x11-2.0.so.0*")
                    for p in glob.glob(pattern) if not os.path.islink(p))
    if not hidden or os.geteuid() != 0 or shutil.which("unshare") is None:
        return None
    # In a chroot the root is no mount point, and a namespace of its own
    # cannot be made private: GTK 2 stays, and what is mapped is checked alone.
    if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
        print("x11_wizard: GTK 2 cannot be hidden here (no mount namespace of its own); what is loaded is checked")
        return None
    mounts = " && ".join("mount --bind /dev/null %s" % p for p in hidden)
    return ["unshare", "-m", "sh", "-c", mounts + ' && exec "$0" "$@"']


def case_desktop_chooser(program, work):
    """GTK 3's chooser, as the desktop shows it, where GTK 2 is not there:
    it opens with the current file selected (not the first of the folder),
    so Return takes that one; the page goes on afterwards, and the program
    says nothing of loaders or X errors."""
    if shutil.which("zenity") is None:
        print("x11_wizard: zenity (the desktop's GTK 3 chooser) is not installed; it is not tried")
        sys.exit(SKIPPED)
    movie, other, setup = chooser_project(work)
    projector(os.path.join(os.path.dirname(movie), "alpha.exe"), 3)  # the first of the folder
    wrap = without_gtk2()
    run = Program(program, work, "Mode=2\nProjectorFile=%s\nInstaller=%s\n" % (other, setup),
                  env={"LUMIVERT_FILE_CHOOSER": "desktop"}, wrap=wrap)
    try:
        click(page("Welcome to Lumivert V4.01"), NEXT)
        projector_page = page("Enter Director Projector")
        for answer in ("Escape", "Return"):
            click(projector_page, BROWSE)
            chooser = window("Open Director Projector:", timeout=MARGIN)
            expect(window_class(chooser) == '"lumivert", "Lumivert"', "the chooser's class is " + window_class(chooser))
            pid = window_pid(chooser)
            gtk = sorted(name for name in mapped_libraries(pid or 0) if name.startswith("libgtk"))
            expect(pid is not None and any(name.startswith("libgtk-3.so") for name in gtk),
                   "the chooser shown is not GTK 3's (its process maps %s)" % gtk)
            if answer == "Escape":
                # Modal: a click on the page's Cancel meanwhile does nothing.
                click(projector_page, CANCEL)
                expect(run.process.poll() is None and visible_windows("Open Director Projector:"),
                       "a click on the page behind the chooser acted")
            # Without a window manager its keys follow the pointer.
            point(geometry(chooser), (300, 300))
            time.sleep(1.0)
            key(answer)  # Return: the file it opened with, which is not the folder's first
            expect(gone("Open Director Projector:", 10.0), "the desktop's projector chooser did not end on " + answer)
        own = mapped_libraries(run.process.pid)
        expect(not any(name.startswith("libgtk") for name in own), "GTK was loaded into the program: %s" %
               sorted(name for name in own if name.startswith("libgtk")))
        click(projector_page, NEXT)
        installer_page = page("Enter Installer File")
        click(installer_page, BROWSE)
        chooser = window("Save Installer As:")
        point(geometry(chooser), (300, 300))
        time.sleep(1.0)
        key("Return")
        expect(gone("Save Installer As:", 10.0), "the desktop's installer chooser did not close on Enter")
        click(installer_page, (253, 216))  # Back
        click(page("Enter Director Projector"), CANCEL)
        ended(run)
        expect_stored(run, other, setup)
        said = run.output()
        expect(said == "", "the program said: " + said)
    finally:
        run.stop()
    if wrap is None:
        print("x11_wizard: GTK 2 is not installed here, or cannot be hidden: the run had GTK 3 alone anyway")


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


def offers(window):
    """What a window asks of a window manager's frame (its Motif hints, which
    window managers read): a set of "minimize", "maximize", "close", "menu".
    (openbox keeps minimise and close for every normal window whatever the
    window asks; most other window managers follow the hints.)"""
    out = run("xprop", "-id", window, "_MOTIF_WM_HINTS", check=False)
    if "=" not in out:
        return {"minimize", "maximize", "close", "menu"}  # no hints: a frame offers everything
    flags, functions, decorations = [int(v, 0) for v in out.split("=")[1].split(",")[:3]]
    offered = set()
    every = functions & 1  # MWM_FUNC_ALL: the others are taken away
    for name, bit in (("minimize", 8), ("maximize", 16), ("close", 32)):
        if not flags & 1 or bool(functions & bit) != bool(every):
            offered.add(name)
    if not flags & 2 or decorations & (1 | 16):
        offered.add("menu")
    return offered


def case_message_keys(program, work):
    """Also: the frames offer what the dialogs' styles give (a message dialog
    a caption alone, a page its close box and menu; neither minimise nor
    maximise)."""
    for skin, mode, welcome in ((0, "2", "Welcome to Lumivert V4.01"), (100, "8", "Welcome To Lumivert V4.01")):
        run = Program(program, os.path.join(work, str(skin)), "Mode=%s\n" % mode)
        try:
            first = page(welcome)
            on_page = offers(window(welcome))
            expect(not on_page & {"minimize", "maximize"} and "close" in on_page,
                   "the page's frame offers %s (skin %d)" % (sorted(on_page), skin))
            for answer in ("Escape", "Return"):
                click(first, (300, 30), button=3)  # the system menu; the pointer stays on the page
                key("Down", "Return")  # "About Lumivert..."
                about = window("About Lumivert", timeout=MARGIN)
                on_message = offers(about)
                expect(not on_message & {"minimize", "maximize", "close", "menu"},
                       "the message dialog's frame offers %s (skin %d)" % (sorted(on_message), skin))
                key(answer)
                expect(gone("About Lumivert"), "%s did nothing in the About box as it opened (skin %d)" % (answer, skin))
            click(first, CANCEL if skin == 0 else du(247, 124, 47, 15))
            ended(run)
        finally:
            run.stop()


def still(title, what):
    """The window titled `title` is still there a moment later."""
    time.sleep(0.5)
    expect(visible_windows(title), what)


def case_keys(program, work):
    """The keyboard's way through the pages, in both skins: Return leaves a
    page where it is (no page button is the default), the mnemonics (Alt+N,
    Alt+F) and Tab to the forward button with Space or Return go on;
    Shift+Tab goes back; a field that Tab reaches has its text selected, so
    typing replaces it; Alt+Space opens the system menu while a button has
    the focus. The program says nothing on the way (no X errors)."""
    for skin, mode, titles in ((0, "2", ("Welcome to Lumivert V4.01", "Enter Installer File", "Ready to Create")),
                               (100, "8", ("Welcome To Lumivert V4.01", "Enter Installer Directory", "Ready To Create"))):
        folder = os.path.join(work, str(skin))
        movie, other, setup = chooser_project(folder)
        run = Program(program, folder, "Mode=%s\nProjectorFile=%s\nInstaller=%s\n" % (mode, movie, setup))
        try:
            page(titles[0])
            key("Return")
            still(titles[0], "Return on the welcome page went on (skin %d)" % skin)
            key("Tab")  # to Cancel
            key("alt+space")
            if os.environ.get("LUMIVERT_TEST_WM"):
                key("Escape")  # the window manager's menu of the window, which takes Alt+Space
            else:
                key("Down", "Return")  # the system menu's "About Lumivert..."
                window("About Lumivert", timeout=5.0)
                key("Escape")
                expect(gone("About Lumivert"), "Escape did not close the About box (skin %d)" % skin)
            still(titles[0], "Alt+Space with the focus on Cancel ended the run (skin %d)" % skin)
            key("alt+n")
            page("Enter Director Projector")
            key("Tab", "Tab")  # Next, Cancel, the field: its text selected
            type_text(other, leave=False)
            key("Return")
            still("Enter Director Projector", "Return in the projector field went on (skin %d)" % skin)
            key("shift+Tab", "shift+Tab")  # back past Cancel to Next
            key("space")
            page(titles[1])
            key("alt+n")
            page("Action After Install")
            key("Tab", "shift+Tab", "Return")  # to Cancel, back to Next
            page(titles[2])
            key("alt+f")
            window("Lumivert", timeout=30.0)
            key("Return")
            ended(run)
            expect_stored(run, other, setup)
            expect(os.path.exists(setup), "Finish wrote no installer (skin %d)" % skin)
            said = run.output()
            expect(said == "", "the program said (skin %d): %s" % (skin, said))
        finally:
            run.stop()


def drop(window, at, text):
    """Drops text, offered as text/uri-list as a file manager offers a file,
    on the window at a client point; whether the window took it."""
    r = subprocess.run([XDND_SOURCE, window, str(at[0]), str(at[1]), text], capture_output=True, text=True,
                       timeout=30)
    return r.returncode == 0


def case_drop(program, work):
    """Files dropped from a file manager: on a path field the first file of
    the list gives its path (the URI's percent escapes decoded), and the page
    takes it as typed; on a page, its field takes it; a page without a field
    takes no drop; a file of another computer is refused with a message that
    names it, and the field keeps its text."""
    movies = os.path.join(work, "My Movies")
    movie, other = os.path.join(movies, "movie+one.exe"), os.path.join(movies, "other.exe")
    projector(movie, 1)
    projector(other, 2)
    setup = os.path.join(work, "out", "setup.exe")
    os.makedirs(os.path.dirname(setup))
    run = Program(program, work, "Mode=2\n")
    try:
        welcome = window("Welcome to Lumivert V4.01")
        expect(not drop(welcome, (300, 100), "file://%s\r\n" % movie), "the welcome page took a drop")
        click(geometry(welcome), NEXT)
        projector_page = window("Enter Director Projector")
        uri = "file://" + movie.replace(" ", "%20").replace("+", "%2B")
        expect(drop(projector_page, (300, 98), "# from a file manager\r\n%s\r\nfile://%s\r\n" % (uri, other)),
               "the projector field took no drop")
        expect(drop(projector_page, (300, 98), "http://www.example.com/movie.exe\r\n"),
               "the projector field took no drop of a web address")
        message = window("Lumivert", timeout=5.0)
        point(geometry(message), (50, 20))
        key("Return")
        expect(gone("Lumivert"), "the message about the web address stayed")
        click(geometry(projector_page), NEXT)  # the dropped projector passes its check
        installer_page = window("Enter Installer File")
        # On the page, beside its field: the field takes it.
        expect(drop(installer_page, (300, 180), "file://localhost%s\n" % setup), "the installer page took no drop")
        time.sleep(0.5)
        click(geometry(installer_page), CANCEL)
        ended(run)
        expect_stored(run, movie, setup)
        said = run.output()
        expect(said == "", "the program said: " + said)
    finally:
        run.stop()


CASES = {
    "drop": case_drop,
    "keys": case_keys,
    "chooser": case_chooser,
    "desktop-chooser": case_desktop_chooser,
    "popup": case_popup,
    "message-keys": case_message_keys,
}


XDND_SOURCE = None


def main():
    global XDND_SOURCE
    program, case = sys.argv[1], sys.argv[2]
    XDND_SOURCE = sys.argv[3] if len(sys.argv) > 3 else None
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
