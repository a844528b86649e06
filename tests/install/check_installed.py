#!/usr/bin/env python3
"""Checks an installed Lumivert as a user and a distribution meet it.

    check_installed.py ROOT PREFIX SOURCE

ROOT is the folder the install went into (a DESTDIR, or the tree a package
unpacks to), PREFIX the prefix under it (/usr), SOURCE the source tree (for
the sample project). Checked: every installed file is there; the installed
lumivert still carries its own archive; the manual pages render without a
warning; the desktop entry and the AppStream metadata pass their validators
and name what is installed; the bash completion completes commands and entry
names; the installed lumivert -a builds the sample project's installer, which
installs a screensaver that runs. With a display (xvfb-run), also: the wizard
started from PATH opens with the desktop entry's window class, and its help
button finds the installed help file.
Prints one line per check and exits 1 when any failed.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT, PREFIX, SOURCE = sys.argv[1], sys.argv[2].strip("/"), sys.argv[3]
USR = os.path.join(ROOT, PREFIX)
BIN = os.path.join(USR, "bin")
SHARE = os.path.join(USR, "share")
WORK = tempfile.mkdtemp(prefix="lumivert-installed-")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
failures = []
checked = []


def check(what, ok, detail=""):
    checked.append(what)
    shown = ("\n    " + detail.strip().replace("\n", "\n    ")) if detail and not ok else ""
    print("%s: %s%s" % ("ok" if ok else "FAILED", what, shown), flush=True)
    if not ok:
        failures.append(what)
    return ok


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def share(*parts):
    return os.path.join(SHARE, *parts)


def manual_page(name):
    """The installed page, compressed or not (a package build gzips them)."""
    for candidate in (share("man", "man1", name + ".1"), share("man", "man1", name + ".1.gz")):
        if os.path.exists(candidate):
            return candidate
    return None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    values = {}
    with open(path) as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                values.setdefault(key, value)
    return values


def files():
    wanted = [os.path.join(BIN, "lumivert"), os.path.join(BIN, "lumivert-glue"), share("lumivert", "lumivert.hlp"),
              share("applications", "lumivert.desktop"), share("metainfo", "com.example.lumivert.metainfo.xml"),
              share("bash-completion", "completions", "lumivert-glue"),
              share("bash-completion", "completions", "lumivert"),
              share("icons", "hicolor", "scalable", "apps", "lumivert.svg")]
    missing = [p for p in wanted if not os.path.isfile(p)]
    missing += [n + ".1" for n in ("lumivert", "lumivert-glue") if manual_page(n) is None]
    check("installed files", not missing, "missing: " + " ".join(missing))
    for program in ("lumivert", "lumivert-glue"):
        path = os.path.join(BIN, program)
        check(program + " is executable", os.access(path, os.X_OK))
    wrong = []
    for size in ICON_SIZES:
        path = share("icons", "hicolor", "%dx%d" % (size, size), "apps", "lumivert.png")
        if not os.path.isfile(path) or png_size(path) != (size, size):
            wrong.append("%dx%d" % (size, size))
    check("hicolor icons of %s pixels" % ", ".join(map(str, ICON_SIZES)), not wrong, "missing or of another size: " + " ".join(wrong))


def own_archive():
    program = os.path.join(BIN, "lumivert")
    r = run([os.path.join(BIN, "lumivert-glue"), "verify", program])
    check("the installed lumivert carries its own archive (lumivert-glue verify)",
          r.returncode == 0 and "all sound" in r.stdout, r.stdout + r.stderr)
    r = run([program, "--version"])
    check("lumivert --version", r.returncode == 0 and r.stdout.startswith("lumivert "), r.stdout + r.stderr)


def manual_pages():
    for name in ("lumivert", "lumivert-glue"):
        page = manual_page(name)
        if page is None:
            continue
        r = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        check("man --warnings renders %s without a warning" % os.path.basename(page),
              r.returncode == 0 and not r.stderr.strip() and name.upper() in r.stdout, r.stderr or "no page shown")


def desktop():
    path = share("applications", "lumivert.desktop")
    if not os.path.isfile(path):
        return
    r = run(["desktop-file-validate", path])
    check("desktop-file-validate lumivert.desktop", r.returncode == 0 and not r.stdout.strip(), r.stdout + r.stderr)
    entry = desktop_entry(path)
    check("the desktop entry's StartupWMClass is lumivert", entry.get("StartupWMClass") == "lumivert",
          "StartupWMClass=%s" % entry.get("StartupWMClass"))
    exec_program = entry.get("Exec", "").split(" ")[0]
    check("the desktop entry starts the installed program", os.path.isfile(os.path.join(BIN, exec_program)),
          "Exec=%s" % entry.get("Exec"))
    icon = entry.get("Icon", "")
    found = [p for p in (share("icons", "hicolor", "48x48", "apps", icon + ".png"),
                         share("icons", "hicolor", "scalable", "apps", icon + ".svg")) if os.path.isfile(p)]
    check("the desktop entry names an installed icon", len(found) == 2, "Icon=%s" % icon)
    check("the desktop entry opens no kind of file", "MimeType" not in entry)

    metainfo = share("metainfo", "com.example.lumivert.metainfo.xml")
    if os.path.isfile(metainfo):
        r = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        print(r.stdout.strip())
        check("appstreamcli validate --no-net", r.returncode == 0, r.stdout + r.stderr)
        with open(metainfo) as f:
            text = f.read()
        launchable = re.findall(r"<launchable type=\"desktop-id\">([^<]+)</launchable>", text)
        binaries = re.findall(r"<binary>([^<]+)</binary>", text)
        check("the metadata names the installed desktop entry and programs",
              launchable == ["lumivert.desktop"] and binaries and
              all(os.path.isfile(os.path.join(BIN, b)) for b in binaries), "%s %s" % (launchable, binaries))


def completion():
    script = share("bash-completion", "completions", "lumivert-glue")
    framework = "/usr/share/bash-completion/bash_completion"
    if not os.path.isfile(script):
        return
    if not check("bash-completion is installed", os.path.isfile(framework)):
        return
    program = os.path.join(BIN, "lumivert")

    def complete(*words):
        line = " ".join(words)
        command = words[0]
        code = ('source %s; source %s; COMP_WORDS=(%s); COMP_CWORD=%d; COMP_LINE=%s; COMP_POINT=${#COMP_LINE};'
                ' _%s %s; printf "%%s\\n" "${COMPREPLY[@]}"' %
                (framework, share("bash-completion", "completions", command), " ".join("'%s'" % w for w in words),
                 len(words) - 1, "'%s'" % line, command.replace("-", "_"), command))
        r = run(["bash", "-c", code], env=dict(os.environ, PATH=BIN + os.pathsep + os.environ.get("PATH", "")))
        return sorted(r.stdout.split())

    check("completion of a command", complete("lumivert-glue", "ext") == ["extract"], str(complete("lumivert-glue", "ext")))
    listed = run([os.path.join(BIN, "lumivert-glue"), "list", "--json", program]).stdout
    names = sorted(n for n in re.findall(r'"name":"([^"]*)"', listed) if n.startswith("S"))
    got = complete("lumivert-glue", "extract", program, "S")
    check("completion of an archive's entry names", got == names and "SCRSAVER" in got, "%s, listed %s" % (got, names))
    got = complete("lumivert-glue", "extract", "--all", "-")
    check("completion of extract's options", "-d" in got and "--stored" in got, str(got))
    # lumivert: its options, and the files of -p, -q and -e after a blank or
    # right after the letter.
    got = complete("lumivert", "--w")
    check("completion of lumivert's options", got == ["--windows"], str(got))
    got = complete("lumivert", "-")
    check("completion of lumivert's short options", all(o in got for o in ("-a", "-p", "-q", "-e", "-r")), str(got))
    examples = os.path.join(SOURCE, "examples")
    got = complete("lumivert", "-a", "-p", os.path.join(examples, "sample-m"))
    check("completion of -p's projector", got == [os.path.join(examples, "sample-movie.exe")], str(got))
    got = complete("lumivert", "-q" + os.path.join(examples, "sample-m"))
    check("completion of -q's projector right after the letter", got == ["-q" + os.path.join(examples, "sample-movie.exe")],
          str(got))
    got = complete("lumivert", "-e", os.path.join(examples, "READ"))
    check("completion of -e's extra file", got == [os.path.join(examples, "README.txt")], str(got))


def automatic_build():
    examples = os.path.join(SOURCE, "examples")
    config = os.path.join(WORK, "build-config")
    os.makedirs(os.path.join(config, "lumivert"))
    installer = os.path.join(WORK, "SampleSetup.exe")
    with open(os.path.join(config, "lumivert", "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nProjectorFile=%s\nInstaller=%s\nCompressInstaller=1\nPreviewPicture=%s\n"
                "UsePreviewPicture=1\nSettingsPicture=%s\nPostInstall=3\nReadMe=%s\n" %
                (os.path.join(examples, "sample-movie.exe"), installer, os.path.join(examples, "preview.bmp"),
                 os.path.join(examples, "settings.bmp"), os.path.join(examples, "README.txt")))
    # As a batch job runs it: from PATH, without a display.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(XDG_CONFIG_HOME=config, PATH=BIN + os.pathsep + os.environ.get("PATH", ""))
    r = run(["lumivert", "-a"], env=env, cwd=WORK)
    if not check("the installed lumivert -a builds the sample project's installer",
                 r.returncode == 0 and os.path.isfile(installer), r.stdout + r.stderr):
        return
    target = os.path.join(WORK, "installed")
    # The install makes the screensaver known in a home of its own.
    home = os.path.join(WORK, "install-home")
    os.makedirs(home)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    r = run([installer, "--yes", "--target", target], env=env, cwd=WORK)
    expected = ["PREVIEW.bmp", "README.txt", "SETTING.bmp", "kvst.dll", "sample-movie.exe", "sample-movie.scr"]
    present = sorted(os.listdir(target)) if os.path.isdir(target) else []
    if not check("the installer it wrote installs the screensaver",
                 r.returncode == 0 and all(name in present for name in expected),
                 "status %d, installed %s\n%s%s" % (r.returncode, present, r.stdout, r.stderr)):
        return
    r = run([os.path.join(target, "sample-movie.scr"), "-c"], env=env, cwd=WORK)
    check("the installed screensaver shows its settings", r.returncode == 0, r.stdout + r.stderr)


def button_centre(dialogs, dialog_id, control_id):
    """The centre of a control of a dialog template, in client pixels."""
    inside = False
    with open(dialogs) as f:
        for line in f:
            words = line.split()
            if words[:2] == ["dialog", str(dialog_id)]:
                inside = True
            elif inside and words[:1] == ["end"]:
                break
            elif inside and len(words) >= 7 and words[1] == str(control_id):
                x, y, w, h = (int(v) for v in words[-4:])
                return (int((x + w / 2) * 6 / 4), int((y + h / 2) * 13 / 8))
    return None


def find_window(title, timeout):
    end = time.time() + timeout
    while time.time() < end:
        out = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)]).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.1)
    return None


def window_class(window):
    """The wizard's window class is the one its desktop entry promises, so a
    desktop ties the window to its menu entry and icon."""
    with_class = desktop_entry(share("applications", "lumivert.desktop")).get("StartupWMClass")
    said = run(["xprop", "-id", window, "WM_CLASS"]).stdout
    names = re.findall(r'"([^"]*)"', said)
    check("the wizard's window class is the desktop entry's StartupWMClass", with_class in names, said)


def wizard_help():
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool") or not shutil.which("xprop"):
        print("skipped: the wizard's help (no display, or no xdotool or xprop)")
        return
    config = os.path.join(WORK, "wizard-config")
    os.makedirs(os.path.join(config, "lumivert"))
    with open(os.path.join(config, "lumivert", "Lumivert.ini"), "w") as f:
        f.write("[Lumivert]\nMode=8\n")  # the plain pages, whose controls are windows
    with open(os.path.join(SOURCE, "resources", "lumivert.hlp")) as f:
        topic = re.search(r"^topic 100 (.*)$", f.read(), re.M)
    welcome = "Welcome To Lumivert V4.01"
    help_button = button_centre(os.path.join(SOURCE, "resources", "dialogs.txt"), 201, 1005)
    env = dict(os.environ, XDG_CONFIG_HOME=config, PATH=BIN + os.pathsep + os.environ.get("PATH", ""))
    home = os.path.join(WORK, "home")  # a menu starts it in the home folder, by name
    os.makedirs(home)
    program = subprocess.Popen(["lumivert"], env=env, cwd=home, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        page = find_window(welcome, 15)
        if not check("the wizard opens", page is not None):
            return
        window_class(page)
        geometry = run(["xdotool", "getwindowgeometry", page]).stdout
        x, y = (int(v) for v in re.search(r"Position: (\d+),(\d+)", geometry).groups())
        time.sleep(0.3)
        run(["xdotool", "mousemove", str(x + help_button[0]), str(y + help_button[1]), "click", "1"])
        title = "%s - Lumivert Help" % (topic.group(1) if topic else "?")
        shown = find_window(title, 10)
        lost = find_window("Lumivert Help - Lumivert Help", 0.2)
        check("the help button shows the installed help file's first topic", shown is not None,
              "no window titled %r%s" % (title, "; the viewer says the help file cannot be read" if lost else ""))
    finally:
        program.kill()
        program.wait()


def main():
    files()
    own_archive()
    manual_pages()
    desktop()
    completion()
    automatic_build()
    wizard_help()
    shutil.rmtree(WORK, ignore_errors=True)
    print("%d passed, %d failed" % (len(checked) - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
