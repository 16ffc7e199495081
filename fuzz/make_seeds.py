#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz target into fuzz/corpus/, and its
dictionary, fuzz/tumblegrit.dict.

Each seed is a scripted session in the command language described at the
top of fuzz_frames.cpp; the longest reach the 256 bytes the fuzzer is run
with, so that it starts from inputs of that length. The dictionary holds the
commands with the key values and buttons the game binds, whole, so that the
fuzzer splices meaningful words rather than stray bytes. Run it again after
changing that language.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# the emulating keys, by console button number
STICK = {"up": 0, "up_left": 1, "left": 2, "down_left": 3,
         "down": 4, "down_right": 5, "right": 6, "up_right": 7}
RETURN, SPACE, KEY_E, KEY_Q, KEY_A, KEY_D, KEY_W, KEY_S, KP_PLUS, KP_MINUS, KP5 = range(8, 19)
# the other bound keys follow the 19 by key value: +, -, =, n, p, the arrows, F11
(PLUS, MINUS, EQUALS, KEY_N, KEY_P, ARROW_UP, ARROW_DOWN, ARROW_RIGHT, ARROW_LEFT,
 F11) = range(19, 29)


def key(sym, down):
    return bytes([0 if down else 1]) + struct.pack("<H", sym)


def bound(index, down):
    return bytes([2 if down else 3, index])


def tap(index):
    return bound(index, True) + bound(index, False)


def motion(x, y):
    return bytes([4]) + struct.pack("<HH", x, y)


def mouse(button, down):
    return bytes([5 if down else 6, button])


def joy(button, down, which=0):
    return bytes([7 if down else 8, button, which])


def axis(which, number, value):
    return bytes([9, which, number]) + struct.pack("<h", value)


def hat(which, number, value):
    return bytes([10, which, number, value])


def ball(which, number, dx, dy):
    return bytes([11, which, number]) + struct.pack("<hh", dx, dy)


def quit_request():
    return bytes([12])


def event(event_type):
    return bytes([13, event_type])


def frames(n=1):
    if n == 1:
        return bytes([14])
    return bytes([15, n - 1])


def stroke(points, button=1):
    out = motion(*points[0]) + mouse(button, True) + frames()
    for p in points[1:]:
        out += motion(*p) + frames()
    return out + mouse(button, False)


def flood(points, radius_doublings=6):
    """The pen at its largest radius dragged through many points, every motion
    in one frame: the input that once stalled a frame for seconds."""
    # the radius keys push button events, handled after the rest of their
    # frame's events: a frame of their own puts the radius up first
    out = tap(KEY_E) * radius_doublings + frames() + motion(*points[0]) + mouse(1, True)
    for p in points[1:]:
        out += motion(*p)
    return out + mouse(1, False) + frames()


ZIGZAG = [((37 * i) % 320, (53 * i) % 240) for i in range(47)]

SEEDS = {
    "mouse_paint": stroke([(100, 100), (150, 120), (200, 60)]) + frames(8),
    "every_key": b"".join(tap(i) + (frames() if i % 3 == 2 else b"") for i in range(19))
    + frames(2),
    "stick_draw": joy(13, True) + joy(STICK["right"], True) + frames(8)
    + joy(STICK["right"], False) + joy(STICK["down_left"], True) + frames(8)
    + joy(STICK["down_left"], False) + joy(13, False) + frames(),
    "keypad_stick": bound(KEY_D, True) + bound(STICK["up"], True) + bound(STICK["left"], True)
    + frames(6) + bound(STICK["up"], False) + frames(4) + bound(STICK["left"], False)
    + bound(KEY_D, False) + frames(),
    "emitters_full": tap(KEY_W) + tap(KP_PLUS) * 14 + frames() + tap(KEY_S) + frames(2)
    + tap(KEY_S) + tap(KP_MINUS) * 3 + frames(8),
    "big_radius_far": tap(KEY_E) * 6 + motion(300, 10) + bound(KEY_D, True)
    + motion(65535, 0) + frames() + motion(0, 65535) + frames() + bound(KEY_D, False)
    + tap(KEY_Q) * 7 + frames(),
    "fire_on_plants": tap(KEY_W) * 7 + frames() + stroke([(40, 200), (120, 200), (200, 190)])
    + tap(KEY_W) + frames() + stroke([(60, 199), (180, 195)]) + frames(8),
    "water_salt_steam": tap(KEY_W) * 2 + stroke([(80, 150), (90, 160)]) + tap(KEY_W) * 2
    + stroke([(85, 140), (95, 150)]) + tap(KEY_W) * 2 + stroke([(150, 100), (160, 110)])
    + frames(8),
    "quit_clear_and_noise": quit_request() + frames() + tap(RETURN) + tap(SPACE) + frames()
    + b"".join(event(t) for t in range(32)) + axis(0, 1, -32768) + hat(0, 0, 9)
    + ball(1, 0, 300, -300) + joy(200, True, 3) + joy(200, False, 3)
    + key(600 % 323, True) + key(600 % 323, False) + mouse(255, True) + mouse(0, False)
    + tap(KP5) + joy(18, True) + joy(18, False) + frames(2),
    # 256 bytes: 47 motions at radius 120 in one frame
    "big_pen_flood": flood(ZIGZAG)[:256],
    # 256 bytes: every kind of command in turn, with frames between
    "long_session": (tap(KEY_W) + stroke([(20, 30), (300, 30), (300, 200)]) + tap(KEY_E) * 3
                     + joy(13, True) + joy(STICK["down_right"], True) + frames(4)
                     + joy(STICK["down_right"], False) + joy(13, False) + tap(KEY_W) * 6
                     + stroke([(150, 150), (170, 170), (190, 150)]) + tap(KEY_A) * 2
                     + bound(KEY_D, True) + bound(STICK["left"], True) + frames(3)
                     + bound(STICK["left"], False) + bound(KEY_D, False) + tap(SPACE)
                     + axis(0, 0, 1000) + hat(0, 0, 1) + quit_request() + frames()
                     + tap(KEY_W) * 3 + tap(KP_PLUS) * 5 + tap(KEY_S) + frames(2) + tap(KEY_S)
                     + tap(KEY_Q) * 2 + stroke([(5, 5), (315, 235)]) + frames(8)
                     + flood(ZIGZAG[:12], 2))[:256],
    # pause, a painted stroke while paused, steps, the arrows and the laptop's + and -
    "pause_step_arrows": (tap(KEY_P) + frames() + tap(KEY_W) + stroke([(60, 60), (120, 80)])
                          + tap(KEY_N) + frames() + tap(KEY_N) + frames(3)
                          + bound(ARROW_UP, True) + bound(ARROW_LEFT, True) + frames(3)
                          + bound(ARROW_UP, False) + frames(2) + bound(ARROW_LEFT, False)
                          + tap(EQUALS) * 3 + tap(MINUS) + tap(KEY_P) + frames(4) + tap(F11)
                          + frames()),
}

# SDL 1.2 key values of the keys the game binds, for the raw key command.
BOUND_KEYS = {"kp8": 264, "kp7": 263, "kp4": 260, "kp1": 257, "kp2": 258, "kp3": 259,
              "kp6": 262, "kp9": 265, "return": 13, "space": 32, "e": 101, "q": 113, "a": 97,
              "d": 100, "w": 119, "s": 115, "kp_plus": 270, "kp_minus": 269, "kp5": 261,
              "minus": 45, "equals": 61, "plus": 43, "n": 110, "p": 112, "up": 273,
              "down": 274, "right": 275, "left": 276, "f11": 292}


def dictionary():
    """The dictionary's entries: a name and the bytes of one command."""
    words = []
    for name, sym in BOUND_KEYS.items():
        words.append(("key_down_" + name, key(sym, True)))
        words.append(("key_up_" + name, key(sym, False)))
    for index in range(F11 + 1):
        words.append(("bound_tap_%d" % index, tap(index)))
    for button in range(19):
        words.append(("joy_down_%d" % button, joy(button, True)))
        words.append(("joy_up_%d" % button, joy(button, False)))
    words += [("mouse_down", mouse(1, True)), ("mouse_up", mouse(1, False)),
              ("motion_far", motion(65535, 65535)), ("motion_origin", motion(0, 0)),
              ("motion_middle", motion(160, 120)), ("quit", quit_request()),
              ("frame", frames()), ("frames_8", frames(8)),
              ("radius_max", tap(KEY_E) * 6)]
    return words


def escape(data):
    return "".join("\\x%02x" % b for b in data)


def main():
    corpus = os.path.join(HERE, "corpus")
    os.makedirs(corpus, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
    with open(os.path.join(HERE, "tumblegrit.dict"), "w") as f:
        f.write("# Written by make_seeds.py: commands of the fuzz target's input language\n")
        for name, data in dictionary():
            f.write('%s="%s"\n' % (name, escape(data)))


if __name__ == "__main__":
    main()
