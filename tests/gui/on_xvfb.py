#!/usr/bin/env python3
"""Runs a command on a virtual X display of its own:

    on_xvfb.py [--wm WINDOW_MANAGER] [--screen WIDTHxHEIGHT] COMMAND [ARGS...]

Xvfb picks a free display number itself (-displayfd), so any number of these
can run at once; the server ends with the command, whose status is returned.
With --wm (openbox) a window manager runs on the display first, as on most
desktops, and the command starts once it manages the screen; the command
then finds LUMIVERT_TEST_WM set to its name. The screen is 1024 x 768
unless --screen says otherwise (a larger one for a desktop scaled up).
"""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import time


def end_with_parent():
    """In the server: it ends when this script does, however the script ends."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def manages_the_screen(env):
    """Whether a window manager has taken the screen (it names itself on the
    root window, as EWMH asks)."""
    out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True)
    return "window id" in out.stdout


def start_window_manager(name, env):
    if shutil.which(name) is None:
        sys.exit("on_xvfb: the window manager %s is not installed" % name)
    args = [name, "--sm-disable"] if name == "openbox" else [name]
    manager = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=end_with_parent)
    end = time.time() + 30
    while time.time() < end:
        if manager.poll() is not None:
            sys.exit("on_xvfb: %s ended at once (status %s)" % (name, manager.returncode))
        if manages_the_screen(env):
            return manager
        time.sleep(0.05)
    manager.kill()
    sys.exit("on_xvfb: %s did not take the screen in 30 s" % name)


def main():
    args = sys.argv[1:]
    wm = None
    screen = "1024x768"
    while args[:1] in (["--wm"], ["--screen"]):
        if args[0] == "--wm":
            wm = args[1]
        else:
            screen = args[1]
        args = args[2:]
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen + "x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=end_with_parent)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            server.wait()
            sys.exit("on_xvfb: Xvfb did not start (status %s)" % server.returncode)
        number += chunk
    os.close(read)
    env = dict(os.environ, DISPLAY=":" + number.decode().strip())
    env.pop("LUMIVERT_TEST_WM", None)
    manager = None
    try:
        if wm:
            manager = start_window_manager(wm, env)
            env["LUMIVERT_TEST_WM"] = wm
        status = subprocess.call(args, env=env)
    finally:
        if manager is not None:
            manager.terminate()
            manager.wait()
        server.terminate()
        server.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
