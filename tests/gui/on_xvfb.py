#!/usr/bin/env python3
"""Runs a command on a virtual X display of its own:

    on_xvfb.py COMMAND [ARGS...]

Xvfb picks a free display number itself (-displayfd), so any number of these
can run at once; the server ends with the command, whose status is returned.
"""
import ctypes
import os
import signal
import subprocess
import sys


def end_with_parent():
    """In the server: it ends when this script does, however the script ends."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def main():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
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
    try:
        status = subprocess.call(sys.argv[1:], env=env)
    finally:
        server.terminate()
        server.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
