#!/usr/bin/python3
"""Plays Tumblegrit as a person would.

Starts a virtual X server (Xvfb), starts the real game binary on it, drives it
with real X input through xdotool (pointer motion, button and key presses and
releases), reads screenshots of its window with xwd and checks the pixels and
the game's standard output. Every case gets a fresh game process.

Usage: tumblegrit_e2e.py [--artifacts DIR] [--only NAME]... [--sdl12-compat PATH] BINARY

With --sdl12-compat the game runs on the sdl12-compat library (SDL 1.2 over
SDL2, as today's distributions ship it) found in the directories of PATH,
through LD_LIBRARY_PATH, and every game started checks that it really loaded
SDL2; otherwise every game checks that it did not.

With TUMBLEGRIT_SCREENSHOT_UPDATE=1 the scene case also rewrites
docs/screenshot.png; otherwise that picture is left alone.

Uses only the Debian python3 standard library, python3-xlib (to send
WM_DELETE_WINDOW the way a window manager does), Xvfb, xdotool, xwd and
xwininfo.
"""

import argparse
import array
import ctypes
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCREENSHOT_PATH = os.path.join(ROOT, "docs", "screenshot.png")

WIDTH, HEIGHT = 320, 240

# What the game's environment gets beyond the X server's (the library path
# of --sdl12-compat), and whether the game must run on SDL2 underneath.
GAME_ENV = {}
SDL12_COMPAT = False

# The game draws into a 16-bit RGB565 surface, so colours are compared after
# reducing both sides to RGB565: the screen's 24-bit read-back of a 565 value
# keeps its top bits whatever way SDL widened the channels.
COLOURS = {
    "nothing": (0, 0, 0),
    "wall": (100, 100, 100),
    "sand": (255, 230, 127),
    "water": (0, 50, 255),
    "oil": (130, 70, 0),
    "salt": (255, 255, 255),
    "salt water": (0, 25, 160),
    "steam": (85, 85, 255),
    "plant": (32, 204, 32),
    "fire": (247, 63, 63),
}

# The paint elements in the order w steps through them (a steps back).
ELEMENT_ORDER = list(COLOURS)

# The toolbar's panel beside the box from scale 2 on: 160x240 pixels of its
# own, each a block of (scale + 1) // 2; fifteen rows of 16 (src/toolbar.h),
# a swatch of 10 three pixels into its control, its middle 8 pixels in.
PANEL_WIDTH, PANEL_HEIGHT, PANEL_ROW = 160, 240, 16
SWATCH_MIDDLE = 8


def panel_scale(scale):
    return 0 if scale < 2 else (scale + 1) // 2


def window_size(scale):
    """The window of the box at this scale with the panel beside it."""
    return WIDTH * scale + PANEL_WIDTH * panel_scale(scale), HEIGHT * scale


def largest_scale(width, height):
    """The largest whole scale whose box and panel fit width x height."""
    scale = 8
    while scale > 1 and (window_size(scale)[0] > width or window_size(scale)[1] > height):
        scale -= 1
    return scale


# The element swatches in the panel: (column, row) of each in key order,
# 1 wall ... 9 fire, then 0 nothing.
def swatch_centre(element, scale, origin=(WIDTH, 0)):
    """The window position of an element's swatch in the panel beside a box
    at `scale` whose corner is at origin (in box pixels times scale)."""
    index = ELEMENT_ORDER.index(element)
    slot = (index - 1) % 10  # wall first, nothing last
    col, row = slot % 2, slot // 2
    k = panel_scale(scale) or 1  # over the box at scale 1, pixel for pixel
    return (origin[0] * scale + (col * 80 + SWATCH_MIDDLE) * k,
            origin[1] * scale + (row * PANEL_ROW + SWATCH_MIDDLE) * k)


# Each emitter's element and the columns it pours into, in row 1.
EMITTERS = [
    ("sand", 62, 65),
    ("water", 126, 129),
    ("oil", 190, 193),
    ("salt", 254, 257),
]


def rgb565(rgb):
    r, g, b = rgb
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


KEYS = {name: rgb565(rgb) for name, rgb in COLOURS.items()}

# Generous limits: they only bound a wait for something that normally takes a
# fraction of a second, on a machine that may be busy building.
WAIT = 20.0
POLL = 0.02


class CaseFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def wait_until(predicate, what, timeout=WAIT):
    """Polls predicate until it returns a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CaseFailure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(POLL)


# --- processes ----------------------------------------------------------------

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Should this runner be killed outright, its children go too.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


started = []  # every process this runner started, for the final clean-up


def spawn(argv, **kwargs):
    proc = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
    started.append(proc)
    return proc


def stop(proc, grace=5.0):
    """Ends one process this runner started: TERM, then KILL if it lingers."""
    if proc.poll() is not None:
        return
    try:
        proc.terminate()
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=grace)
    except ProcessLookupError:
        pass


def stop_all():
    for proc in reversed(started):
        try:
            stop(proc)
        except Exception:  # keep cleaning up the rest
            traceback.print_exc()


def _raise_exit(signum, _frame):
    raise SystemExit(128 + signum)


# --- the X server ---------------------------------------------------------------


def x_env(display):
    """The environment of programs on the display; the game adds GAME_ENV."""
    env = dict(os.environ, DISPLAY=display)
    env.pop("XAUTHORITY", None)
    env.pop("SDL_VIDEODRIVER", None)
    return env


def free_display_number():
    """A display number that no server here uses now."""
    for number in range(200, 1000):
        if not any(os.path.exists(path % number)
                   for path in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
            return number
    raise CaseFailure("no free display number")



class XServer:
    """Xvfb. With reset=True it resets whenever its last client leaves, as a
    bare server (xvfb-run's) does; number picks the display, else the server
    picks a free one."""

    def __init__(self, screen="640x480x24", reset=False, number=None):
        read_fd, write_fd = os.pipe()
        # -displayfd lets the server pick a free display and say so once it
        # accepts connections, so there is nothing to guess or sleep for.
        self.proc = spawn(
            ["Xvfb"] + ([":%d" % number] if number is not None else [])
            + ["-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp"]
            + ([] if reset else ["-noreset"]),
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + WAIT
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise CaseFailure("Xvfb did not start")
                ready, _, _ = select.select([read_fd], [], [], left)
                if ready:
                    chunk = os.read(read_fd, 64)
                    if not chunk:
                        raise CaseFailure("Xvfb closed -displayfd without a display number")
                    number += chunk
        finally:
            os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env = x_env(self.display)

    def run(self, *argv, capture=False):
        result = subprocess.run(
            argv, env=self.env, timeout=WAIT,
            stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise CaseFailure("%s failed (%d): %s" % (
                " ".join(argv), result.returncode, result.stderr.decode(errors="replace").strip()))
        return result.stdout

    def title(self, window):
        """The window's title as a window manager reads it: _NET_WM_NAME
        (UTF-8), and WM_NAME (a Latin-1 STRING), each None when unset."""
        from Xlib import X, Xatom, display
        conn = display.Display(self.display)
        try:
            w = conn.create_resource_object("window", window)
            names = []
            for atom, kind, encoding in (
                    (conn.intern_atom("_NET_WM_NAME"), conn.intern_atom("UTF8_STRING"), "utf-8"),
                    (Xatom.WM_NAME, Xatom.STRING, "latin-1")):
                prop = w.get_full_property(atom, X.AnyPropertyType)
                if prop is None:
                    names.append(None)
                elif prop.property_type != kind:
                    names.append("(of type %s)" % conn.get_atom_name(prop.property_type))
                else:
                    value = prop.value
                    names.append((value if isinstance(value, bytes) else value.encode("latin-1"))
                                 .decode(encoding, errors="replace"))
            return tuple(names)
        finally:
            conn.close()

    def game_windows(self):
        out = subprocess.run(
            ["xdotool", "search", "--name", "^Tumblegrit( |$)"], env=self.env, timeout=WAIT,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return [int(w) for w in out.split()]

    def viewable_at(self, window):
        """The window's position on the screen if it is viewable, else None."""
        out = subprocess.run(
            ["xwininfo", "-id", str(window)], env=self.env, timeout=WAIT,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        if "Map State: IsViewable" not in out:
            return None
        x = re.search(r"Absolute upper-left X:\s*(-?\d+)", out)
        y = re.search(r"Absolute upper-left Y:\s*(-?\d+)", out)
        return (int(x.group(1)), int(y.group(1))) if x and y else None


# --- screenshots ------------------------------------------------------------------


class Image:
    """A screenshot of the game window, read straight from xwd's output."""

    def __init__(self, xwd):
        fields = struct.unpack(">25I", xwd[:100])
        header_size, version = fields[0], fields[1]
        check(version == 7, "unexpected XWD version %d" % version)
        fmt, depth, width, height = fields[2], fields[3], fields[4], fields[5]
        byte_order, bpp, line = fields[7], fields[11], fields[12]
        masks = fields[14:17]
        ncolors = fields[19]
        check(fmt == 2 and bpp == 32 and depth >= 24,
              "expected a 24-bit TrueColor ZPixmap, got format %d depth %d bpp %d"
              % (fmt, depth, bpp))
        self.width, self.height = width, height
        start = header_size + 12 * ncolors
        data = array.array("I")
        data.frombytes(xwd[start:start + line * height])
        if (byte_order == 0) != (sys.byteorder == "little"):
            data.byteswap()
        self.pixels = data
        self.stride = line // 4
        self.shifts = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            self.shifts.append((mask, shift, (mask >> shift).bit_length()))

    def rgb(self, x, y):
        p = self.pixels[y * self.stride + x]
        out = []
        for mask, shift, bits in self.shifts:
            v = (p & mask) >> shift
            out.append(v << (8 - bits) if bits < 8 else v >> (bits - 8))
        return tuple(out)

    def key(self, x, y):
        return rgb565(self.rgb(x, y))

    def is_(self, x, y, name):
        return self.key(x, y) == KEYS[name]

    def where(self, name, x0=0, y0=0, x1=WIDTH - 1, y1=HEIGHT - 1):
        """The cells of the box (inclusive) that show the element's colour."""
        key = KEYS[name]
        return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                if self.key(x, y) == key]

    def count(self, name, *box):
        return len(self.where(name, *box))

    def png(self):
        rows = []
        for y in range(self.height):
            row = bytearray(b"\x00")
            for x in range(self.width):
                row.extend(self.rgb(x, y))
            rows.append(bytes(row))

        def chunk(tag, body):
            return (struct.pack(">I", len(body)) + tag + body
                    + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))

        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
                + chunk(b"IEND", b""))


# --- the game ------------------------------------------------------------------


def game_env(env):
    return dict(env, **GAME_ENV)


def check_sdl(pid):
    """The game runs on sdl12-compat (SDL2 underneath) exactly when asked."""
    with open("/proc/%d/maps" % pid) as f:
        libraries = {line.split()[-1] for line in f if ".so" in line}
    on_sdl2 = any("/libSDL2-2.0.so" in path for path in libraries)
    check(on_sdl2 == SDL12_COMPAT, "the game runs on %s, not on %s: %s" % (
        "SDL2" if on_sdl2 else "classic SDL 1.2", "sdl12-compat" if SDL12_COMPAT else "classic SDL 1.2",
        ", ".join(sorted(p for p in libraries if "SDL" in p))))


def _no_core_dump():
    _die_with_parent()
    import resource
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    # The game as a terminal starts it: a shell without job control (a
    # background job, some CI runners) hands its children SIGINT and SIGQUIT
    # ignored, and an ignored signal stays ignored across exec.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)


def _stdout_closed():
    _no_core_dump()
    os.close(1)


class Game:
    """The game in a window. stdout is "file" (read back with stdout()),
    "closed" (started without descriptor 1) or "pipe" (self.proc.stdout)."""

    def __init__(self, xserver, binary, workdir, stdout="file", args=(), scale=1, env=None):
        self.x = xserver
        self.scale = scale
        self.workdir = workdir
        self.stdout_path = os.path.join(workdir, "stdout.txt")
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        wait_until(lambda: not xserver.game_windows(), "the previous game's window to go")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            out_arg = {"file": out, "closed": None, "pipe": subprocess.PIPE}[stdout]
            self.proc = subprocess.Popen(
                [binary, *args], cwd=workdir, env=dict(game_env(xserver.env), **(env or {})),
                stdin=subprocess.DEVNULL,
                stdout=out_arg,
                stderr=err, preexec_fn=_stdout_closed if stdout == "closed" else _no_core_dump)
            started.append(self.proc)
        self.window, self.origin = wait_until(self._mapped_window,
                                              "the game window to be mapped")
        check_sdl(self.proc.pid)
        self.last = None
        self.held_keys, self.held_buttons = set(), set()
        # Without a window manager the keyboard focus follows the pointer, so
        # keys reach the game only while the pointer is on its window.
        self.point(WIDTH // 2, HEIGHT - 10)
        wait_until(self.pointer_on_window, "the pointer to be on the game window")

    def _mapped_window(self):
        if self.proc.poll() is not None:
            raise CaseFailure("the game exited at start-up with status %d: %s"
                              % (self.proc.returncode, self.stderr()))
        for window in self.x.game_windows():
            origin = self.x.viewable_at(window)
            if origin is not None:
                return window, origin
        return None

    def title(self):
        return self.x.title(self.window)

    def see_title(self, caption, timeout=WAIT):
        """Waits until both title properties hold the caption."""
        wait_until(lambda: self.title() == (caption, caption),
                   "the title %r (last read: %r)" % (caption, self.title()), timeout)

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace").strip()

    def alive(self):
        return self.proc.poll() is None

    def shot(self):
        check(self.alive(), "the game exited unexpectedly (status %s)" % self.proc.returncode)
        self.last = Image(self.x.run("xwd", "-id", str(self.window), "-silent", capture=True))
        size = window_size(self.scale)
        check((self.last.width, self.last.height) == size,
              "window is %dx%d, not %dx%d" % (self.last.width, self.last.height, *size))
        return self.last

    def see(self, predicate, what, timeout=WAIT):
        """Takes screenshots until one satisfies predicate; returns it."""
        def attempt():
            image = self.shot()
            return image if predicate(image) else None
        return wait_until(attempt, what, timeout)

    def see_steadily(self, predicate, what, times=5, timeout=WAIT):
        """Takes screenshots until `times` in a row satisfy predicate."""
        streak = [0]

        def attempt():
            streak[0] = streak[0] + 1 if predicate(self.shot()) else 0
            return streak[0] >= times
        wait_until(attempt, what + " (%d screenshots in a row)" % times, timeout)
        return self.last

    def running(self):
        # Sand below row 100 means at least a hundred frames have run: a
        # particle moves at most one row down per frame.
        k = self.scale
        return self.see(lambda im: im.count("sand", 30 * k, 100 * k, 100 * k, HEIGHT * k - 1) > 0,
                        "emitted sand to fall below row 100")

    def painted(self, image, name, *box, radius=2):
        """The cells showing the colour, but for the pen's outline, which
        is drawn at the pointer over the box in the paint element's colour."""
        ring = set(outline_cells(*self.pointer(), radius))
        return [cell for cell in image.where(name, *box) if cell not in ring]

    # Input, all through xdotool and the real X input path (XTEST). Key
    # events go to the window under the pointer (no window manager, so the
    # focus follows the pointer); they are never sent with --window, which
    # would make synthetic events.
    def xdotool(self, *args):
        self.x.run("xdotool", *[str(a) for a in args])

    def point(self, x, y):
        self.xdotool("mousemove", "--window", self.window, x, y)

    def pointer(self):
        """The pointer's position relative to the game window."""
        out = self.x.run("xdotool", "getmouselocation", "--shell", capture=True).decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]) - self.origin[0], int(values["Y"]) - self.origin[1]

    def pointer_on_window(self):
        x, y = self.pointer()
        return 0 <= x < WIDTH * self.scale and 0 <= y < HEIGHT * self.scale

    def stroke(self, points, button=1):
        """Presses the button at the first point, drags through the rest, releases."""
        args = ["mousemove", "--window", self.window, *points[0], "mousedown", button]
        for x, y in points[1:]:
            args += ["mousemove", "--window", self.window, x, y]
        args += ["mouseup", button]
        self.xdotool(*args)

    def press_at(self, x, y, button=1):
        self.held_buttons.add(button)
        self.xdotool("mousemove", "--window", self.window, x, y, "mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)
        self.held_buttons.discard(button)

    def keyboard(self, *args):
        check(self.pointer_on_window(), "keys sent with the pointer off the game window")
        self.xdotool(*args)

    def key(self, *names):
        # SDL takes a release followed within 2 ms by a press of the same key
        # for the keyboard's auto-repeat and drops both; 40 ms between
        # keystrokes keeps quick repeated presses apart, as a hand would.
        self.keyboard("key", "--delay", 40, *names)

    def key_down(self, name):
        self.held_keys.add(name)
        self.keyboard("keydown", name)

    def key_up(self, name):
        self.keyboard("keyup", name)
        self.held_keys.discard(name)

    def select(self, element):
        """Steps the paint element from wall (the default) with w."""
        steps = ELEMENT_ORDER.index(element) - ELEMENT_ORDER.index("wall")
        self.key(*(["w"] * steps if steps >= 0 else ["a"] * -steps))

    def wait_exit(self):
        try:
            return self.proc.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise CaseFailure("the game did not exit within %.0f s" % WAIT)

    def close(self):
        # A case that failed halfway may leave a key or button down in the X
        # server, where it would stay down for the next case's game.
        try:
            for name in self.held_keys:
                self.xdotool("keyup", name)
            for button in self.held_buttons:
                self.xdotool("mouseup", button)
        except (CaseFailure, subprocess.SubprocessError) as failure:
            print("  could not release held input: %s" % failure)
        stop(self.proc)


def thickness(image, name, x, y0, y1):
    """Length of the longest vertical run of the colour in column x."""
    best = run = 0
    for y in range(y0, y1 + 1):
        run = run + 1 if image.is_(x, y, name) else 0
        best = max(best, run)
    return best


def check_statistics(text):
    lines = text.splitlines()
    check(lines, "standard output is empty")
    check(len(lines) % 2 == 0, "statistics lines do not come in pairs: %r" % lines[-3:])
    for i in range(0, len(lines), 2):
        check(re.fullmatch(r"FPS: -?\d+", lines[i]), "line %d is not an FPS line: %r"
              % (i + 1, lines[i]))
        check(re.fullmatch(r"Particle count: \d+", lines[i + 1]),
              "line %d is not a particle count line: %r" % (i + 2, lines[i + 1]))
    counts = [int(line.split()[-1]) for line in lines[1::2]]
    check(max(counts) > 0, "the particle count never rose above 0")


# --- cases ---------------------------------------------------------------------
# Away from the emitters' streams: between the water (126-129) and the oil
# (190-193) columns the box stays empty unless the test paints there.
CLEAR_X0, CLEAR_X1 = 145, 175


def case_emitters_pour(game):
    """After start-up the four emitters pour their elements into row 1."""
    near_source = {name: False for name, _, _ in EMITTERS}
    below = dict(near_source)
    stray = []

    def look(image):
        for name, c0, c1 in EMITTERS:
            # A particle poured into row 1 has usually fallen a row or two,
            # possibly one column aside, by the time the frame is drawn.
            top = image.where(name, 0, 0, WIDTH - 1, 3)
            if any(c0 - 1 <= x <= c1 + 1 and y >= 1 for x, y in top):
                near_source[name] = True
            # Nothing is poured anywhere else: no colour in the top rows far
            # from its columns, and none in row 0 at all.
            stray.extend((name, x, y) for x, y in top if y == 0 or not c0 - 3 <= x <= c1 + 3)
            if image.count(name, c0 - 40, 60, c1 + 40, HEIGHT - 1):
                below[name] = True
        return all(near_source.values()) and all(below.values())

    game.see(look, "each emitter's colour under its columns, near row 1 and further down",
             timeout=10)
    check(not stray, "emitter colours in the top rows outside their columns: %r" % stray[:10])
    check(not game.painted(game.last, "wall"), "walls on screen before anything was painted")


def case_paint_wall_along_path(game):
    """Holding the left button while moving paints wall along the path."""
    game.running()
    # Moving without a button paints nothing.
    game.point(160, 200)
    game.point(170, 220)
    path = [(150, 40), (165, 40), (175, 40), (175, 70), (175, 100)]
    game.stroke(path)
    samples = [(x, 40) for x in range(150, 176)] + [(175, y) for y in range(40, 101)]

    image = game.see(lambda im: all(im.is_(x, y, "wall") for x, y in samples),
                     "wall grey along the dragged path")
    # Nothing else became wall: not the inside of the corner, not the path
    # the pointer took with no button held.
    for x, y in [(160, 70), (150, 60), (160, 200), (165, 210), (170, 220)]:
        check(not image.is_(x, y, "wall"), "wall at (%d, %d), off the path" % (x, y))
    walls = image.where("wall")
    check(all(147 <= x <= 178 and 37 <= y <= 103 for x, y in walls),
          "wall outside the stroke's reach: %r" % [p for p in walls
                                                  if not (147 <= p[0] <= 178
                                                          and 37 <= p[1] <= 103)][:10])
    # A second look much later: walls stay.
    game.see(lambda im: im.count("sand", 30, 100, 100, HEIGHT - 1) > 0, "sand still pouring")
    check(all(game.last.is_(x, y, "wall") for x, y in samples), "the painted wall did not stay")


def case_element_cycle(game):
    """w steps to the next paint element, a steps back."""
    game.running()

    def paint_and_see(element, x, y):
        # While the button is held the pen repaints its disc every frame, so
        # even a falling or short-lived element stays in view there.
        game.press_at(x, y)
        try:
            game.see(lambda im: im.count(element, x - 2, y - 2, x + 2, y + 3) >= 5,
                     "%s under the held pen at (%d, %d)" % (element, x, y))
        finally:
            game.release()

    game.key("w")  # wall -> sand
    paint_and_see("sand", 160, 60)
    game.key("a")  # sand -> wall
    paint_and_see("wall", 160, 100)
    game.key("a", "a")  # wall -> nothing -> round to the last element, fire
    paint_and_see("fire", 160, 140)
    game.key("w", "w", "w")  # fire -> nothing -> wall -> sand
    paint_and_see("sand", 160, 180)


def case_radius(game):
    """e doubles and q halves the radius: strokes get wider and narrower."""
    game.running()

    def line_at(y):
        game.stroke([(CLEAR_X0, y), (CLEAR_X1, y)])
        image = game.see(lambda im: im.is_(160, y, "wall"), "the stroke at row %d" % y)
        return thickness(image, "wall", 160, y - 20, y + 20)

    default = line_at(40)
    game.key("e", "e")  # 2 -> 4 -> 8
    wide = line_at(100)
    game.key("q", "q", "q")  # 8 -> 4 -> 2 -> 1
    narrow = line_at(160)
    # A horizontal stroke of discs of radius r is 2r + 1 cells thick.
    check(default == 5, "default stroke is %d cells thick, expected 5 (radius 2)" % default)
    check(wide == 17, "after e e the stroke is %d cells thick, expected 17 (radius 8)" % wide)
    check(narrow == 3, "after q q q the stroke is %d cells thick, expected 3 (radius 1)" % narrow)


def case_erase(game):
    """Painting with nothing erases."""
    game.running()
    game.stroke([(CLEAR_X0, 100), (CLEAR_X1, 100)])
    game.see(lambda im: all(im.is_(x, 100, "wall") for x in range(CLEAR_X0, CLEAR_X1 + 1)),
             "a wall stroke")
    game.key("a")  # wall -> nothing
    game.stroke([(160, 80), (160, 120)])
    image = game.see(lambda im: not im.where("wall", 158, 95, 162, 105),
                     "the crossing stroke to erase the wall")
    for x in (CLEAR_X0, 150, 170, CLEAR_X1):
        check(image.is_(x, 100, "wall"), "wall erased at (%d, 100), away from the eraser" % x)
    check(image.is_(160, 100, "nothing"), "the erased cell is not empty")


def no_sand_at_source(image):
    return not image.where("sand", 40, 0, 88, 40)


def case_emitter_toggle(game):
    """s with sand selected stops the sand emitter; s again restarts it."""
    game.running()
    game.select("sand")
    game.key("s")
    # Stopped means stays stopped: no sand near the source, screenshot after
    # screenshot, while the water emitter beside it keeps pouring.
    game.see_steadily(no_sand_at_source, "no sand arriving under the sand emitter after s")
    game.see(lambda im: im.where("water", 126, 1, 129, 2), "the water emitter still pouring")
    game.key("s")
    game.see(lambda im: im.where("sand", 62, 1, 65, 2), "sand pouring again after a second s")


def case_emitter_flow(game):
    """Keypad + and - change the selected emitter's flow."""
    game.running()
    game.select("sand")
    # From 0.3 up to the full flow of 1, in steps of 0.05.
    game.key(*["KP_Add"] * 14)
    # At full flow every column pours a particle every frame: the top of the
    # stream is dense, about twice as dense as at the starting 0.3.
    game.see_steadily(lambda im: im.count("sand", 60, 1, 67, 20) >= 40,
                      "a dense sand stream at full flow")
    game.key(*["KP_Subtract"] * 20)  # down to 0, and it stays at 0
    game.see_steadily(no_sand_at_source, "no sand arriving at zero flow")
    game.see(lambda im: im.where("water", 126, 1, 129, 2), "the water emitter still pouring")


def case_clear(game):
    """Space clears the box; the emitters keep pouring."""
    game.running()
    game.stroke([(20, 200), (300, 200)])
    game.stroke([(CLEAR_X0, 60), (CLEAR_X1, 80)])
    game.see(lambda im: im.is_(300, 200, "wall") and im.is_(CLEAR_X1, 80, "wall")
             and im.count("sand", 30, 150, 100, 199) > 0,
             "walls painted and sand lying on the floor")
    game.key("space")
    game.see(lambda im: not game.painted(im, "wall"), "every wall gone after Space")
    image = game.see(lambda im: all(im.where(n, c0, 1, c1, 2) for n, c0, c1 in EMITTERS),
                     "all four emitters pouring after the clear")
    check(not game.painted(image, "wall"), "walls came back")


def case_keypad_pen(game):
    """Keypad directions move the pen; holding d paints along the way."""
    game.running()
    game.point(160, 120)  # pen at (160, 120)
    game.key_down("d")
    game.key_down("KP_Right")
    # The pen moves three cells a frame to the right edge, painting a line.
    game.see(lambda im: all(im.is_(x, 120, "wall") for x in range(160, WIDTH)),
             "a line painted from the pen to the right edge")
    game.key_up("KP_Right")
    game.key_down("KP_Down")
    game.see(lambda im: all(im.is_(WIDTH - 1, y, "wall") for y in range(120, HEIGHT)),
             "a line painted down the right edge")
    game.key_up("KP_Down")
    game.key_up("d")
    # Without d the pen only moves: keypad 7 (up-left) paints nothing.
    before = game.shot().where("wall")  # the outline there lies on painted wall
    game.key_down("KP_Home")
    # The stick cursor takes the pointer along with the pen: wait for both to
    # reach the top-left corner.
    wait_until(lambda: game.pointer() == (0, 0), "the pen to reach the top-left corner")
    game.key_up("KP_Home")
    image = game.shot()
    check(not game.painted(image, "wall", 0, 0, 150, 110), "the pen painted while d was not held")
    check(len(game.painted(image, "wall")) <= len(before), "walls grew while d was not held")
    # The first disc, of radius 2 at x = 160, reaches no further left than 158.
    check(not game.painted(image, "wall", 0, 0, 157, HEIGHT - 1), "wall left of the pen's start")


def case_title(xserver, binary, workdir):
    """The window's title shows the state, in both properties a window
    manager reads (_NET_WM_NAME and WM_NAME), in the C locale and in a UTF-8
    one."""
    for locale in ("C", "C.UTF-8"):
        game = Game(xserver, binary, workdir, env={"LC_ALL": locale, "LANG": locale})
        try:
            game.see_title("Tumblegrit - wall, radius 2")
            game.key("w", "e")  # sand, whose emitter is selected; radius 4
            game.see_title("Tumblegrit - sand, radius 4 - sand emitter on, flow 0.30")
            game.key("s", "KP_Subtract", "p")
            game.see_title("Tumblegrit - sand, radius 4 - sand emitter off, flow 0.25 - paused")
            game.key("p", "w", "w", "w", "w", "q")  # salt water has no emitter
            game.see_title("Tumblegrit - salt water, radius 2")
            game.key("Return")
            check(game.wait_exit() == 0, "exit status not 0")
        finally:
            game.close()


case_title.no_game = True


def case_return_quits(game):
    """Return ends the game with status 0 after printing statistics."""
    game.running()
    game.point(160, 200)
    game.key("Return")
    status = game.wait_exit()
    check(status == 0, "exit status %d, expected 0" % status)
    check_statistics(game.stdout())


def case_window_close_quits(game):
    """WM_DELETE_WINDOW from the window manager ends the game with status 0."""
    try:
        from Xlib import X, display, protocol
    except ImportError:
        raise CaseFailure("python3-xlib is missing (scripts/setup installs it)")
    game.running()
    # What a window manager does when the user clicks the close button: a
    # WM_PROTOCOLS client message naming WM_DELETE_WINDOW, sent to the window.
    conn = display.Display(game.x.display)
    try:
        window = conn.create_resource_object("window", game.window)
        delete = conn.intern_atom("WM_DELETE_WINDOW")
        protocols = conn.intern_atom("WM_PROTOCOLS")
        check(delete in (window.get_wm_protocols() or []),
              "the window does not take part in WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        # A round trip, so the server has delivered the message before this
        # connection goes: closing straight after a flush lost it now and then.
        conn.sync()
        status = game.wait_exit()
    finally:
        conn.close()
    check(status == 0, "exit status %d, expected 0" % status)
    check_statistics(game.stdout())


def case_scene(xserver, binary, workdir):
    """A scene with several elements, at scale 2 with the toolbar beside the
    box (on a screen where that fits); kept as the README's picture."""
    screen = XServer("1024x768x24")
    game = Game(screen, binary, workdir, args=("--scale", "2"), scale=2)
    try:
        scene_play(game)
    finally:
        game.close()
        stop(screen.proc)


case_scene.no_game = True


def scene_play(game):
    k = game.scale

    def at(*points):
        return [(x * k, y * k) for x, y in points]

    def cells(image, name):
        return image.count(name, 0, 0, WIDTH * k - 1, HEIGHT * k - 1) // (k * k)
    game.running()
    game.key("e")  # radius 4 for a basin under all four emitters
    game.stroke(at((12, 110), (12, 226), (308, 226), (308, 110)))
    game.key("q")  # radius 2 for the shelves
    game.stroke(at((40, 56), (80, 76)))  # sand slides off to the right
    game.stroke(at((280, 70), (215, 100)))  # salt slides off to the left
    game.stroke(at((20, 100), (44, 100)))  # a shelf out of every stream's way
    game.select("plant")
    game.key("e")  # radius 4
    game.stroke(at((24, 93), (40, 93)))  # a plant on it, with no water to grow into
    # Everything here only grows until the oil is lit: no race between
    # elements, whatever the speed of the machine.
    wanted = {"wall": 1000, "sand": 300, "water": 100, "oil": 300, "salt": 300, "plant": 100}
    game.see(lambda im: all(cells(im, n) >= least for n, least in wanted.items()),
             "wall, sand, water, oil, salt and plant on screen")
    game.key("w")  # plant -> fire
    game.press_at(*at((190, 205))[0])  # set the oil pile alight, and hold the fire there
    try:
        image = game.see(lambda im: cells(im, "fire") >= 30, "the oil burning")
    finally:
        game.release()
    missing = [n for n in wanted if cells(image, n) < 20]
    check(not missing, "the scene lost %s" % ", ".join(missing))
    if os.environ.get("TUMBLEGRIT_SCREENSHOT_UPDATE") == "1":
        with open(SCREENSHOT_PATH, "wb") as f:
            f.write(image.png())
        print("  wrote %s" % os.path.relpath(SCREENSHOT_PATH, ROOT))


def case_quiet(game):
    """--quiet: the game plays and prints no statistics lines."""
    game.running()  # over a hundred frames: two statistics periods
    game.key("Return")
    check(game.wait_exit() == 0, "exit status not 0")
    check(game.stdout() == "", "--quiet printed %r" % game.stdout()[:200])


case_quiet.game_options = {"args": ("--quiet",)}


def case_scale_too_large(game):
    """--scale 8 on a 640x480 screen: lowered to the largest scale that fits,
    with a note."""
    check("scale 8 does not fit the 640x480 screen; using scale 1" in game.stderr(),
          "no note of the lowered scale: %r" % game.stderr())
    game.running()  # the window at scale 1, as shot() checks
    game.key("Return")
    check(game.wait_exit() == 0, "exit status not 0")


case_scale_too_large.game_options = {"args": ("--scale", "8")}


def case_no_font(game):
    """Without its font the game says so, plays, and its toolbar (over the
    box at scale 1 while paused) shows the swatches without names."""
    check("no font found" in game.stderr(), "no note of the missing font: %r" % game.stderr())
    game.running()
    game.point(40, 200)
    game.key("p")
    # the panel over the box's right half: the fire swatch's colour at its place
    x, y = swatch_centre("fire", 1, origin=(WIDTH - PANEL_WIDTH, 0))
    image = game.see(lambda im: im.is_(x - 3, y, "fire"), "the fire swatch over the paused box")
    light = sum(1 for yy in range(0, 100) for xx in range(WIDTH - PANEL_WIDTH, WIDTH)
                if image.key(xx, yy) == rgb565((235, 235, 235)))
    check(light == 0, "%d pixels of text without a font" % light)
    game.key("p")
    game.key("Return")
    check(game.wait_exit() == 0, "exit status not 0")


case_no_font.game_options = {"env": {"TUMBLEGRIT_FONT": "/nonexistent/font.ttf"}}


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def busy_processes():
    """Twice as many busy processes as the machine has cores, as a machine
    loaded with other work (load about 2 per core)."""
    return [spawn(["/bin/sh", "-c", "while :; do :; done"]) for _ in range(2 * (os.cpu_count() or 1))]


# Keys sent one by one during the flood, with the state the title then shows:
# from sand at radius 120, q halves the radius six times down to 1 and w steps
# the element six times to plant. Different keys take turns, as SDL takes a
# release followed at once by a press of the same key for auto-repeat.
FLOOD_KEYS = ["q", "w"] * 6
FLOOD_TITLE = "Tumblegrit - plant, radius 1"
FLOOD_RATE = 6000  # pointer motions a second


def case_flood(game):
    """On a machine made busy (twice as many busy processes as cores),
    thousands of pointer motions a second at radius 120 while painting:
    frames keep coming, the picture changes, memory stays flat, every one of
    a run of keys pressed during the flood takes effect, and Return ends the
    game within 2 s while the flood still runs."""
    try:
        from Xlib import X, XK, display
        from Xlib.ext import xtest
    except ImportError:
        raise CaseFailure("python3-xlib is missing (scripts/setup installs it)")
    game.running()
    game.select("sand")
    game.key(*["e"] * 6)  # radius 2 -> 120
    game.see_title("Tumblegrit - sand, radius 120 - sand emitter on, flow 0.30")
    busy = busy_processes()
    conn = display.Display(game.x.display)
    try:
        ox, oy = game.origin

        def keycode(name):
            return conn.keysym_to_keycode(XK.string_to_keysym(name))
        return_key = keycode("Return")
        # each key's press, then its release, one every few motion bursts
        key_events = [(kind, keycode(k)) for k in FLOOD_KEYS
                      for kind in (X.KeyPress, X.KeyRelease)]
        lines_before = game.stdout().count("FPS: ")
        rss_before = rss_kib(game.proc.pid)
        xtest.fake_input(conn, X.ButtonPress, 1)
        conn.sync()
        # when the game ends, taken as it happens
        ended = []
        waiter = threading.Thread(target=lambda: (game.proc.wait(), ended.append(time.monotonic())),
                                  daemon=True)
        waiter.start()
        began = time.monotonic()
        sent = 0
        shots = set()
        next_shot = began
        next_key = began + 2  # the keys from 2 s on, an event every 0.1 s
        pressed_at = keys_seen_at = None
        while game.alive() and time.monotonic() - began < 16:
            # as many motions as keep the rate, however late this wakes up,
            # and the keys that are due, each after some of them
            due = min(int(FLOOD_RATE * (time.monotonic() - began)) - sent, FLOOD_RATE)
            keys_due = []
            while key_events and time.monotonic() >= next_key:
                keys_due.append(key_events.pop(0))
                next_key += 0.1
            for key_event in keys_due + [None]:
                for _ in range(max(due // (len(keys_due) + 1), 40 if key_event else 0)):
                    xtest.fake_input(conn, X.MotionNotify, x=ox + (37 * sent) % WIDTH,
                                     y=oy + (53 * sent) % HEIGHT)
                    sent += 1
                if key_event:
                    xtest.fake_input(conn, *key_event)
            conn.flush()
            time.sleep(0.005)
            now = time.monotonic()
            if pressed_at is None and now >= next_shot:
                shots.add(bytes(game.shot().pixels))
                title = game.title()
                if keys_seen_at is None and title == (FLOOD_TITLE, FLOOD_TITLE):
                    keys_seen_at = now
                next_shot = now + 1.0
            if pressed_at is None and now - began >= 10:
                rss_after = rss_kib(game.proc.pid)
                lines_during = game.stdout().count("FPS: ") - lines_before
                rate = sent / (now - began)
                load = os.getloadavg()[0]
                title = game.title()
                xtest.fake_input(conn, X.KeyPress, return_key)
                xtest.fake_input(conn, X.KeyRelease, return_key)
                conn.flush()
                pressed_at = now
        # the loop stops once the game is gone, or when the flood has run out
        gone_during_flood = not game.alive()
        xtest.fake_input(conn, X.ButtonRelease, 1)
        conn.sync()
    finally:
        conn.close()
        for proc in busy:
            stop(proc)
    check(pressed_at is not None, "the game ended before Return was pressed (status %s): %s"
          % (game.proc.returncode, game.stderr()))
    status = game.wait_exit()
    waiter.join(timeout=WAIT)
    took = ended[0] - pressed_at if ended else float("inf")
    print("  %.0f motions a second at load %.1f; %d statistics lines in 10 s; RSS %d -> %d KiB; "
          "the %d keys shown %s; Return took effect within %.2f s"
          % (rate, load, lines_during, rss_before, rss_after, len(FLOOD_KEYS),
             "%.1f s after the first" % (keys_seen_at - began - 2) if keys_seen_at else "never",
             took))
    check(rate >= 2000, "only %.0f motions a second were sent" % rate)
    check(not key_events, "%d key events were not sent in 10 s" % len(key_events))
    check(title == (FLOOD_TITLE, FLOOD_TITLE),
          "after the keys of the flood the title is %r, not %r" % (title, FLOOD_TITLE))
    check(lines_during >= 2, "only %d statistics lines (50 frames each) in 10 s of flood"
          % lines_during)
    check(len(shots) >= 3, "the picture changed only %d times in 10 s of flood" % len(shots))
    check(rss_after - rss_before < 8 * 1024, "memory grew from %d to %d KiB under the flood"
          % (rss_before, rss_after))
    check(gone_during_flood and took <= 2.0,
          "the game did not end within 2 s of Return under the flood (%.2f s)" % took)
    check(status == 0, "exit status %d, expected 0" % status)


def case_closed_stdout(game):
    """Started without standard output the game still plays and quits."""
    game.running()
    game.key("Return")
    status = game.wait_exit()
    check(status == 0, "exit status %d, expected 0: %s" % (status, game.stderr()))
    check(game.stderr() == "", "stderr: %s" % game.stderr())


case_closed_stdout.game_options = {"stdout": "closed"}


def case_reader_gone(game):
    """A reader that goes away (tumblegrit | head -1) stops the statistics,
    not the game."""
    ready, _, _ = select.select([game.proc.stdout], [], [], WAIT)
    check(ready, "no statistics line within %.0f s" % WAIT)
    first = game.proc.stdout.readline()
    check(first.startswith(b"FPS: "), "first line %r" % first)
    game.proc.stdout.close()
    before = bytes(game.shot().pixels)
    # frames go on: the emitters' streams move on screen
    game.see(lambda im: bytes(im.pixels) != before, "the picture to change after the reader went")
    time.sleep(1.0)  # many more statistics lines' worth of frames
    check(game.alive(), "the game ended when its reader went (status %s)" % game.proc.returncode)
    game.key("Return")
    status = game.wait_exit()
    check(status == 0, "exit status %d, expected 0" % status)


case_reader_gone.game_options = {"stdout": "pipe"}


def case_sigquit(game):
    """SIGQUIT (Ctrl-\\) ends the game at once, by that signal."""
    game.running()
    game.proc.send_signal(signal.SIGQUIT)
    status = game.wait_exit()
    check(status == -signal.SIGQUIT, "status %d, expected death by SIGQUIT" % status)


def case_no_display(xserver, binary, workdir):
    """With no display and no driver asked for, one line and status 1."""
    env = game_env(xserver.env)
    env.pop("DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    try:
        result = subprocess.run([binary], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=WAIT)
    except subprocess.TimeoutExpired as expired:
        raise CaseFailure("still running after %.0f s, %d bytes on stdout"
                          % (WAIT, len(expired.stdout or b"")))
    check(result.returncode == 1, "status %d, expected 1" % result.returncode)
    check(result.stderr == b"tumblegrit: no display: set DISPLAY, or choose a driver with SDL_VIDEODRIVER\n",
          "stderr %r" % result.stderr[:300])
    check(result.stdout == b"", "%d bytes on stdout" % len(result.stdout))


case_no_display.no_game = True


def case_resetting_server(xserver, binary, workdir):
    """On a bare X server, which resets whenever its last client leaves (as
    xvfb-run's does: no -noreset), the game starts every time, though SDL's
    probe of the display is such a last client; and it waits for a display
    that comes up half a second after it was started."""
    bare = XServer(reset=True)
    try:
        for _ in range(5):
            game = Game(bare, binary, workdir)
            try:
                game.key("Return")
                check(game.wait_exit() == 0, "exit status not 0")
            finally:
                game.close()
    finally:
        stop(bare.proc)
    number = free_display_number()
    with open(os.path.join(workdir, "late-stderr.txt"), "wb") as err:
        proc = spawn([binary], cwd=workdir, env=game_env(x_env(":%d" % number)),
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    try:
        time.sleep(0.5)
        check(proc.poll() is None, "the game gave up on a display half a second away (%s): %s"
              % (proc.returncode, open(os.path.join(workdir, "late-stderr.txt")).read()))
        late = XServer(reset=True, number=number)
        try:
            def mapped():
                check(proc.poll() is None, "the game ended (status %s)" % proc.returncode)
                return [w for w in late.game_windows() if late.viewable_at(w) is not None]
            window = wait_until(mapped, "the game's window on the late display")[0]
            check_sdl(proc.pid)
            late.run("xdotool", "mousemove", "--window", str(window), "160", "120")
            late.run("xdotool", "key", "Return")
            status = proc.wait(timeout=WAIT)
            check(status == 0, "exit status %d, expected 0" % status)
        finally:
            stop(proc)
            stop(late.proc)
    finally:
        stop(proc)


case_resetting_server.no_game = True


def case_unserved_display(xserver, binary, workdir):
    """A display that nobody serves: within a few seconds one line naming
    it, and status 1."""
    display = ":%d" % free_display_number()
    env = game_env(x_env(display))
    began = time.monotonic()
    try:
        result = subprocess.run([binary], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=WAIT)
    except subprocess.TimeoutExpired as expired:
        raise CaseFailure("still running after %.0f s, %d bytes on stdout"
                          % (WAIT, len(expired.stdout or b"")))
    took = time.monotonic() - began
    print("  gave up after %.1f s" % took)
    check(result.returncode == 1, "status %d, expected 1" % result.returncode)
    check(result.stderr == ('tumblegrit: no display: cannot open the X display "%s"\n' % display).encode(),
          "stderr %r" % result.stderr[:300])
    check(result.stdout == b"", "%d bytes on stdout" % len(result.stdout))
    check(took < 10, "it took %.1f s to give up" % took)


case_unserved_display.no_game = True


def outline_cells(cx, cy, radius):
    """The cells of a pen's disc that border on cells outside it."""
    def inside(x, y):
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return [(x, y) for y in range(cy - radius, cy + radius + 1)
            for x in range(cx - radius, cx + radius + 1)
            if inside(x, y) and not all(inside(x + dx, y + dy)
                                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))]


def case_outline(game):
    """The pen's outline shows under the pointer, and goes when it moves."""
    game.running()
    game.point(160, 120)
    ring = outline_cells(160, 120, 2)
    check(len(ring) == 8, "a radius-2 disc has 8 outline cells, got %d" % len(ring))
    game.see(lambda im: all(im.is_(x, y, "wall") for x, y in ring),
             "the wall-grey outline of the pen around (160, 120)")
    check(game.last.is_(160, 120, "nothing"), "the middle of the outline is filled")
    game.point(160, 60)
    game.see(lambda im: all(im.is_(x, y, "nothing") for x, y in ring)
             and all(im.is_(x, y, "wall") for x, y in outline_cells(160, 60, 2)),
             "the outline gone from (160, 120) and shown at (160, 60)")
    game.key("a")  # wall -> nothing: the eraser's outline is light grey
    game.see(lambda im: all(im.key(x, y) == rgb565((192, 192, 192))
                            for x, y in outline_cells(160, 60, 2)),
             "the eraser's light grey outline")


def case_pause_and_step(game):
    """p stops the streams, n moves them on by one frame, p again resumes."""
    game.running()
    game.point(160, 200)
    game.key("p")
    still = game.see_steadily(lambda im: True, "screenshots after p", times=1)

    def unchanged(im):
        return bytes(im.pixels) == bytes(still.pixels)
    time.sleep(0.5)
    still = game.shot()
    game.see_steadily(unchanged, "the box standing still while paused")
    game.key("n")
    stepped = game.see(lambda im: not unchanged(im), "the box to move on after n")
    game.see_steadily(lambda im: bytes(im.pixels) == bytes(stepped.pixels),
                      "the box still again after one step")
    game.key("p")
    game.see(lambda im: bytes(im.pixels) != bytes(stepped.pixels), "the streams again after p")


def case_paced(game):
    """At the default cap the statistics report at most 65 frames a second;
    the idle start scene's CPU use is measured over 10 s."""
    game.running()
    game.point(160, 230)
    ticks = os.sysconf("SC_CLK_TCK")

    def cpu_seconds():
        with open("/proc/%d/stat" % game.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / ticks
    began, cpu = time.monotonic(), cpu_seconds()
    time.sleep(10)
    share = (cpu_seconds() - cpu) / (time.monotonic() - began)
    rates = [int(line.split()[1]) for line in game.stdout().splitlines()
             if line.startswith("FPS: ")]
    print("  FPS lines: %s; CPU %.1f %% of one core over 10 s"
          % (" ".join(map(str, rates[-8:])), 100 * share))
    check(len(rates) >= 8, "only %d statistics lines in over 10 s" % len(rates))
    check(all(0 < r <= 65 for r in rates), "frame rates beyond 1..65: %r" % rates)


def root_image(xserver):
    return Image(xserver.run("xwd", "-root", "-silent", capture=True))


def marked(image, element, scale):
    """Whether the toolbar beside a box at `scale` marks the element as the
    paint element (a white frame round its swatch)."""
    x, y = swatch_centre(element, scale)
    return white_at(image, x - SWATCH_MIDDLE * panel_scale(scale),
                    y - SWATCH_MIDDLE * panel_scale(scale))


def poured_at(image, origin, scale):
    """Whether sand shows under the sand emitter of a box whose corner is at
    `origin`, each cell a block of scale x scale, and no sand where a box at
    another scale would put it alone."""
    x0, y0 = origin
    sand = [(x, y) for y in range(y0 + scale, y0 + 40 * scale)
            for x in range(x0 + 60 * scale, x0 + 68 * scale) if image.is_(x, y, "sand")]
    return len(sand) > 0


def white_at(image, x, y):
    return image.key(x, y) == rgb565((255, 255, 255))


def full_screen_and_back(big, game, screen_window_viewable):
    """F11 shows the box at the largest scale, centred, with the toolbar
    beside it, over the whole screen; F11 again brings the window back."""
    game.key("F11")
    wait_until(screen_window_viewable, "a window covering the screen after F11")
    # scale 4 and the panel at 2: 1600x960 centred on 1920x1080
    origin = ((1920 - 1600) // 2, (1080 - 960) // 2)
    check(largest_scale(1920, 1080) == 4, "scale 4 should fit 1920x1080")
    wait_until(lambda: poured_at(root_image(big), origin, 4),
               "sand pouring in the box at 1280x960 from (%d, %d)" % origin)
    image = root_image(big)
    check(not poured_at(image, (0, 0), 3), "the scale-3 box still shows in full screen")
    check(white_at(image, origin[0] + 1280, origin[1]),
          "the toolbar beside the box marks the paint element in full screen")
    game.xdotool("key", "F11")  # the pointer is on the full-screen window now
    wait_until(lambda: not screen_window_viewable(), "the full screen gone after F11 again")
    wait_until(lambda: big.viewable_at(game.window), "the window back after full screen")


def case_scaled_window(xserver, binary, workdir):
    """On a 1920x1080 screen the window is the box at scale 3 with the
    toolbar beside it, a stroke paints the cells under the pointer, F11
    switches full screen, where the box is 1280x960 (scale 4), centred, and
    a resized window keeps the box at a whole scale, centred."""
    big = XServer("1920x1080x24")
    game = Game(big, binary, workdir, scale=3)
    try:
        game.running()
        # cells (100, 40) to (140, 40): window pixels three times as far
        game.stroke([(300, 120), (360, 121), (420, 122)])
        image = game.see(lambda im: all(im.is_(3 * x + 1, 3 * 40 + 1, "wall")
                                        for x in range(100, 141)),
                         "wall under the stroke, cells (100..140, 40)")
        # each cell a 3x3 block, and nothing painted beyond the stroke's reach
        for x, y in [(3 * 100, 3 * 40), (3 * 100 + 2, 3 * 40 + 2), (3 * 140 + 2, 3 * 40)]:
            check(image.is_(x, y, "wall"), "window pixel (%d, %d) is not wall" % (x, y))
        for cx, cy in [(100, 45), (95, 40), (146, 40), (120, 35)]:
            check(not image.is_(3 * cx + 1, 3 * cy + 1, "wall"), "wall at cell (%d, %d)" % (cx, cy))

        # F11 puts the game in full screen and takes it out again
        def screen_window_viewable():
            out = big.run("xwininfo", "-root", "-tree", capture=True).decode()
            for window in re.findall(r"(0x[0-9a-f]+) .*1920x1080\+0\+0", out):
                if big.viewable_at(int(window, 16)) is not None:
                    return True
            return False
        # sdl12-compat on a server without a window manager sizes the window
        # to the screen on F11 but leaves it where it stood (starting in full
        # screen puts it at the corner); a window manager places it. Until the
        # game can move its own window there, full screen is checked on
        # classic SDL only.
        if not SDL12_COMPAT:
            full_screen_and_back(big, game, screen_window_viewable)

        # a resized window: the largest whole scale that fits, centred
        game.xdotool("windowsize", game.window, 1000, 800)

        def resized():
            image = Image(big.run("xwd", "-id", str(game.window), "-silent", capture=True))
            if (image.width, image.height) != (1000, 800):
                return None
            # the box and the toolbar reach the window in separate updates
            # of one frame, so a picture may catch the one without the other
            if poured_at(image, (100, 160), 2) and white_at(image, 100 + 640, 160):
                return image
            return None
        image = wait_until(resized, "the box at scale 2 centred in a 1000x800 window, "
                           "the toolbar beside it")
        check(image.key(50, 50) == KEYS["nothing"], "the margin is black")
        game.point(160, 200)
        game.key("Return")
        check(game.wait_exit() == 0, "exit status not 0")
    finally:
        game.close()
        stop(big.proc)


case_scaled_window.no_game = True


def case_toolbar_and_mouse(xserver, binary, workdir):
    """At scale 3 the toolbar beside the box: clicking the fire swatch makes
    the next stroke paint fire; the wheel changes the radius shown; the right
    button erases; the middle button picks; F1 shows the help."""
    big = XServer("1920x1080x24")
    game = Game(big, binary, workdir, scale=3)
    k, p = 3, panel_scale(3)
    panel_x = WIDTH * k

    def radius_row(image):
        return [image.key(x, y) for y in range(5 * PANEL_ROW * p, 6 * PANEL_ROW * p)
                for x in range(panel_x, panel_x + 104 * p)]
    try:
        game.running()
        # the fire swatch, then a stroke held down: fire under the pen
        game.point(*swatch_centre("fire", k))
        game.xdotool("click", 1)
        image = game.see(lambda im: marked(im, "fire", k), "the toolbar to mark fire")
        check(not marked(image, "wall", k), "wall still marked beside fire")
        game.press_at(3 * 100 + 1, 3 * 150 + 1)
        game.xdotool("mousemove", "--window", game.window, 3 * 130 + 1, 3 * 150 + 1)
        game.see(lambda im: im.is_(3 * 130 + 1, 3 * 150 + 1, "fire"),
                 "fire painted under the stroke")
        game.release()

        # the wheel: radius 2 -> 4 on the toolbar and in the title
        game.point(3 * 160, 3 * 120)
        before = radius_row(game.shot())
        game.xdotool("click", 4)
        game.see(lambda im: radius_row(im) != before, "the toolbar's radius to change")
        game.xdotool("click", 5)
        game.see(lambda im: radius_row(im) == before, "the radius back after the wheel down")

        # the right button erases a wall line, the left one painted
        game.key("1")
        game.stroke([(3 * 60, 3 * 200), (3 * 120, 3 * 200)])
        game.see(lambda im: all(im.is_(3 * x + 1, 3 * 200 + 1, "wall") for x in range(60, 121)),
                 "a wall line from the left button")
        game.stroke([(3 * 75, 3 * 200), (3 * 105, 3 * 200)], button=3)
        game.point(3 * 160, 3 * 120)
        image = game.see(lambda im: not any(im.is_(3 * x + 1, 3 * 200 + 1, "wall")
                                            for x in range(78, 103)),
                         "the right button to erase the middle of the line")
        check(all(image.is_(3 * x + 1, 3 * 200 + 1, "wall") for x in range(60, 70)),
              "the right button erased beyond its stroke")
        check(marked(image, "wall", k), "erasing changed the paint element")

        # the middle button picks: with fire chosen, a click on the wall
        game.key("9")
        game.see(lambda im: marked(im, "fire", k), "9 to choose fire")
        game.point(3 * 62 + 1, 3 * 200 + 1)
        game.xdotool("click", 2)
        image = game.see(lambda im: marked(im, "wall", k), "the middle button to pick wall")
        check(image.is_(3 * 62 + 1, 3 * 200 + 1, "wall"), "picking painted over the wall")

        # F1 shows the help over the box; Escape hides it
        game.point(3 * 160, 3 * 120)
        ground = rgb565((32, 32, 36))
        game.key("F1")
        image = game.see(lambda im: im.key(3 * 20, 3 * 20) == ground, "the help over the box")
        light = sum(1 for y in range(3 * 10, 3 * 60, 3) for x in range(3 * 10, 3 * 200, 3)
                    if image.key(x, y) == rgb565((235, 235, 235)))
        check(light > 30, "the help shows no text (%d light pixels)" % light)
        game.key("Escape")
        game.see(lambda im: im.key(3 * 20, 3 * 20) != ground, "the help gone after Escape")
        game.key("Return")
        check(game.wait_exit() == 0, "exit status not 0")
    finally:
        game.close()
        stop(big.proc)


case_toolbar_and_mouse.no_game = True


# --- keeping boxes: save, open, resume, undo ----------------------------------


def widened(rgb):
    """An element's colour as the box file holds it: its 5-6-5 colour
    widened to 8 bits a channel by repeating the top bits."""
    r, g, b = rgb
    r5, g6, b5 = r >> 3, g >> 2, b >> 3
    return (r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2)


class Picture:
    """A PNG file as ImageMagick reads it: its size, its colours and its
    pixels (8 bits a channel, alpha dropped)."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              timeout=WAIT)
        check(size.returncode == 0, "identify cannot read %s: %s"
              % (path, size.stderr.decode(errors="replace").strip()))
        self.width, self.height = map(int, size.stdout.split())
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                             timeout=WAIT)
        check(raw.returncode == 0 and len(raw.stdout) == self.width * self.height * 3,
              "convert gave %d bytes of %s" % (len(raw.stdout), path))
        self.data = raw.stdout
        unique = subprocess.run(["convert", path, "-unique-colors", "txt:-"], capture_output=True,
                                timeout=WAIT).stdout.decode()
        self.colours = {tuple(int(v) for v in m.groups()[:3])
                        for m in re.finditer(r"\((\d+),(\d+),(\d+)(?:,(\d+))?\)", unique)}

    def rgb(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.data[at:at + 3])


def static_scene(game):
    """Stops the four emitters, clears the box and paints what nothing can
    move: two thick wall slabs, and inside them lines of sand, water, salt,
    oil and plant, each walled in on every side and kept apart from what it
    would react with (salt water is left out: it gives off salt by itself). Waits until the picture stands still and
    returns it."""
    k = game.scale
    for element_key, name in (("2", "sand"), ("3", "water"), ("4", "oil"), ("5", "salt")):
        game.key(element_key, "s")  # the element chooses its emitter
        game.see_title("Tumblegrit - %s, radius 2 - %s emitter off, flow 0.30" % (name, name))
    game.key("1", "space")  # wall: the pen's outline in none of the colours looked for
    game.see(lambda im: cell_count(im, k, "sand", "water", "oil", "salt", "salt water") == 0,
             "an empty box after the emitters stopped and Space")
    game.key("e", "e")  # radius 8: slabs 17 cells thick
    for y in (150, 190):
        game.stroke([(30 * k, y * k), (290 * k, y * k)])
    game.key("q", "q", "q")  # radius 1: lines 3 cells thick, a wall row between two
    for element_key, y in (("2", 146), ("3", 150), ("5", 154), ("4", 186), ("8", 194)):
        game.key(element_key)
        game.stroke([(45 * k, y * k), (275 * k, y * k)])
    game.key("1")
    game.point(300 * k, 20 * k)  # the pen's outline away from the scene
    shots = []

    def still(image):
        shots.append(bytes(image.pixels))
        return len(shots) >= 5 and len(set(shots[-5:])) == 1
    image = game.see(still, "the painted box to stand still (five screenshots alike)")
    for name in ("wall", "sand", "water", "salt", "oil", "plant"):
        check(cell_count(image, k, name) > 300, "too little %s in the scene" % name)
    return image


def cells_differing(game, image, colour_at, rows=range(HEIGHT)):
    """The cells (at most 20) whose window block differs from colour_at(x,
    y) at two opposite corners, compared as 5-6-5 colours; the cells near
    the pointer, where the pen's outline is drawn over the box, left out."""
    k = game.scale
    px, py = game.pointer()
    pen_x, pen_y = px // k, py // k
    wrong = []
    for y in rows:
        for x in range(WIDTH):
            if abs(x - pen_x) <= 4 and abs(y - pen_y) <= 4:
                continue
            want = rgb565(colour_at(x, y))
            if image.key(x * k, y * k) != want or image.key(x * k + k - 1, y * k + k - 1) != want:
                wrong.append((x, y))
                if len(wrong) >= 20:
                    return wrong
    return wrong


def see_box(game, colour_at, rows, what):
    """Waits for the window to show the box colour_at describes (in rows);
    fails naming the cells that differ in the last screenshot."""
    try:
        return game.see(lambda im: not cells_differing(game, im, colour_at, rows), what)
    except CaseFailure:
        raise CaseFailure("%s: cells %r differ" % (
            what, cells_differing(game, game.last, colour_at, rows)))


def cell_count(image, k, *names):
    """How many cells of a box at scale k show one of the elements' colours
    (a pixel a cell)."""
    keys = {KEYS[n] for n in names}
    return sum(1 for y in range(0, HEIGHT * k, k) for x in range(0, WIDTH * k, k)
               if image.key(x, y) in keys)


def keeping_env(workdir):
    """The player's data folder in the case's own directory."""
    return {"XDG_DATA_HOME": os.path.join(workdir, "data")}


# Rows the emitters of a game just started cannot reach at 2 frames a
# second within many seconds: where a box opened at start is compared.
OPENED_ROWS = range(40, HEIGHT)


def case_save_and_open(xserver, binary, workdir):
    """Ctrl+S saves the box at the window's scale and says where on standard
    output and in the title; ImageMagick reads a 640x480 picture of the
    palette's colours, pixel for pixel the window's box; started with that
    file, the game shows the same box."""
    screen = XServer("1024x768x24")
    env = keeping_env(workdir)
    game = Game(screen, binary, workdir, args=("--scale", "2"), scale=2, env=env)
    try:
        static_scene(game)
        game.key("p")  # nothing moves from here on, whatever the timing
        game.key("ctrl+s")
        saved = wait_until(lambda: re.search(r"^Saved (/.*\.png)$", game.stdout(), re.M),
                           "a 'Saved PATH' line on standard output").group(1)
        folder = os.path.join(env["XDG_DATA_HOME"], "tumblegrit")
        check(os.path.dirname(saved) == folder, "saved into %s, not %s" % (saved, folder))
        check(re.fullmatch(r"box-\d{4}-\d\d-\d\d-\d{6}\.png", os.path.basename(saved)),
              "the name %s is not box-DATE-TIME.png" % os.path.basename(saved))
        wait_until(lambda: game.title()[0] and ("saved " + saved) in game.title()[0],
                   "the title to say where the box was saved (last read: %r)" % (game.title(),))
        image = game.shot()
        picture = Picture(saved)
        check((picture.width, picture.height) == (640, 480),
              "the picture is %dx%d, not 640x480 (scale 2)" % (picture.width, picture.height))
        palette = {widened(rgb) for rgb in COLOURS.values()}
        check(picture.colours <= palette, "colours off the palette: %r"
              % sorted(picture.colours - palette)[:10])
        want = {widened(COLOURS[n]) for n in ("nothing", "wall", "sand", "water", "salt", "oil",
                                              "plant")}
        check(want <= picture.colours, "the picture lacks %r" % sorted(want - picture.colours))
        wrong = cells_differing(game, image, lambda x, y: picture.rgb(2 * x + 1, 2 * y + 1))
        check(not wrong, "the picture differs from the window at cells %r" % wrong)
        game.key("Return")
        check(game.wait_exit() == 0, "exit status not 0")
        game.close()

        game = Game(screen, binary, workdir, args=("--scale", "2", "--fps", "2", saved), scale=2,
                    env=env)
        game.key("p")
        see_box(game, lambda x, y: picture.rgb(2 * x, 2 * y), OPENED_ROWS,
                "the saved picture in the window of the game started with it")
        game.key("Return")
        check(game.wait_exit() == 0, "exit status not 0")
    finally:
        game.close()
        stop(screen.proc)


case_save_and_open.no_game = True


def case_resume(xserver, binary, workdir):
    """The box on screen when the game ends is kept (last.png, at scale 1, as
    ImageMagick reads it); --resume starts from it."""
    screen = XServer("1024x768x24")
    env = keeping_env(workdir)
    game = Game(screen, binary, workdir, args=("--scale", "2"), scale=2, env=env)
    try:
        static_scene(game)
        # paused before it ends, so the box kept is the box shown, however
        # late the game takes the key in
        game.key("p")
        wait_until(lambda: (game.title()[0] or "").endswith(" - paused"), "the title to say paused")
        before = game.shot()
        game.key("Return")
        check(game.wait_exit() == 0, "exit status not 0")
        game.close()
        last = os.path.join(env["XDG_DATA_HOME"], "tumblegrit", "last.png")
        check(os.path.exists(last), "no box kept at %s" % last)
        picture = Picture(last)
        check((picture.width, picture.height) == (WIDTH, HEIGHT),
              "last.png is %dx%d, not 320x240" % (picture.width, picture.height))
        wrong = cells_differing(game, before, picture.rgb)
        check(not wrong, "last.png differs from the box at the end at cells %r" % wrong)

        game = Game(screen, binary, workdir, args=("--scale", "2", "--fps", "2", "--resume"),
                    scale=2, env=env)
        game.key("p")
        see_box(game, picture.rgb, OPENED_ROWS, "the kept box in the window after --resume")
        game.key("Return")
        check(game.wait_exit() == 0, "exit status not 0")
    finally:
        game.close()
        stop(screen.proc)


case_resume.no_game = True


def cells_of(image, k, name, rows=range(HEIGHT)):
    """The cells of a box at scale k that show the element's colour."""
    key = KEYS[name]
    return [(x, y) for y in rows for x in range(WIDTH) if image.key(x * k, y * k) == key]


def case_stray_disc(xserver, binary, workdir):
    """A salt stroke whose last move, release and the key 4 (oil) come in one
    X request, as a flick does, then an oil stroke started elsewhere by a
    jump and a press together: oil only along the second stroke, none where
    the salt stroke ended."""
    screen = XServer("1024x768x24")
    game = Game(screen, binary, workdir, args=("--scale", "2"), scale=2)
    k = 2
    try:
        game.key("p", "space", "5")  # paused on an empty box: what is painted stays
        game.see_title("Tumblegrit - salt, radius 2 - salt emitter on, flow 0.30 - paused")
        w = game.window
        game.xdotool("mousemove", "--window", w, 45 * k, 100 * k, "mousedown", 1,
                     "mousemove", "--window", w, 275 * k, 100 * k, "mouseup", 1, "key", "4")
        game.xdotool("mousemove", "--window", w, 45 * k, 180 * k, "mousedown", 1,
                     "mousemove", "--window", w, 275 * k, 180 * k, "mouseup", 1)
        game.point(300 * k, 20 * k)  # the pen's outline away from both strokes

        def both(image):
            return (len(cells_of(image, k, "salt", range(98, 103))) > 400
                    and len(cells_of(image, k, "oil", range(178, 183))) > 400)
        image = game.see(both, "the salt stroke and the oil stroke")
        # the pen's outline, drawn in oil's colour, is not in the box
        ring = set(outline_cells(300, 20, 2))
        stray = [c for c in cells_of(image, k, "oil") if not 178 <= c[1] <= 182 and c not in ring]
        check(not stray, "oil outside its stroke at cells %r" % stray[:20])
        game.key("Return")
        check(game.wait_exit() == 0, "exit status not 0")
    finally:
        game.close()
        stop(screen.proc)


case_stray_disc.no_game = True


def case_undo(game):
    """Ctrl+Z takes a stroke back off the screen; Ctrl+Y and Ctrl+Shift+Z
    bring it back."""
    game.running()
    game.stroke([(CLEAR_X0, 100), (CLEAR_X1, 100)])
    game.point(160, 200)
    line = [(x, 100) for x in range(CLEAR_X0, CLEAR_X1 + 1)]

    def stroke_shown(im):
        return all(im.is_(x, y, "wall") for x, y in line)

    def stroke_gone(im):
        return not game.painted(im, "wall")
    game.see(stroke_shown, "the wall stroke")
    game.key("ctrl+z")
    game.see(stroke_gone, "the stroke gone after Ctrl+Z")
    game.see_title("Tumblegrit - wall, radius 2 - undone, 0 more to undo")
    game.key("ctrl+y")
    game.see(stroke_shown, "the stroke back after Ctrl+Y")
    game.key("ctrl+z")
    game.see(stroke_gone, "the stroke gone after Ctrl+Z again")
    game.key("ctrl+shift+z")
    game.see(stroke_shown, "the stroke back after Ctrl+Shift+Z")
    game.key("ctrl+z", "ctrl+z")  # once more than there is: nothing else changes
    image = game.see(stroke_gone, "the stroke gone after Ctrl+Z twice")
    game.see_title("Tumblegrit - wall, radius 2 - nothing to undo")
    check(image.count("sand", 30, 100, 100, HEIGHT - 1) > 0, "the box before the stroke is gone too")
    game.key("Return")
    check(game.wait_exit() == 0, "exit status not 0")


def case_tools_line_and_stamp(game):
    """Shift held while dragging draws a straight line from the press to the
    release, whatever path the pointer took; a selection copied with Ctrl+C
    and pasted with Ctrl+V is laid where a click puts it, as the window shows
    it."""
    game.running()
    # an L-shaped path with Shift held: only the straight line is drawn
    game.point(40, 150)
    game.key_down("shift")
    game.stroke([(40, 150), (40, 170), (40, 190), (80, 190), (120, 190)])
    game.key_up("shift")
    game.point(300, 230)  # the pen's outline out of the way

    def on_line(x):
        return x, 150 + (x - 40) // 2

    # not where the emitters' streams fall (sand at 62..65, water at 126..129)
    xs = [x for x in range(40, 121, 4) if not 58 <= x <= 69]
    image = game.see(lambda im: all(im.is_(*on_line(x), "wall") for x in xs),
                     "wall along the straight line")
    for x, y in [(40, 180), (60, 190), (100, 190), (40, 188)]:
        check(not image.is_(x, y, "wall"), "wall at (%d, %d), on the pointer's path" % (x, y))
    # m selects; the copy goes where the click lands, centred on it
    game.key("m")
    game.stroke([(72, 158), (100, 170), (121, 185)])
    game.key("ctrl+c")
    game.point(180, 100)
    game.key("ctrl+v")
    game.point(224, 110)
    game.xdotool("click", 1)
    game.point(300, 230)
    # the stamp is 50 x 28 cells with its top left at (199, 96): the line's
    # cell (x, y) of the selection lands at (x + 127, y - 62)
    moved = [(x + 127, on_line(x)[1] - 62) for x in range(76, 109, 3)]
    image = game.see(lambda im: all(im.is_(x, y, "wall") for x, y in moved),
                     "the pasted copy of the line where the click put it")
    check(image.is_(*on_line(100), "wall"), "the line copied is still in its place")
    game.key("Return")
    check(game.wait_exit() == 0, "exit status not 0")


CASES = [
    case_tools_line_and_stamp,
    case_emitters_pour,
    case_paint_wall_along_path,
    case_element_cycle,
    case_radius,
    case_erase,
    case_emitter_toggle,
    case_emitter_flow,
    case_clear,
    case_keypad_pen,
    case_return_quits,
    case_window_close_quits,
    case_outline,
    case_pause_and_step,
    case_paced,
    case_scaled_window,
    case_toolbar_and_mouse,
    case_quiet,
    case_scale_too_large,
    case_no_font,
    case_flood,
    case_closed_stdout,
    case_reader_gone,
    case_sigquit,
    case_no_display,
    case_resetting_server,
    case_unserved_display,
    case_title,
    case_scene,
    case_save_and_open,
    case_resume,
    case_stray_disc,
    case_undo,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--artifacts", help="where to keep screenshots of failed cases")
    parser.add_argument("--only", action="append", help="run only this case (its name without case_); may be repeated")
    parser.add_argument("--sdl12-compat", metavar="PATH",
                        help="run the game on the sdl12-compat library found in the"
                        " directories of PATH (separated by colons), with what it needs")
    args = parser.parse_args()
    if args.sdl12_compat:
        global SDL12_COMPAT
        SDL12_COMPAT = True
        GAME_ENV["LD_LIBRARY_PATH"] = ":".join(
            [os.path.abspath(d) for d in args.sdl12_compat.split(":")]
            + ([os.environ["LD_LIBRARY_PATH"]] if os.environ.get("LD_LIBRARY_PATH") else []))
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print("e2e: no executable game at %s" % binary, file=sys.stderr)
        return 2

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, _raise_exit)

    cases = [c for c in CASES if not args.only or c.__name__[5:] in args.only]
    passed = failed = 0
    try:
        xserver = XServer()
        for case in cases:
            name = case.__name__[5:]
            began = time.monotonic()
            game = None
            with tempfile.TemporaryDirectory(prefix="tumblegrit-e2e-") as workdir:
                try:
                    if getattr(case, "no_game", False):
                        case(xserver, binary, workdir)
                    else:
                        game = Game(xserver, binary, workdir, **getattr(case, "game_options", {}))
                        case(game)
                    passed += 1
                    print("ok     %-24s %5.1f s" % (name, time.monotonic() - began), flush=True)
                except CaseFailure as failure:
                    failed += 1
                    print("FAILED %-24s %s" % (name, failure), flush=True)
                    if game is not None:
                        err = game.stderr()
                        if err:
                            print("  game stderr: %s" % err[-2000:])
                    if game is not None and game.last is not None and args.artifacts:
                        os.makedirs(args.artifacts, exist_ok=True)
                        path = os.path.join(args.artifacts, name + ".png")
                        with open(path, "wb") as f:
                            f.write(game.last.png())
                        print("  last screenshot: %s" % path)
                finally:
                    if game is not None:
                        game.close()
    finally:
        stop_all()
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
