"""A pointer device of the test's own on a wlroots compositor (zwlr_virtual_pointer_v1), spoken
straight on the Wayland socket: the compositor takes its moves and buttons as a hand's, so
X programs under XWayland get them as the compositor routes them (and the compositor's own window
moves follow it). Requests only; the one event read is the registry's list of globals.
"""
import socket
import struct
import time

BTN_LEFT = 0x110
# Object ids the client picks: 1 is the display.
DISPLAY, REGISTRY, CALLBACK, MANAGER, POINTER = 1, 2, 3, 4, 5
MANAGER_INTERFACE = "zwlr_virtual_pointer_manager_v1"


def _text(value):
    raw = value.encode() + b"\0"
    return struct.pack("<I", len(raw)) + raw + b"\0" * (-len(raw) % 4)


class VirtualPointer:
    def __init__(self, path, width, height):
        self.width, self.height = width, height
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        self._send(DISPLAY, 1, struct.pack("<I", REGISTRY))  # get_registry
        self._send(DISPLAY, 0, struct.pack("<I", CALLBACK))  # sync: done once the globals are told
        name = self._find_global(MANAGER_INTERFACE)
        if name is None:
            raise AssertionError(f"the compositor offers no {MANAGER_INTERFACE}")
        self._send(REGISTRY, 0, struct.pack("<I", name) + _text(MANAGER_INTERFACE) + struct.pack("<II", 1, MANAGER))
        # create_virtual_pointer on the default seat
        self._send(MANAGER, 0, struct.pack("<II", 0, POINTER))

    def _send(self, obj, opcode, body):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(body)) << 16) | opcode) + body)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise AssertionError("the compositor closed the connection")
            data += chunk
        return data

    def _find_global(self, interface):
        found = None
        while True:
            obj, word = struct.unpack("<II", self._read(8))
            body = self._read((word >> 16) - 8)
            opcode = word & 0xFFFF
            if obj == CALLBACK:
                return found
            if obj == DISPLAY and opcode == 0:
                raise AssertionError(f"the compositor refused a request: {body!r}")
            if obj == REGISTRY and opcode == 0:
                name, length = struct.unpack_from("<II", body)
                if body[8:8 + length - 1].decode() == interface:
                    found = name

    def _time(self):
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move_to(self, x, y):
        self._send(POINTER, 1, struct.pack("<IIIII", self._time(), int(x), int(y), self.width, self.height))
        self._send(POINTER, 4, b"")  # frame

    def button(self, pressed, button=BTN_LEFT):
        self._send(POINTER, 2, struct.pack("<III", self._time(), button, 1 if pressed else 0))
        self._send(POINTER, 4, b"")

    def close(self):
        self._send(POINTER, 8, b"")  # destroy
        self.sock.close()
