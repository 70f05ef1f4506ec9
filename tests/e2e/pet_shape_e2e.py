#!/usr/bin/env python3
"""The pet window on desktops with and without a compositor: only the sprite and the bubble may
cover the desktop. Without a compositor the window is cut to them (an X bounding shape), so the
root window's own pattern shows everywhere else; with one the window has no shape and its clear
pixels let the pattern through.

    pet_shape_e2e.py <case> <tovri executable>
"""
import ctypes
import ctypes.util
import os
import random
import subprocess
import threading
import time

from desktop_session import Desktop, artifacts_dir, composited, geometry, settle, window_ids
from e2e_checks import check, check_equal, wait_until
from pet_harness import SCREEN_H, SCREEN_W, run_case, xdotool

# The root's checkerboard: two colours the pet never draws, in 8-pixel squares.
TILE = 8
COLOURS = ((0x3A, 0x7D, 0x44), (0xC8, 0x8A, 0x2E))
# A clear pixel of a window without a compositor shows as black; nothing the pet draws is this dark.
DARK = 10
UNIT = 3
HELLO = "안녕하세요. 저는 토브리예요"


def root_colour(x, y):
    return COLOURS[(x // TILE + y // TILE) % 2]


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    return x11


def paint_root():
    """Gives the root a checkerboard tile, as its background and as the root pixmap compositors
    paint (_XROOTPMAP_ID); the pixmap outlives this connection."""
    x11 = _xlib()
    vp, ul, ui = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint
    x11.XCreatePixmap.restype = ul
    x11.XCreatePixmap.argtypes = [vp, ul, ui, ui, ui]
    x11.XCreateGC.restype = vp
    x11.XCreateGC.argtypes = [vp, ul, ul, vp]
    x11.XSetForeground.argtypes = [vp, vp, ul]
    x11.XFillRectangle.argtypes = [vp, ul, vp, ctypes.c_int, ctypes.c_int, ui, ui]
    x11.XInternAtom.restype = ul
    x11.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [vp, ul, ul, ul, ctypes.c_int, ctypes.c_int, vp, ctypes.c_int]
    x11.XSetWindowBackgroundPixmap.argtypes = [vp, ul, ul]
    x11.XClearWindow.argtypes = [vp, ul]
    x11.XSetCloseDownMode.argtypes = [vp, ctypes.c_int]
    x11.XFreeGC.argtypes = [vp, vp]
    display = x11.XOpenDisplay(None)
    assert display, "no X display"
    try:
        root = x11.XDefaultRootWindow(display)
        pixmap = x11.XCreatePixmap(display, root, 2 * TILE, 2 * TILE, 24)
        gc = x11.XCreateGC(display, pixmap, 0, None)
        for ty in range(2):
            for tx in range(2):
                r, g, b = root_colour(tx * TILE, ty * TILE)
                x11.XSetForeground(display, gc, (r << 16) | (g << 8) | b)
                x11.XFillRectangle(display, pixmap, gc, tx * TILE, ty * TILE, TILE, TILE)
        x11.XFreeGC(display, gc)
        value = ctypes.c_ulong(pixmap)
        XA_PIXMAP, PROP_MODE_REPLACE, RETAIN_PERMANENT = 20, 0, 1
        x11.XChangeProperty(display, root, x11.XInternAtom(display, b"_XROOTPMAP_ID", 0), XA_PIXMAP, 32,
                            PROP_MODE_REPLACE, ctypes.byref(value), 1)
        x11.XSetWindowBackgroundPixmap(display, root, pixmap)
        x11.XClearWindow(display, root)
        x11.XSetCloseDownMode(display, RETAIN_PERMANENT)
    finally:
        x11.XCloseDisplay(display)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class _X:
    """One connection with the few Xlib and shape calls the checks need."""

    def __init__(self):
        vp, ul, ci, cu = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
        x11 = self.x11 = _xlib()
        xext = self.xext = ctypes.CDLL(ctypes.util.find_library("Xext"))
        pi, pu = ctypes.POINTER(ci), ctypes.POINTER(cu)
        xext.XShapeQueryExtents.argtypes = [vp, ul, pi, pi, pi, pu, pu, pi, pi, pi, pu, pu]
        xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
        xext.XShapeGetRectangles.argtypes = [vp, ul, ci, pi, pi]
        x11.XFree.argtypes = [vp]
        x11.XGrabServer.argtypes = [vp]
        x11.XUngrabServer.argtypes = [vp]
        x11.XSync.argtypes = [vp, ci]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [vp, ul, ci, ci, cu, cu, ul, ci]
        x11.XTranslateCoordinates.argtypes = [vp, ul, ul, ci, ci, pi, pi, ctypes.POINTER(ul)]
        x11.XGetGeometry.argtypes = [vp, ul, ctypes.POINTER(ul), pi, pi, pu, pu, pu, pu]
        self.display = x11.XOpenDisplay(None)
        assert self.display, "no X display"
        self.root = x11.XDefaultRootWindow(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def shape(self, window):
        """The window's bounding shape as (x, y, w, h) rectangles, or None when it has none."""
        ci, cu = ctypes.c_int, ctypes.c_uint
        shaped, ints, uints = ci(), [ci() for _ in range(5)], [cu() for _ in range(4)]
        r = ctypes.byref
        self.xext.XShapeQueryExtents(self.display, window, r(shaped), r(ints[0]), r(ints[1]), r(uints[0]),
                                     r(uints[1]), r(ints[2]), r(ints[3]), r(ints[4]), r(uints[2]), r(uints[3]))
        if not shaped.value:
            return None
        count, ordering = ci(), ci()
        SHAPE_BOUNDING = 0
        rects = self.xext.XShapeGetRectangles(self.display, window, SHAPE_BOUNDING, r(count), r(ordering))
        out = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height) for i in range(count.value)]
        if rects:
            self.x11.XFree(rects)
        return out

    def geometry(self, window):
        ci, cu = ctypes.c_int, ctypes.c_uint
        x, y, child = ci(), ci(), ctypes.c_ulong()
        self.x11.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                       ctypes.byref(child))
        root, gx, gy, w, h, border, depth = ctypes.c_ulong(), ci(), ci(), cu(), cu(), cu(), cu()
        r = ctypes.byref
        self.x11.XGetGeometry(self.display, window, r(root), r(gx), r(gy), r(w), r(h), r(border), r(depth))
        return x.value, y.value, w.value, h.value

    def screen_rgb(self):
        ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2
        image = self.x11.XGetImage(self.display, self.root, 0, 0, SCREEN_W, SCREEN_H, ALL_PLANES, Z_PIXMAP)
        assert image, "no screen image"
        im = image.contents
        assert im.bits_per_pixel == 32 and im.bytes_per_line == SCREEN_W * 4, "unexpected screen format"
        raw = ctypes.string_at(im.data, SCREEN_W * SCREEN_H * 4)
        self.x11.XFree(im.data)
        self.x11.XFree(image)
        rgb = bytearray(SCREEN_W * SCREEN_H * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return bytes(rgb)


class Grabs(threading.Thread):
    """Grabs the screen where the window stands, one grab after another on a connection of its
    own, until stopped: in each, the pure black pixels (none is the desktop's or the pet's) and the
    highest row that is not the desktop's pattern. A record of what the screen showed, frame by
    frame, rather than one moment of it."""

    def __init__(self):
        super().__init__(daemon=True)
        self.window = None
        self.running = True
        self.lock = threading.Lock()
        self.grabs = []  # (black pixels, top drawn row) per grab
        self.worst = None  # (black, geometry, raw) of the grab with the most black

    def run(self):
        x = _X()
        try:
            while self.running:
                if self.window is None:
                    time.sleep(0.005)
                    continue
                self._grab(x)
        finally:
            x.close()

    def _grab(self, x):
        wx, wy, w, h = x.geometry(self.window)
        left, top = max(0, wx), max(0, wy)
        right, bottom = min(SCREEN_W, wx + w), min(SCREEN_H, wy + h)
        if right <= left or bottom <= top:
            return
        ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2
        image = x.x11.XGetImage(x.display, x.root, left, top, right - left, bottom - top, ALL_PLANES, Z_PIXMAP)
        if not image:
            return
        im = image.contents
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        stride, width, height = im.bytes_per_line, im.width, im.height
        x.x11.XFree(im.data)
        x.x11.XFree(image)
        pixels = memoryview(raw).cast("I")
        black, drawn_top = 0, None
        for row in range(height):
            line = pixels[row * stride // 4:row * stride // 4 + width]
            sy = top + row
            pattern = ROOT_PIXELS[sy % (2 * TILE)][left:right]
            if line == pattern:
                continue
            if drawn_top is None:
                drawn_top = sy - wy
            black += sum(1 for v in line if not v & 0xFFFFFF)
        with self.lock:
            self.grabs.append((black, drawn_top))
            if black and (self.worst is None or black > self.worst[0]):
                self.worst = (black, (left, top, width, height), raw, stride)

    def take(self):
        """The grabs since the last take, and the worst of them."""
        with self.lock:
            grabs, worst = self.grabs, self.worst
            self.grabs, self.worst = [], None
        return grabs, worst

    def stop(self):
        self.running = False
        self.join(timeout=20)


ROOT_PIXELS = [memoryview(bytes(b for x in range(SCREEN_W) for b in (*reversed(root_colour(x, y)), 0))).cast("I")
               for y in range(2 * TILE)]


def save_grab(worst, path):
    """The worst grab as a picture, for a look at what flashed."""
    _, (_, _, width, height), raw, stride = worst
    rgb = bytearray()
    for row in range(height):
        line = raw[row * stride:row * stride + width * 4]
        rgb += bytes(c for i in range(0, len(line), 4) for c in (line[i + 2], line[i + 1], line[i]))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-", path], input=bytes(rgb),
                   check=True, timeout=20)


def bounding_shape(window):
    x = _X()
    try:
        return x.shape(window)
    finally:
        x.close()


ROOT_ROWS = [bytes(c for x in range(SCREEN_W) for c in root_colour(x, y)) for y in range(2 * TILE)]


def pet_window(pet):
    return wait_until(lambda: window_ids(pid=pet.proc.pid), "the pet window")[0]


def dark(px):
    return max(px) < DARK


class Shot:
    """One screenshot with the window's geometry and shape of the same moment."""

    def __init__(self, path, geom, shape, raw):
        self.path, self.geom, self.shape, self.raw = path, geom, shape, raw
        # Window pixels inside the shape.
        self.mask = {(rx + i, ry + j) for rx, ry, rw, rh in shape or [] for j in range(rh) for i in range(rw)}

    def px(self, x, y):
        i = (y * SCREEN_W + x) * 3
        return tuple(self.raw[i:i + 3])

    def at(self, wx, wy):
        """The screen pixel at window coordinates."""
        return self.px(self.geom[0] + wx, self.geom[1] + wy)

    def off_desktop(self, keep):
        """Where screen pixels differ from the root's pattern, except where keep(x, y) holds: their
        count and the window coordinates of the box around them."""
        wrong = []
        for y in range(SCREEN_H):
            row = self.raw[y * SCREEN_W * 3:(y + 1) * SCREEN_W * 3]
            if row == ROOT_ROWS[y % (2 * TILE)]:
                continue
            wrong += [(x, y) for x in range(SCREEN_W) if not keep(x, y) and self.px(x, y) != root_colour(x, y)]
        if not wrong:
            return 0, None
        xs, ys = [x - self.geom[0] for x, _ in wrong], [y - self.geom[1] for _, y in wrong]
        return len(wrong), (min(xs), min(ys), max(xs), max(ys))

    def window_pixels(self):
        """(window x, window y, pixel) of every pixel of the window on the screen."""
        x0, y0, w, h = self.geom
        for wy in range(max(0, -y0), min(h, SCREEN_H - y0)):
            for wx in range(max(0, -x0), min(w, SCREEN_W - x0)):
                yield wx, wy, self.px(x0 + wx, y0 + wy)


def steady_shot(window, path, ready=lambda shot: True):
    """The screen, the window's place and its shape, all of one moment (the server held still
    while they are read), once the shape has not changed for a moment, so its pixels are painted.
    ImageMagick's import takes longer than a breath, in which the outline changes; it only writes
    the picture kept as an artifact."""
    def attempt():
        # The pet draws on a steady clock (a sleeping one every 250 ms). Tries at a steady rhythm
        # can keep in step with it and meet a change in every one, so each starts at a random moment.
        time.sleep(random.uniform(0, 0.25))
        x = _X()
        try:
            before = x.shape(window)
            settle(0.15)
            x.x11.XGrabServer(x.display)
            try:
                geom, shape, raw = x.geometry(window), x.shape(window), x.screen_rgb()
            finally:
                x.x11.XUngrabServer(x.display)
                x.x11.XSync(x.display, 0)
        finally:
            x.close()
        shot = Shot(path, geom, shape, raw)
        return shot if shape == before and ready(shot) else None
    shot = wait_until(attempt, f"a still shape for {os.path.basename(path)}", timeout=15)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", f"{SCREEN_W}x{SCREEN_H}", "-depth", "8", "rgb:-", path],
                   input=shot.raw, check=True, timeout=20)
    return shot


def sprite_point(shot, col, row):
    """Window coordinates of the middle of a sprite pixel (unit 3, bottom centre of the window)."""
    _, _, w, h = shot.geom
    return (w - 48 * UNIT) // 2 + col * UNIT + 1, h - 44 * UNIT + row * UNIT + 1


def check_shaped(shot, what):
    """Without a compositor: the root's own pattern everywhere outside the shape, nothing black in it."""
    check(bool(shot.shape), f"{what}: the window has a drawn shape")
    if not shot.shape:
        return
    x0, y0, w, h = shot.geom
    wrong, box = shot.off_desktop(lambda x, y: (x - x0, y - y0) in shot.mask)
    check_equal(wrong, 0, f"{what}: pixels outside the sprite and bubble that hide the desktop, in {box} "
                f"({shot.path})")
    black = sum(1 for wx, wy, px in shot.window_pixels() if (wx, wy) in shot.mask and dark(px))
    check_equal(black, 0, f"{what}: black pixels inside the drawn shape ({shot.path})")
    # The outline is tight: the sprite alone is about 13000 window pixels at unit 3.
    check(0 < len(shot.mask) < w * h // 2, f"{what}: the shape covers {len(shot.mask)} of {w * h} window pixels")


def check_transparent(shot, what):
    """With a compositor: no shape, the pattern shows through the clear pixels, the shadow blends."""
    check_equal(shot.shape, None, f"{what}: no shape with a compositor")
    x0, y0, w, h = shot.geom
    wrong, box = shot.off_desktop(lambda x, y: x0 <= x < x0 + w and y0 <= y < y0 + h)
    check_equal(wrong, 0, f"{what}: pixels outside the window that differ from the desktop, in {box} "
                f"({shot.path})")
    black = sum(1 for _, _, px in shot.window_pixels() if dark(px))
    check_equal(black, 0, f"{what}: black pixels in the window ({shot.path})")
    # Beside the body nothing is drawn; the ground shadow (alpha 46) is blended over the pattern.
    ax, ay = sprite_point(shot, 2, 20)
    check_equal(shot.at(ax, ay), root_colour(x0 + ax, y0 + ay), f"{what}: the desktop through a clear pixel")
    sx, sy = sprite_point(shot, 24, 39)
    shadow = shot.at(sx, sy)
    check(shadow != root_colour(x0 + sx, y0 + sy) and not dark(shadow),
          f"{what}: the ground shadow is blended over the desktop ({shadow})")


def bubble_whites(shot):
    """White pixels above the head (the frame's 16th row), where the bubble stands."""
    h = shot.geom[3]
    return sum(1 for _, wy, px in shot.window_pixels() if wy < h - 28 * UNIT and px == (255, 255, 255))


def bubble_painted(shot):
    # The page reports a bubble a frame before it paints it.
    return bubble_whites(shot) > 500


def check_sprite(shot, what):
    bx, by = sprite_point(shot, 24, 30)
    body = shot.at(bx, by)
    check(body not in COLOURS and not dark(body), f"{what}: the body shows ({body})")


def check_clear_around(shot, what):
    """No bubble: above the sprite's 12th row and beside its columns 8-40 the desktop shows, so no
    old frame is left there."""
    x0, y0, w, h = shot.geom
    top, left = h - 44 * UNIT + 12 * UNIT, (w - 48 * UNIT) // 2
    stale = sum(1 for wx, wy, px in shot.window_pixels()
                if (wy < top or wx < left + 8 * UNIT or wx >= left + 41 * UNIT) and px != root_colour(x0 + wx, y0 + wy))
    check_equal(stale, 0, f"{what}: pixels around the sprite that are not the desktop ({shot.path})")


def start_landed(pet):
    """Starts the pet and waits until its entrance drop (0.9 s of the engine's clock) is over, so
    the sprite stands where the checks look for it."""
    pet.start()
    pet.wait_state(lambda s: s["wander"]["now"] >= 3, "the entrance drop over")
    return pet_window(pet)


def start_with_hello(pet):
    """A first start: the greeting bubble comes 1.2 s after start-up and stays 5 s."""
    paint_root()
    start_landed(pet)
    pet.wait_state(lambda s: (s.get("bubble") or {}).get("text") == HELLO, "the greeting bubble")
    return pet_window(pet)


def case_bare(pet):
    # No window manager, no compositor.
    window = start_with_hello(pet)
    out = artifacts_dir("pet_shape_bare")
    shot = steady_shot(window, os.path.join(out, "bubble.png"), bubble_painted)
    check_shaped(shot, "no window manager")
    check_sprite(shot, "no window manager")
    # The pointer still reaches the cut window: a drag on the body moves it.
    x, y = sprite_point(shot, 24, 30)
    start = (shot.geom[0] + x, shot.geom[1] + y)
    xdotool("mousemove", *start)
    xdotool("mousemove", start[0] + 1, start[1])
    pet.wait_state(lambda s: s["passThrough"] is False, "the pet takes the pointer")
    xdotool("mousedown", 1)
    for step in range(1, 7):
        xdotool("mousemove", start[0] + 1 - 10 * step, start[1])
        time.sleep(0.03)
    xdotool("mouseup", 1)
    wait_until(lambda: geometry(window)[0] == shot.geom[0] - 60, "the window dragged 60 px left")
    xdotool("mousemove", 5, 5)
    shot = steady_shot(window, os.path.join(out, "dragged.png"))
    check_shaped(shot, "after the drag")
    check_sprite(shot, "after the drag")


def case_openbox(pet):
    with Desktop(window_manager=True):
        window = start_with_hello(pet)
        shot = steady_shot(window, os.path.join(artifacts_dir("pet_shape_openbox"), "bubble.png"), bubble_painted)
        check_shaped(shot, "openbox")
        check_sprite(shot, "openbox")


def case_composited(pet):
    out = artifacts_dir("pet_shape_composited")
    with Desktop(window_manager=True, compositor=True):
        paint_root()
        pet.write_prefs({"welcomed": True})
        window = start_landed(pet)
        # After the entrance drop: no frame of the fall is left behind.
        shot = steady_shot(window, os.path.join(out, "still.png"))
        check_transparent(shot, "xcompmgr")
        check_clear_around(shot, "xcompmgr")
        check_sprite(shot, "xcompmgr")
        project = os.path.join(pet.root, "proj")
        os.mkdir(project)
        pet.relay("claude", "stop", {"session_id": "a", "cwd": project, "last_assistant_message": "Done."})
        shot = steady_shot(window, os.path.join(out, "bubble.png"), bubble_painted)
        check_transparent(shot, "xcompmgr with a bubble")


def case_switch(pet):
    # The compositor starts after the pet and stops again while it runs.
    out = artifacts_dir("pet_shape_switch")
    with Desktop(window_manager=True):
        paint_root()
        pet.write_prefs({"welcomed": True})
        window = start_landed(pet)
        wait_until(lambda: bounding_shape(window), "the shape without a compositor")
        with Desktop(window_manager=False, compositor=True):
            wait_until(lambda: bounding_shape(window) is None, "the shape cleared for the compositor")
            shot = steady_shot(window, os.path.join(out, "composited.png"))
            # (Painted without GL since the start, a moving sprite may leave a trail here.)
            check_transparent(shot, "compositor started")
            check_sprite(shot, "compositor started")
        check(not composited(), "the compositor has ended")
        wait_until(lambda: bounding_shape(window), "the shape once the compositor ended")
        shot = steady_shot(window, os.path.join(out, "uncomposited.png"))
        check_shaped(shot, "compositor ended")
        check_sprite(shot, "compositor ended")


def check_no_flash(pet, out):
    """Grabs the screen through the entrance drop and eight jumps at clicks held as a hand holds
    them: no grab shows a black pixel where the window stands."""
    paint_root()
    pet.write_prefs({"welcomed": True, "position": {"x": 500, "y": 400}})
    grabs = Grabs()
    grabs.start()
    try:
        pet.start()
        grabs.window = pet_window(pet)
        pet.wait_state(lambda s: s["wander"]["now"] >= 3, "the entrance drop over")
        drop, worst = grabs.take()
        if worst:
            save_grab(worst, os.path.join(out, "drop.png"))
        # How many grabs a drop gets is the machine's speed (a busy one took 9 where a quiet one
        # takes dozens); the last three give the row at rest.
        check(len(drop) >= 3, f"the drop grabbed {len(drop)} times")
        check_equal(sum(1 for black, _ in drop if black), 0,
                    f"grabs of the drop with black pixels, of {len(drop)} (the worst {worst and worst[0]} pixels)")
        # At rest the sprite's top row is the ear tips.
        at_rest = min(top for _, top in drop[-3:] if top is not None)
        real = geometry(grabs.window)
        body = (real[0] + real[2] // 2, real[1] + real[3] - 14 * UNIT)
        xdotool("mousemove", *body)
        xdotool("mousemove", body[0] + 1, body[1])
        pet.wait_state(lambda s: s["passThrough"] is False, "the pet takes the pointer")
        for hold in (0.05, 0.1, 0.15, 0.2, 0.05, 0.1, 0.15, 0.2):
            xdotool("mousedown", 1, "sleep", hold, "mouseup", 1)
            # A jump lasts 0.72 s.
            time.sleep(0.9)
        jumps, worst = grabs.take()
        if worst:
            save_grab(worst, os.path.join(out, "jumps.png"))
        highest = min((top for _, top in jumps if top is not None), default=at_rest)
        check(highest < at_rest - 4 * UNIT, f"the grabs saw the sprite jump (top {highest} against {at_rest} at rest)")
        check_equal(sum(1 for black, _ in jumps if black), 0,
                    f"grabs of the jumps with black pixels, of {len(jumps)} (the worst {worst and worst[0]} pixels)")
    finally:
        grabs.stop()
    xdotool("mousemove", 5, 5)


def case_flashes(pet):
    with Desktop(window_manager=True):
        check_no_flash(pet, artifacts_dir("pet_shape_flashes"))


def case_flashes_composited(pet):
    with Desktop(window_manager=True, compositor=True):
        check_no_flash(pet, artifacts_dir("pet_shape_flashes_composited"))


CASES = {"bare": case_bare, "openbox": case_openbox, "composited": case_composited, "switch": case_switch,
         "flashes": case_flashes, "flashes_composited": case_flashes_composited}

if __name__ == "__main__":
    run_case(CASES)
