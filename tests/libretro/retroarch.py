#!/usr/bin/env python3
"""The libretro core in Debian's RetroArch, as a player starts it: the core and
its .info in RetroArch's folders, RetroArch on a bare X server (Xvfb), its
default keyboard-to-RetroPad map, its screenshots, states and network
commands. What the screenshots show is compared with the game's own frames
(tumblegrit_retro_reference, which plays the same game headless with the
core's words and reads the screenshots with libpng).

  retroarch.py --core CORE.so --info CORE.info --reference TOOL --boxes DIR
               --replay FILE.tgr --artifacts DIR

Cases:
  frame   no content, seed 11: the screenshot at --max-frames 400 is the
          game's frame 400, every pixel
  box     a box picture as content: the first frame shows that box (the
          game's frame 1 of that box, every pixel)
  keys    keys sent to RetroArch's window (Down, then z, RetroPad B, held
          with Right) paint a line of wall where the pen moved
  states  a state saved by the network command SAVE_STATE and loaded by
          LOAD_STATE seconds later: the game goes on from it as it went on
          from the save (the screenshot after the load is one of the game's
          own frames just after the saved one)
  rewind  rewind and run-ahead (1 frame) on, the help opened to its first and
          second page (R3, the c key here: the desktop's F1), then r held
          (RetroArch's rewind) until the game is back before the help was
          opened, and played on with the help's pages again: no state is
          refused (the core's line, RetroArch's "Failed to load state", "Run-
          Ahead has been disabled"); the states saved by F2 show the help's
          second page and then the rewound frame, earlier than the first
          press; the last screenshot is one of the game's own frames
  replay  a corpus replay as content, fast-forwarded: the core says it ended
          on its recorded hash
  content a replay at a pace of 0 frames a second as content: RetroArch is
          refused it with the core's line and ends; a box as content deleted
          while it plays, then the game restarted (RESET): the core says so
          in the log and shows the empty box

Exits 0 when every case passes; screenshots and logs of failed cases stay in
the artifacts folder.
"""
import argparse
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zlib

DISPLAY = ":93"
PORT = 55393


class Failed(Exception):
    pass


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    raise Failed("waited %g s for %s" % (seconds, what))


class Keys:
    """Keys typed into RetroArch's window, which it focuses. A press is held
    for a few frames: RetroArch reads the keys once a frame."""

    def __init__(self):
        self.env = dict(os.environ, DISPLAY=DISPLAY)
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "RetroArch"],
                                env=self.env, capture_output=True, text=True).stdout.split()
        if not window:
            raise Failed("no RetroArch window")
        self.xdotool("windowfocus", "--sync", window[0])

    def xdotool(self, *words):
        subprocess.run(["xdotool"] + list(words), env=self.env, check=True)

    def down(self, key):
        self.xdotool("keydown", key)

    def up(self, key):
        self.xdotool("keyup", key)

    def press(self, key):
        self.down(key)
        time.sleep(0.15)
        self.up(key)


class RetroArch:
    """One run of RetroArch with a private configuration in a folder of its
    own: the core in its cores folder, the .info in its info folder."""

    def __init__(self, args, name, options, settings_more=None):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="retroarch-%s-" % name)
        for sub in ("cores", "info", "saves", "states", "shots", "system"):
            os.makedirs(os.path.join(self.dir, sub))
        shutil.copy(args.core, os.path.join(self.dir, "cores"))
        shutil.copy(args.info, os.path.join(self.dir, "info"))
        self.core = os.path.join(self.dir, "cores", os.path.basename(args.core))
        with open(os.path.join(self.dir, "options.cfg"), "w") as f:
            for key, value in options.items():
                f.write('%s = "%s"\n' % (key, value))
        settings = {
            "video_driver": "gl",
            "video_vsync": "false",
            # the core's 60 frames a second without a display's vsync
            "vrr_runloop_enable": "true",
            "video_fullscreen": "false",
            "video_gpu_screenshot": "false",  # the core's own 320x240 frame
            "audio_driver": "null",
            "audio_enable": "false",
            "input_driver": "x",
            "input_autodetect_enable": "false",
            "menu_driver": "rgui",
            "pause_nonactive": "false",
            "config_save_on_exit": "false",
            "quit_press_twice": "false",
            "builtin_imageviewer_enable": "false",
            "builtin_mediaplayer_enable": "false",
            "libretro_directory": os.path.join(self.dir, "cores"),
            "libretro_info_path": os.path.join(self.dir, "info"),
            "savefile_directory": os.path.join(self.dir, "saves"),
            "savestate_directory": os.path.join(self.dir, "states"),
            "savestate_file_compression": "false",
            "screenshot_directory": os.path.join(self.dir, "shots"),
            "system_directory": os.path.join(self.dir, "system"),
            "core_options_path": os.path.join(self.dir, "options.cfg"),
            "global_core_options": "true",
            "network_cmd_enable": "true",
            "network_cmd_port": str(PORT),
            "fastforward_ratio": "0.000000",
            "libretro_log_level": "1",
            "log_verbosity": "true",
        }
        settings.update(settings_more or {})
        self.config = os.path.join(self.dir, "retroarch.cfg")
        with open(self.config, "w") as f:
            for key, value in settings.items():
                f.write('%s = "%s"\n' % (key, value))
        self.log = os.path.join(self.dir, "retroarch.log")
        self.process = None

    def start(self, content=None, max_frames=None, screenshot=None):
        command = ["retroarch", "-c", self.config, "-v", "-L", self.core]
        if max_frames:
            command.append("--max-frames=%d" % max_frames)
        if screenshot:
            command += ["--max-frames-ss", "--max-frames-ss-path=" + screenshot]
        if content:
            command.append(content)
        env = dict(os.environ, DISPLAY=DISPLAY, HOME=self.dir, XDG_CONFIG_HOME=self.dir)
        env.pop("XDG_RUNTIME_DIR", None)
        # the X pointer far from the window: the core reads it as the mouse
        subprocess.run(["xdotool", "mousemove", "4000", "3000"], env=env, check=True)
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, env=env)
        return self

    def wait(self, seconds):
        try:
            self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failed("RetroArch still runs after %g s" % seconds)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def log_text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def running(self):
        return "Content ran" not in self.log_text() and self.process.poll() is None

    def started(self):
        wait_for(lambda: "bringing_up_command_interface" in self.log_text() or
                 self.process.poll() is not None, 30, "RetroArch to start")
        if self.process.poll() is not None:
            raise Failed("RetroArch ended at the start")
        time.sleep(0.5)

    def send(self, *commands):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            for command in commands:
                s.sendto(command.encode(), ("127.0.0.1", PORT))
                time.sleep(0.05)

    def shots(self):
        return sorted(glob.glob(os.path.join(self.dir, "shots", "*.png")), key=os.path.getmtime)

    def screenshot_by_key(self, keys):
        """A screenshot by RetroArch's key (F8)."""
        before = len(self.shots())
        keys.press("F8")
        wait_for(lambda: len(self.shots()) > before, 10, "a screenshot")
        time.sleep(0.2)  # written whole
        return self.shots()[-1]

    def screenshot(self):
        before = len(self.shots())
        self.send("SCREENSHOT")
        wait_for(lambda: len(self.shots()) > before, 10, "a screenshot")
        time.sleep(0.2)  # written whole
        return self.shots()[-1]

    def keyboard(self):
        """The window focused, and its keys to press or hold."""
        return Keys()

    def save_state(self, keys, name):
        """A state saved by RetroArch's key (F2), kept as `name`: network
        commands are not read while run-ahead runs."""
        before = self.log_text().count("Saving state")
        keys.press("F2")
        wait_for(lambda: self.log_text().count("Saving state") > before, 20,
                 "the state to be saved")
        time.sleep(0.3)  # written whole
        state = glob.glob(os.path.join(self.dir, "states", "*.state"))
        if len(state) != 1:
            raise Failed("the states folder holds %s" % state)
        kept = os.path.join(self.dir, name)
        shutil.copy(state[0], kept)
        return kept

    def keep(self, artifacts, case):
        """What a failed case leaves behind for whoever looks into it."""
        target = os.path.join(artifacts, case)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(self.dir, target, ignore=shutil.ignore_patterns("cores"))


def reference(args, *words):
    result = subprocess.run([args.reference] + [str(w) for w in words], capture_output=True,
                            text=True)
    if result.returncode != 0:
        raise Failed(result.stderr.strip() or result.stdout.strip())
    return result.stdout.strip()


def scene(args, name):
    with open(os.path.join(args.boxes, name + ".run")) as f:
        seed, emitters, frames, _ = f.read().split()
    return seed, emitters, int(frames), os.path.join(args.boxes, name + ".png")


def case_frame(args, launch):
    run = launch("frame", {"tumblegrit_seed": "11", "tumblegrit_emitters": "on"})
    shot = os.path.join(run.dir, "shots", "frame400.png")
    run.start(max_frames=400, screenshot=shot).wait(60)
    return reference(args, "compare", 11, "on", 400, shot)


def case_box(args, launch):
    seed, emitters, _, box = scene(args, "walls")
    run = launch("box", {"tumblegrit_seed": seed, "tumblegrit_emitters": emitters})
    shot = os.path.join(run.dir, "shots", "first.png")
    run.start(content=box, max_frames=1, screenshot=shot).wait(60)
    return reference(args, "compare", seed, emitters, 1, shot, box)


def case_keys(args, launch):
    run = launch("keys", {"tumblegrit_seed": "11", "tumblegrit_emitters": "off"})
    run.start().started()
    time.sleep(5.5)  # the start's hint (five seconds) has gone from the bottom
    env = dict(os.environ, DISPLAY=DISPLAY)
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "RetroArch"],
                            env=env, capture_output=True, text=True).stdout.split()
    if not window:
        raise Failed("no RetroArch window")
    xdotool = lambda *a: subprocess.run(["xdotool"] + list(a), env=env, check=True)
    xdotool("windowfocus", "--sync", window[0])
    # RetroArch's keys for the RetroPad: the arrows its D-pad, z its B
    xdotool("keydown", "Down")
    time.sleep(0.3)
    xdotool("keyup", "Down")
    xdotool("keydown", "z")
    time.sleep(0.1)
    xdotool("keydown", "Right")
    time.sleep(0.8)
    xdotool("keyup", "Right")
    xdotool("keyup", "z")
    time.sleep(0.3)
    shot = run.screenshot()
    run.send("QUIT")
    words = reference(args, "stroke", shot).split()  # row Y x A..B
    row = int(words[1])
    first, last = (int(v) for v in words[3].split(".."))
    if not (10 <= row <= 200 and last - first + 1 >= 60):
        raise Failed("the keys painted no line where the pen went: %s" % " ".join(words))
    return "a line of wall on row %d from x %d to %d" % (row, first, last)


def case_states(args, launch):
    seed, emitters, _, box = scene(args, "walls")
    run = launch("states", {"tumblegrit_seed": seed, "tumblegrit_emitters": emitters})
    run.start(content=box).started()
    time.sleep(1.0)
    state = os.path.join(run.dir, "states", "walls.state")
    run.send("SAVE_STATE")
    wait_for(lambda: os.path.exists(state) and "Saving state" in run.log_text(), 20,
             "the state to be saved")
    time.sleep(0.5)
    saved = int(reference(args, "state-frame", seed, emitters, state, box))
    # long enough that a game that was not put back would be far past it,
    # even on a busy machine
    time.sleep(5.0)
    run.send("LOAD_STATE")
    wait_for(lambda: "Loading state" in run.log_text(), 20, "the state to be loaded")
    time.sleep(0.2)
    run.send("PAUSE_TOGGLE")
    time.sleep(0.5)
    shot = run.screenshot()
    run.send("QUIT")
    frame = int(reference(args, "find", seed, emitters, saved, saved + 1200, shot, box))
    if frame - saved >= 60:
        raise Failed("after the load the box showed frame %d, %d after the saved frame %d: "
                     "the state was not put back" % (frame, frame - saved, saved))
    return "saved at frame %d, loaded and paused at frame %d: the game's own" % (saved, frame)


def state_section(path, tag):
    """The fields of a saved state's section `tag`: past RetroArch's wrapping,
    the game's header (its magic, the version and three naught bytes, the
    payload's size and checksum), then each section's four letters and
    size."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"TGRITST\x1a")
    if at < 0:
        raise Failed("%s holds no state of the game" % path)
    end = at + 20 + int.from_bytes(data[at + 12:at + 16], "little")
    at += 20
    while at + 8 <= end:
        size = int.from_bytes(data[at + 4:at + 8], "little")
        if data[at:at + 4] == tag:
            return data[at + 8:at + 8 + size]
        at += 8 + size
    raise Failed("%s holds no %s section" % (path, tag.decode()))


def state_help_page(path):
    """The help's page a saved state holds: in its switches, before the
    hint's frames (32 bits) that end them."""
    return state_section(path, b"SWCH")[-5]


def case_rewind(args, launch):
    seed, emitters, _, box = scene(args, "walls")
    run = launch("rewind", {"tumblegrit_seed": seed, "tumblegrit_emitters": emitters},
                 {"rewind_enable": "true", "rewind_granularity": "1", "rewind_buffer_size": "200",
                  "run_ahead_enabled": "true", "run_ahead_frames": "1",
                  "run_ahead_secondary_instance": "false", "run_ahead_hide_warnings": "false",
                  # the RetroPad's R3, which RetroArch's map leaves unbound
                  "input_player1_r3": "c"})
    run.start(content=box).started()
    keys = run.keyboard()
    frame = lambda path: int(reference(args, "state-frame", seed, emitters, path, box))
    time.sleep(1.0)
    opened = frame(run.save_state(keys, "before-help.state"))
    keys.press("c")  # the help's first page
    time.sleep(0.7)
    keys.press("c")  # its second
    time.sleep(1.0)  # each frame saved and loaded again by run-ahead and rewind
    second = run.save_state(keys, "second-page.state")
    if state_help_page(second) != 2:
        raise Failed("the help showed page %d, not its second, when saved"
                     % state_help_page(second))
    saved = frame(second)
    # held until the game is back before the help was opened (or long
    # after rewinding one frame a frame would have got there)
    keys.down("r")
    try:
        end = time.monotonic() + 30
        rewound = saved
        while rewound >= opened and time.monotonic() < end:
            time.sleep(0.5)
            rewound = frame(run.save_state(keys, "rewound.state"))
    finally:
        keys.up("r")
    if rewound >= opened:
        raise Failed("r held 30 s went back from frame %d to %d, not before the help was opened "
                     "at frame %d" % (saved, rewound, opened))
    # on with run-ahead: the help's pages again, closed, and past the start's
    # hint (which the reference's game shows for five seconds)
    for _ in range(3):
        keys.press("c")
        time.sleep(0.7)
    time.sleep(6.0)
    shot = run.screenshot_by_key(keys)
    keys.press("Escape")
    on = int(reference(args, "find", seed, emitters, rewound, rewound + 3000, shot, box))
    refused = [line for line in run.log_text().splitlines() if any(
        said in line for said in ("the state was not loaded", "Failed to load state",
                                  "Run-Ahead has been disabled"))]
    if refused:
        raise Failed("%d lines of states refused, the first: %s; the last: %s"
                     % (len(refused), refused[0], refused[-1]))
    return ("the help's second page at frame %d, rewound to frame %d (the help opened at %d), "
            "played on with run-ahead to the game's frame %d" % (saved, rewound, opened, on))


def case_replay(args, launch):
    run = launch("replay", {"tumblegrit_seed": "clock", "tumblegrit_emitters": "on"})
    run.start(content=args.replay).started()
    run.send("FAST_FORWARD")
    wait_for(lambda: "replay: " in run.log_text(), 120, "the replay to end")
    line = [l for l in run.log_text().splitlines() if "replay: " in l][0]
    run.send("QUIT")
    if ": match" not in line:
        raise Failed(line)
    return line.split("replay: ", 1)[1]


def case_content(args, launch):
    run = launch("content", {"tumblegrit_seed": "11", "tumblegrit_emitters": "off"})
    # the corpus replay at a pace of 0 frames a second, sealed again: past the
    # version's text (its length in byte 9) and the seed's four bytes
    with open(args.replay, "rb") as f:
        replay = bytearray(f.read())
    at = 10 + replay[9] + 4
    replay[at:at + 2] = bytes(2)
    replay[-4:] = zlib.crc32(bytes(replay[:-4])).to_bytes(4, "little")
    paceless = os.path.join(run.dir, "paceless.tgr")
    with open(paceless, "wb") as f:
        f.write(replay)
    run.start(content=paceless).wait(30)
    if run.process.returncode < 0:
        raise Failed("RetroArch died of signal %d with a replay at 0 frames a second"
                     % -run.process.returncode)
    if "a pace of 0 frames a second" not in run.log_text():
        raise Failed("a replay at 0 frames a second was not refused with the core's line")
    # a box that has gone when the game restarts
    _, _, _, box = scene(args, "walls")
    run = launch("content-box", {"tumblegrit_seed": "11", "tumblegrit_emitters": "off"})
    gone = os.path.join(run.dir, "gone.png")
    shutil.copy(box, gone)
    run.start(content=gone).started()
    os.remove(gone)
    run.send("RESET")
    wait_for(lambda: "starting with an empty box" in run.log_text(), 20,
             "the core to say the box has gone")
    time.sleep(0.5)
    shot = run.screenshot()
    run.send("QUIT")
    frame = int(reference(args, "find", 11, "off", 1, 1200, shot))
    return ("a replay at 0 frames a second refused; the restart without its box said so and "
            "showed the empty box's frame %d" % frame)


def pictures(args, launch):
    """The README's pictures of the core in RetroArch, as its window shows
    them: playing (the walls scene pouring) and paused (Start: the toolbar
    over the box)."""
    seed, emitters, _, box = scene(args, "walls")
    run = launch("pictures", {"tumblegrit_seed": seed, "tumblegrit_emitters": emitters},
                 {"video_gpu_screenshot": "true", "notification_show_screenshot": "false",
                  "notification_show_screenshot_flash": "0"})
    run.start(content=box).started()
    time.sleep(8.0)
    shutil.copy(run.screenshot(), os.path.join(args.pictures, "retroarch-playing.png"))
    env = dict(os.environ, DISPLAY=DISPLAY)
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "RetroArch"],
                            env=env, capture_output=True, text=True).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=env, check=True)
    subprocess.run(["xdotool", "key", "--delay", "200", "Return"], env=env, check=True)
    time.sleep(1.0)
    shutil.copy(run.screenshot(), os.path.join(args.pictures, "retroarch-paused.png"))
    run.send("QUIT")
    return "retroarch-playing.png and retroarch-paused.png in " + args.pictures


CASES = [("frame", case_frame), ("box", case_box), ("keys", case_keys),
         ("states", case_states), ("rewind", case_rewind), ("replay", case_replay),
         ("content", case_content)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("core", "info", "reference", "boxes", "replay", "artifacts"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--pictures", help="write the README's pictures into this folder instead")
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "4096x3072x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = 0
    try:
        time.sleep(1.0)
        cases = [("pictures", pictures)] if args.pictures else CASES
        for name, case in cases:
            if args.only and name not in args.only:
                continue
            runs = []

            def launch(label, options, settings_more=None):
                runs.append(RetroArch(args, label, options, settings_more))
                return runs[-1]

            try:
                said = case(args, launch)
                for run in runs:
                    run.wait(30)
                print("retroarch: %s: ok: %s" % (name, said), flush=True)
                for run in runs:
                    shutil.rmtree(run.dir, ignore_errors=True)
            except Failed as failure:
                failures += 1
                print("retroarch: %s: FAILED: %s" % (name, failure), flush=True)
                for run in runs:
                    run.stop()
                    run.keep(args.artifacts, name)
            finally:
                for run in runs:
                    run.stop()
    finally:
        xvfb.kill()
        xvfb.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
