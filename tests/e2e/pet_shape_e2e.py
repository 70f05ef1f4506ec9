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
import subprocess
import time

from desktop_session import Desktop, artifacts_dir, composited, geometry, screenshot, settle, window_ids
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


def bounding_shape(window):
    """The window's X bounding shape as (x, y, w, h) rectangles, or None when it has none."""
    x11 = _xlib()
    xext = ctypes.CDLL(ctypes.util.find_library("Xext"))
    vp, ul, ci = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    ints = [ctypes.POINTER(ci)] * 2
    uints = [ctypes.POINTER(ctypes.c_uint)] * 2
    xext.XShapeQueryExtents.argtypes = [vp, ul, ctypes.POINTER(ci)] + ints + uints + [ctypes.POINTER(ci)] + ints + uints
    xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
    xext.XShapeGetRectangles.argtypes = [vp, ul, ci, ctypes.POINTER(ci), ctypes.POINTER(ci)]
    x11.XFree.argtypes = [vp]
    display = x11.XOpenDisplay(None)
    assert display, "no X display"
    try:
        shaped, clip_shaped = ci(), ci()
        a, b, c, d = ci(), ci(), ctypes.c_uint(), ctypes.c_uint()
        e, f, g, h = ci(), ci(), ctypes.c_uint(), ctypes.c_uint()
        xext.XShapeQueryExtents(display, window, ctypes.byref(shaped), ctypes.byref(a), ctypes.byref(b),
                                ctypes.byref(c), ctypes.byref(d), ctypes.byref(clip_shaped), ctypes.byref(e),
                                ctypes.byref(f), ctypes.byref(g), ctypes.byref(h))
        if not shaped.value:
            return None
        count, ordering = ci(), ci()
        SHAPE_BOUNDING = 0
        rects = xext.XShapeGetRectangles(display, window, SHAPE_BOUNDING, ctypes.byref(count), ctypes.byref(ordering))
        out = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height) for i in range(count.value)]
        if rects:
            x11.XFree(rects)
        return out
    finally:
        x11.XCloseDisplay(display)


def pixels(path):
    """The screenshot's RGB bytes, row after row."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                         timeout=20).stdout
    assert len(raw) == SCREEN_W * SCREEN_H * 3, "unexpected screenshot size"
    return raw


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


def steady_shot(window, path):
    """A screenshot taken while the window's shape and place did not change around it."""
    def attempt():
        before = (geometry(window), bounding_shape(window))
        settle(0.15)
        screenshot(path)
        after = (geometry(window), bounding_shape(window))
        return Shot(path, after[0], after[1], pixels(path)) if before == after else None
    return wait_until(attempt, "a screenshot of a still window", timeout=15)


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


def check_sprite_and_bubble(shot, what, bubble=True):
    """The sprite's body and, when asked, the bubble's white box are on the screen."""
    bx, by = sprite_point(shot, 24, 30)
    body = shot.at(bx, by)
    check(body not in COLOURS and not dark(body), f"{what}: the body shows ({body})")
    if bubble:
        _, _, w, h = shot.geom
        # The bubble stands above the head, whose first row is the frame's 16th.
        whites = sum(1 for _, wy, px in shot.window_pixels() if wy < h - 28 * UNIT and px == (255, 255, 255))
        check(whites > 500, f"{what}: the bubble's box shows ({whites} white pixels)")


def start_with_hello(pet):
    """A first start: the greeting bubble comes 1.2 s after start-up and stays 5 s."""
    paint_root()
    pet.start()
    pet.wait_state(lambda s: (s.get("bubble") or {}).get("text") == HELLO, "the greeting bubble")
    return pet_window(pet)


def case_bare(pet):
    # No window manager, no compositor.
    window = start_with_hello(pet)
    out = artifacts_dir("pet_shape_bare")
    shot = steady_shot(window, os.path.join(out, "bubble.png"))
    check_shaped(shot, "no window manager")
    check_sprite_and_bubble(shot, "no window manager")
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
    check_sprite_and_bubble(shot, "after the drag", bubble=False)


def case_openbox(pet):
    with Desktop(window_manager=True):
        window = start_with_hello(pet)
        shot = steady_shot(window, os.path.join(artifacts_dir("pet_shape_openbox"), "bubble.png"))
        check_shaped(shot, "openbox")
        check_sprite_and_bubble(shot, "openbox")


def case_composited(pet):
    with Desktop(window_manager=True, compositor=True):
        window = start_with_hello(pet)
        shot = steady_shot(window, os.path.join(artifacts_dir("pet_shape_composited"), "bubble.png"))
        check_transparent(shot, "xcompmgr")
        check_sprite_and_bubble(shot, "xcompmgr")


def case_switch(pet):
    # The compositor starts after the pet and stops again while it runs.
    out = artifacts_dir("pet_shape_switch")
    with Desktop(window_manager=True):
        paint_root()
        pet.write_prefs({"welcomed": True})
        pet.start()
        window = pet_window(pet)
        wait_until(lambda: bounding_shape(window), "the shape without a compositor")
        with Desktop(window_manager=False, compositor=True):
            wait_until(lambda: bounding_shape(window) is None, "the shape cleared for the compositor")
            shot = steady_shot(window, os.path.join(out, "composited.png"))
            check_transparent(shot, "compositor started")
            check_sprite_and_bubble(shot, "compositor started", bubble=False)
        check(not composited(), "the compositor has ended")
        wait_until(lambda: bounding_shape(window), "the shape once the compositor ended")
        shot = steady_shot(window, os.path.join(out, "uncomposited.png"))
        check_shaped(shot, "compositor ended")
        check_sprite_and_bubble(shot, "compositor ended", bubble=False)


CASES = {"bare": case_bare, "openbox": case_openbox, "composited": case_composited, "switch": case_switch}

if __name__ == "__main__":
    run_case(CASES)
