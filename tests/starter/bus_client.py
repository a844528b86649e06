#!/usr/bin/python3
"""Session-bus clients and stand-in services for the idle starter's tests,
each a process of the test's user on the test's bus (DBUS_SESSION_BUS_ADDRESS):

    bus_client.py inhibit          org.freedesktop.ScreenSaver.Inhibit, as a video
                                   player calls it; held until standard input closes
    bus_client.py gnome-inhibitor  a stand-in of GNOME's session manager whose
                                   IsInhibited says idle is inhibited, until
                                   standard input closes
    bus_client.py kde STATE        a stand-in of KDE's org.freedesktop.ScreenSaver
                                   (GetSessionIdleTime: milliseconds since STATE/active
                                   was last written) and of its power management's
                                   HasInhibition (true while STATE/inhibited exists)
    bus_client.py key              a key press through mutter's remote desktop, as
                                   a keyboard gives one to the compositor

Each prints "ready" when it holds what it offers. Needs Debian's python3-dbus
and python3-gi (the system's python3).
"""
import os
import sys
import threading
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def until_stdin_closes(loop):
    def wait():
        sys.stdin.read()
        GLib.idle_add(loop.quit)
    threading.Thread(target=wait, daemon=True).start()


def ready():
    print("ready", flush=True)


def inhibit():
    bus = dbus.SessionBus()
    saver = bus.get_object("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver")
    cookie = saver.Inhibit("lumivert-test", "a video plays", dbus_interface="org.freedesktop.ScreenSaver")
    ready()
    sys.stdin.read()
    del cookie  # the connection closes with the process: the inhibitor goes with it


class GnomeSession(dbus.service.Object):
    @dbus.service.method("org.gnome.SessionManager", in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return bool(flags & 8)


class KdeScreenSaver(dbus.service.Object):
    def __init__(self, bus, path, state):
        super().__init__(bus, path)
        self.state = state

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="", out_signature="u")
    def GetSessionIdleTime(self):
        return int((time.time() - os.path.getmtime(os.path.join(self.state, "active"))) * 1000)


class KdePolicyAgent(dbus.service.Object):
    def __init__(self, bus, path, state):
        super().__init__(bus, path)
        self.state = state

    @dbus.service.method("org.kde.Solid.PowerManagement.PolicyAgent", in_signature="u", out_signature="b")
    def HasInhibition(self, types):
        return bool(types & 4) and os.path.exists(os.path.join(self.state, "inhibited"))


def serve(make):
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    kept = make(bus)
    loop = GLib.MainLoop()
    until_stdin_closes(loop)
    ready()
    loop.run()
    del kept


def gnome_inhibitor(bus):
    name = dbus.service.BusName("org.gnome.SessionManager", bus)
    return name, GnomeSession(bus, "/org/gnome/SessionManager")


def kde(state):
    def make(bus):
        names = [dbus.service.BusName("org.freedesktop.ScreenSaver", bus),
                 dbus.service.BusName("org.kde.Solid.PowerManagement.PolicyAgent", bus)]
        return names, KdeScreenSaver(bus, "/ScreenSaver", state), KdePolicyAgent(
            bus, "/org/kde/Solid/PowerManagement/PolicyAgent", state)
    return make


def key():
    bus = dbus.SessionBus()
    desktop = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
                             "org.gnome.Mutter.RemoteDesktop")
    session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", desktop.CreateSession()),
                             "org.gnome.Mutter.RemoteDesktop.Session")
    session.Start()
    time.sleep(0.3)
    session.NotifyKeyboardKeysym(dbus.UInt32(0x61), True)  # "a"
    session.NotifyKeyboardKeysym(dbus.UInt32(0x61), False)
    time.sleep(0.3)
    session.Stop()
    ready()


def main():
    what = sys.argv[1]
    if what == "inhibit":
        inhibit()
    elif what == "gnome-inhibitor":
        serve(gnome_inhibitor)
    elif what == "kde":
        serve(kde(sys.argv[2]))
    elif what == "key":
        key()
    else:
        sys.exit("bus_client.py: no such client: %s" % what)


if __name__ == "__main__":
    main()
