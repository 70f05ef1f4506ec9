#!/usr/bin/env python3
"""A screen saver's idle time on the session bus, as KDE offers it (org.freedesktop.ScreenSaver,
GetSessionIdleTime in milliseconds), for the command it runs; exits with the command's code.

    screen_saver_service.py <idle ms> <command> [arguments]
"""
import subprocess
import sys
import threading

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, idle_ms):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.idle_ms = idle_ms

    @dbus.service.method(NAME, in_signature="", out_signature="u")
    def GetSessionIdleTime(self):
        return dbus.UInt32(self.idle_ms)


def main():
    idle_ms, command = int(sys.argv[1]), sys.argv[2:]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    service = ScreenSaver(bus, idle_ms)
    loop = GLib.MainLoop()
    result = {}

    def run():
        result["code"] = subprocess.run(command, timeout=100).returncode
        GLib.idle_add(loop.quit)

    threading.Thread(target=run, daemon=True).start()
    loop.run()
    del service, name
    sys.exit(result.get("code", 1))


if __name__ == "__main__":
    main()
