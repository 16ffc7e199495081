/*
** frontend — a small libretro frontend for the tests: loads a core with
** dlopen, as RetroArch does, hands it the environment, input from a script
** and a save folder, and runs its frames. Built for each core's
** architecture (cmake/retro-*.cmake), so the ARM cores run under qemu
** against Debian 11's C library.
**
**   tumblegrit_retro_frontend CORE known SEED EMITTERS FRAMES HASH [BOX.png]
**       a game from SEED (EMITTERS on or off), without content or with a
**       box, run FRAMES frames with no input: its grid hash, read from a
**       saved state, must be HASH (a known answer of the scenes)
**   tumblegrit_retro_frontend CORE frames SEED EMITTERS FRAMES [BOX.png]
**       the same, printing the hash (for counting instructions)
**   tumblegrit_retro_frontend CORE replay FILE.tgr
**       plays the replay: the core must say it ended on its recorded hash
**   tumblegrit_retro_frontend CORE menu
**       what the frontend's menus show: every control's name fits the
**       controls menu, and the options list the same values through the
**       options interface and the first one (variables)
**   tumblegrit_retro_frontend CORE content SAVES BOX.png FILE.tgr
**       content the core must take or refuse: FILE's replay with a pace of
**       0 frames a second is refused and said so, at 7 it plays with a
**       frame's sound for 1/7 s; BOX (copied into SAVES) is played, removed
**       and the game restarted: the core says so and starts an empty box
**   tumblegrit_retro_frontend CORE states SAVES
**       a game played with the RetroPad, the mouse and the pointer (its
**       boxes in SAVES), a line tool's drag held across the save: saved at
**       one frame, played on, loaded and played on again, it shows the
**       same frames; damaged and foreign states are
**       refused and the game goes on as it was; the core's own section holds
**       its input field by field (the frames run, the buttons held, the
**       pointer) and a field out of range is refused with its message; what
**       the pad painted is on the box; the controls are named for the
**       frontend's menu
**   tumblegrit_retro_frontend CORE travel-save SAVES STATE FRAMES
**       the same game saved at the same frame into the file STATE, then
**       played on TRAVEL frames: what each frame showed (its grid hash, its
**       picture, the state saved after it) into the file FRAMES
**   tumblegrit_retro_frontend CORE travel-load SAVES STATE FRAMES
**       another core's STATE loaded into this one and the game played on
**       with the same input: each frame must show what FRAMES says it
**       showed there; the same state with the pen one cell over, loaded
**       alike, must not (the comparison sees a difference)
**
** Exits 0 when all holds, 1 with the reason on standard error otherwise.
** Nothing of the game is linked: the core is read only through libretro.h
** and its saved state's layout (state.h, sandbox.h, gp2xbuttons.h give the
** sizes).
*/
#include <libretro.h>

#include <dlfcn.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gp2xbuttons.h"
#include "sandbox.h"
#include "state.h"
#include "state_grid.h"

/* ---- the core ---- */

static struct {
  void (*init)(void);
  void (*deinit)(void);
  void (*set_environment)(retro_environment_t);
  void (*set_video_refresh)(retro_video_refresh_t);
  void (*set_audio_sample)(retro_audio_sample_t);
  void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
  void (*set_input_poll)(retro_input_poll_t);
  void (*set_input_state)(retro_input_state_t);
  void (*get_system_info)(retro_system_info *);
  void (*get_system_av_info)(retro_system_av_info *);
  bool (*load_game)(const retro_game_info *);
  void (*unload_game)(void);
  void (*run)(void);
  void (*reset)(void);
  size_t (*serialize_size)(void);
  bool (*serialize)(void *, size_t);
  bool (*unserialize)(const void *, size_t);
  unsigned (*api_version)(void);
} core;

static int fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  fprintf(stderr, "frontend: ");
  vfprintf(stderr, format, args);
  fprintf(stderr, "\n");
  va_end(args);
  return 1;
}

static bool core_open(const char *path) {
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fail("%s", dlerror());
    return false;
  }
  struct {
    void **slot;
    const char *name;
  } symbols[] = {
      {(void **)&core.init, "retro_init"},
      {(void **)&core.deinit, "retro_deinit"},
      {(void **)&core.set_environment, "retro_set_environment"},
      {(void **)&core.set_video_refresh, "retro_set_video_refresh"},
      {(void **)&core.set_audio_sample, "retro_set_audio_sample"},
      {(void **)&core.set_audio_sample_batch, "retro_set_audio_sample_batch"},
      {(void **)&core.set_input_poll, "retro_set_input_poll"},
      {(void **)&core.set_input_state, "retro_set_input_state"},
      {(void **)&core.get_system_info, "retro_get_system_info"},
      {(void **)&core.get_system_av_info, "retro_get_system_av_info"},
      {(void **)&core.load_game, "retro_load_game"},
      {(void **)&core.unload_game, "retro_unload_game"},
      {(void **)&core.run, "retro_run"},
      {(void **)&core.reset, "retro_reset"},
      {(void **)&core.serialize_size, "retro_serialize_size"},
      {(void **)&core.serialize, "retro_serialize"},
      {(void **)&core.unserialize, "retro_unserialize"},
      {(void **)&core.api_version, "retro_api_version"},
  };
  for (const auto &s : symbols)
    if (!(*s.slot = dlsym(library, s.name))) {
      fail("%s: no %s", path, s.name);
      return false;
    }
  return true;
}

/* ---- what the frontend gives and keeps ---- */

/* The controls menu shows a name of at most this many characters. */
constexpr size_t MENU_NAME_MAX = 16;

static struct {
  const char *seed;
  const char *emitters;
  const char *saves;
  unsigned options_version; /* the core options interface answered */
  bool rgb565;
  bool options_offered;
  const retro_core_option_definition *options; /* as the core offered them */
  const retro_variable *variables;             /* the same, to a frontend of version 0 */
  bool no_game;
  const retro_input_descriptor *descriptors;
  const void *picture;
  size_t pitch;
  unsigned width, height;
  size_t samples;
  char last_log[512];
  char last_message[512];
} fe;

static void fe_log(enum retro_log_level level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(fe.last_log, sizeof fe.last_log, format, args);
  va_end(args);
  fprintf(stderr, "core [%d]: %s", (int)level, fe.last_log);
}

static bool fe_environment(unsigned command, void *data) {
  switch (command) {
  case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
    fe.rgb565 = *(const retro_pixel_format *)data == RETRO_PIXEL_FORMAT_RGB565;
    return fe.rgb565;
  case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    fe.no_game = *(const bool *)data;
    return true;
  case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
    ((retro_log_callback *)data)->log = fe_log;
    return true;
  case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
    *(unsigned *)data = fe.options_version;
    return true;
  case RETRO_ENVIRONMENT_SET_VARIABLES:
    fe.variables = (const retro_variable *)data;
    return true;
  case RETRO_ENVIRONMENT_SET_CORE_OPTIONS: {
    fe.options = (const retro_core_option_definition *)data;
    const retro_core_option_definition *o = fe.options;
    bool seed = false, emitters = false;
    for (; o->key; o++) {
      seed = seed || !strcmp(o->key, "tumblegrit_seed");
      emitters = emitters || !strcmp(o->key, "tumblegrit_emitters");
    }
    fe.options_offered = seed && emitters;
    return true;
  }
  case RETRO_ENVIRONMENT_GET_VARIABLE: {
    retro_variable *v = (retro_variable *)data;
    v->value = !strcmp(v->key, "tumblegrit_seed")       ? fe.seed
               : !strcmp(v->key, "tumblegrit_emitters") ? fe.emitters
                                                        : nullptr;
    return v->value != nullptr;
  }
  case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
    *(const char **)data = fe.saves;
    return fe.saves != nullptr;
  case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    fe.descriptors = (const retro_input_descriptor *)data;
    return true;
  case RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION:
    *(unsigned *)data = 1;
    return true;
  case RETRO_ENVIRONMENT_SET_MESSAGE_EXT:
    snprintf(fe.last_message, sizeof fe.last_message, "%s", ((const retro_message_ext *)data)->msg);
    return true;
  case RETRO_ENVIRONMENT_SET_MESSAGE:
    snprintf(fe.last_message, sizeof fe.last_message, "%s", ((const retro_message *)data)->msg);
    return true;
  default:
    return false;
  }
}

static void fe_video(const void *data, unsigned width, unsigned height, size_t pitch) {
  if (data)
    fe.picture = data;
  fe.width = width;
  fe.height = height;
  fe.pitch = pitch;
}

static size_t fe_audio_batch(const int16_t *, size_t frames) {
  fe.samples += frames;
  return frames;
}
static void fe_audio(int16_t, int16_t) {}
static void fe_poll(void) {}

/* ---- input: a script of what is held from one frame to another ---- */

struct held_t {
  int from, to; /* frames, inclusive */
  unsigned device, id;
  int16_t value;
};

static const held_t *script = nullptr;
static int script_count = 0;
static int frame_now = 0;

static int16_t fe_input(unsigned port, unsigned device, unsigned index, unsigned id) {
  if (port != 0)
    return 0;
  int16_t value = 0;
  for (int i = 0; i < script_count; i++) {
    const held_t &h = script[i];
    const unsigned d = h.device == RETRO_DEVICE_ANALOG ? RETRO_DEVICE_ANALOG : h.device;
    if (frame_now >= h.from && frame_now <= h.to && d == device && h.id == id &&
        (device != RETRO_DEVICE_ANALOG || index == RETRO_DEVICE_INDEX_ANALOG_LEFT))
      value = h.value;
  }
  return value;
}

/* ---- the core's state as bytes ---- */

static uint32_t crc32_of(const uint8_t *bytes, size_t size);

static uint8_t *state = nullptr;
static size_t state_size = 0;

static bool save(uint8_t *to) {
  return core.serialize(to, state_size);
}

static bool grid_hash_now(uint64_t *hash) {
  const uint8_t *cells = save(state) ? state_grid_cells(state, state_size) : nullptr;
  if (cells)
    *hash = state_grid_hash(cells);
  return cells != nullptr;
}

/* The element index of cell (x, y) of a saved state's grid. */
static int grid_cell(const uint8_t *bytes, int x, int y) {
  const uint8_t *cells = state_grid_cells(bytes, state_size);
  return cells ? cells[sandbox_index(x, y)] & 0x0f : -1;
}

static uint64_t picture_hash(void) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned y = 0; fe.picture && y < fe.height; y++) {
    const uint8_t *row = (const uint8_t *)fe.picture + y * fe.pitch;
    for (unsigned i = 0; i < fe.width * 2; i++) {
      h ^= row[i];
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

/* ---- starting ---- */

static const char *core_path = nullptr;
static bool core_ready = false;

/* The core opened and set up as RetroArch does, once a process. */
static bool core_setup(void) {
  if (core_ready)
    return true;
  if (!core_open(core_path))
    return false;
  if (core.api_version() != RETRO_API_VERSION) {
    fail("the core speaks libretro %u", core.api_version());
    return false;
  }
  core.set_environment(fe_environment);
  core.set_video_refresh(fe_video);
  core.set_audio_sample(fe_audio);
  core.set_audio_sample_batch(fe_audio_batch);
  core.set_input_poll(fe_poll);
  core.set_input_state(fe_input);
  core.init();
  retro_system_info info;
  core.get_system_info(&info);
  if (!info.need_fullpath || !strstr(info.valid_extensions, "png") ||
      !strstr(info.valid_extensions, "tgr")) {
    fail("the core's info: need_fullpath %d, extensions %s", info.need_fullpath,
         info.valid_extensions);
    return false;
  }
  core_ready = true;
  return true;
}

/* The core set up and `content` (null: none) loaded, as it must be. */
static bool start(const char *content) {
  if (!core_setup())
    return false;
  retro_game_info game = {content, nullptr, 0, nullptr};
  if (!core.load_game(content ? &game : nullptr)) {
    fail("the core did not load %s", content ? content : "without content");
    return false;
  }
  if (!fe.rgb565 || !fe.no_game || !fe.options_offered) {
    fail("the core's set-up: RGB565 %d, no game %d, options %d", fe.rgb565, fe.no_game,
         fe.options_offered);
    return false;
  }
  retro_system_av_info av;
  core.get_system_av_info(&av);
  if (av.geometry.base_width != 320 || av.geometry.base_height != 240 || av.timing.fps <= 0) {
    fail("the core's picture is %ux%u at %g a second", av.geometry.base_width,
         av.geometry.base_height, av.timing.fps);
    return false;
  }
  state_size = core.serialize_size();
  free(state);
  state = (uint8_t *)malloc(state_size);
  return state != nullptr;
}

static void run(int frames) {
  for (int i = 0; i < frames; i++) {
    frame_now++;
    core.run();
  }
}

/* ---- the commands ---- */

static int command_known(char **argv, int argc, bool check) {
  fe.seed = argv[0];
  fe.emitters = argv[1];
  const int frames = atoi(argv[2]);
  const char *box = argc > (check ? 4 : 3) ? argv[check ? 4 : 3] : nullptr;
  if (!start(box))
    return 1;
  run(frames);
  uint64_t hash = 0;
  if (!grid_hash_now(&hash))
    return fail("no grid in the core's state");
  printf("%016" PRIx64 " after %d frames\n", hash, frames);
  if (check && hash != strtoull(argv[3], nullptr, 16))
    return fail("the grid after %d frames is %016" PRIx64 ", not %s", frames, hash, argv[3]);
  return 0;
}

static int command_replay(const char *path) {
  fe.seed = "clock";
  fe.emitters = "on";
  if (!start(path))
    return 1;
  /* the core says how it ended, in the log and on screen, once */
  for (int i = 0; i < 1000000 && !strstr(fe.last_log, "replay:"); i++)
    run(1);
  if (!strstr(fe.last_log, ": match"))
    return fail("the replay did not end on its hash: %s", fe.last_log);
  if (!strstr(fe.last_message, ": match"))
    return fail("the player was not told: %s", fe.last_message);
  printf("%s", fe.last_log);
  return 0;
}

/* An option's values as a frontend of the first interface shows them
   ("Name; default|value|..."): its default first, then the others. */
static int option_values_legacy(const retro_variable *v, const char **values, int max) {
  static char text[4096];
  const char *list = strstr(v->value, "; ");
  if (!list || snprintf(text, sizeof text, "%s", list + 2) >= (int)sizeof text)
    return -1;
  int n = 0;
  for (char *word = strtok(text, "|"); word && n < max; word = strtok(nullptr, "|"))
    values[n++] = word;
  return n;
}

/* The same order from an option's definition. */
static int option_values(const retro_core_option_definition *o, const char **values, int max) {
  int n = 0;
  values[n++] = o->default_value;
  for (const retro_core_option_value *v = o->values; v->value && n < max; v++)
    if (strcmp(v->value, o->default_value) != 0)
      values[n++] = v->value;
  return n;
}

static int command_menu(void) {
  /* RetroArch asks the core's options at more than one call: the core offers
     them to a frontend of the first interface as variables */
  if (!core_open(core_path))
    return 1;
  fe.options_version = 0;
  core.set_environment(fe_environment);
  const retro_variable *variables = fe.variables;
  fe.options_version = 1;
  fe.seed = "clock";
  fe.emitters = "on";
  if (!start(nullptr))
    return 1;
  if (!variables || !fe.options)
    return fail("the core offered its options as variables %d, as definitions %d",
                variables != nullptr, fe.options != nullptr);
  int options = 0;
  for (const retro_core_option_definition *o = fe.options; o->key; o++, options++) {
    const retro_variable *v = variables;
    while (v->key && strcmp(v->key, o->key) != 0)
      v++;
    if (!v->key)
      return fail("the option %s is no variable", o->key);
    static const char *want[RETRO_NUM_CORE_OPTION_VALUES_MAX + 1], *got[4096];
    const int n = option_values(o, want, RETRO_NUM_CORE_OPTION_VALUES_MAX + 1);
    const int m = option_values_legacy(v, got, 4096);
    if (m != n)
      return fail("the option %s has %d values, as a variable %d: %s", o->key, n, m, v->value);
    for (int i = 0; i < n; i++)
      if (strcmp(want[i], got[i]) != 0)
        return fail("the option %s's value %d is %s, as a variable %s", o->key, i, want[i], got[i]);
  }
  int variables_count = 0;
  while (variables[variables_count].key)
    variables_count++;
  if (variables_count != options)
    return fail("%d options, %d variables", options, variables_count);

  /* the controls menu: every name whole */
  int names = 0;
  for (const retro_input_descriptor *d = fe.descriptors; d && d->description; d++, names++)
    if (!*d->description || strlen(d->description) > MENU_NAME_MAX)
      return fail("the control \"%s\" has %zu characters, the menu shows %zu", d->description,
                  strlen(d->description), MENU_NAME_MAX);
  printf("the menu: %d controls named, %d options alike in both interfaces\n", names, options);
  return 0;
}

/* zlib's CRC-32, which a replay file ends with. */
static uint32_t crc32_of(const uint8_t *bytes, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; i++) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; b++)
      crc = crc >> 1 ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

/* `replay` with its header's pace set to `fps`, sealed again, written to
   `path`: the header's version text is counted in its byte 9, the seed's
   four bytes follow it, then the pace in two. */
static bool replay_at_pace(const char *replay, int fps, const char *path) {
  static uint8_t bytes[1 << 20];
  FILE *in = fopen(replay, "rb");
  const size_t size = in ? fread(bytes, 1, sizeof bytes, in) : 0;
  if (in)
    fclose(in);
  if (size < 40 || size == sizeof bytes)
    return false;
  const size_t at = 10u + bytes[9] + 4;
  bytes[at] = (uint8_t)fps;
  bytes[at + 1] = (uint8_t)(fps >> 8);
  const uint32_t crc = crc32_of(bytes, size - 4);
  for (int i = 0; i < 4; i++)
    bytes[size - 4 + i] = (uint8_t)(crc >> (8 * i));
  FILE *out = fopen(path, "wb");
  const bool written = out && fwrite(bytes, 1, size, out) == size;
  return (!out || fclose(out) == 0) && written;
}

static bool copy_file(const char *from, const char *to) {
  static uint8_t bytes[1 << 20];
  FILE *in = fopen(from, "rb");
  const size_t size = in ? fread(bytes, 1, sizeof bytes, in) : 0;
  if (in)
    fclose(in);
  FILE *out = fopen(to, "wb");
  const bool written = size && out && fwrite(bytes, 1, size, out) == size;
  return (!out || fclose(out) == 0) && written;
}

/* The cells of the grid that are not nothing, from a state saved now. */
static int grid_filled(void) {
  if (!save(state))
    return -1;
  int filled = 0;
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      filled += grid_cell(state, x, y) != 0;
  return filled;
}

static int command_content(const char *saves, const char *box, const char *replay) {
  fe.seed = "5";
  fe.emitters = "off";
  fe.saves = saves;
  char path[4096];

  /* a replay at a pace of 0 frames a second: refused, and said so */
  snprintf(path, sizeof path, "%s/pace-0.tgr", saves);
  if (!replay_at_pace(replay, 0, path))
    return fail("%s: not written", path);
  if (!core_setup())
    return 1;
  fe.last_log[0] = fe.last_message[0] = '\0';
  retro_game_info game = {path, nullptr, 0, nullptr};
  if (core.load_game(&game))
    return fail("a replay at 0 frames a second was loaded");
  if (!strstr(fe.last_log, "a pace of 0 frames a second") ||
      !strstr(fe.last_message, "a pace of 0 frames a second"))
    return fail("a replay at 0 frames a second was refused without a word: log \"%s\", "
                "message \"%s\"",
                fe.last_log, fe.last_message);

  /* at 7 frames a second: a frame's sound is a seventh of a second's */
  snprintf(path, sizeof path, "%s/pace-7.tgr", saves);
  if (!replay_at_pace(replay, 7, path))
    return fail("%s: not written", path);
  if (!start(path))
    return 1;
  retro_system_av_info av;
  core.get_system_av_info(&av);
  const size_t slot = (size_t)(av.timing.sample_rate / 7);
  if (av.timing.fps != 7)
    return fail("a replay at 7 frames a second runs at %g", av.timing.fps);
  for (int f = 0; f < 3; f++) {
    const size_t before = fe.samples;
    run(1);
    if (fe.samples - before != slot)
      return fail("a frame at 7 a second has %zu samples of sound, not %zu", fe.samples - before,
                  slot);
  }
  core.unload_game();

  /* a box played, then gone: the restart says so and starts an empty box */
  snprintf(path, sizeof path, "%s/gone.png", saves);
  if (!copy_file(box, path))
    return fail("%s: not copied to %s", box, path);
  if (!start(path))
    return 1;
  run(2);
  const int boxed = grid_filled();
  if (boxed <= 0)
    return fail("the box %s shows no cells", box);
  remove(path);
  fe.last_log[0] = fe.last_message[0] = '\0';
  core.reset();
  run(1);
  if (!strstr(fe.last_log, "starting with an empty box") || !strstr(fe.last_log, path))
    return fail("the restart without the box logged \"%s\"", fe.last_log);
  if (!strstr(fe.last_message, "starting with an empty box") || !strstr(fe.last_message, path))
    return fail("the restart without the box showed \"%s\"", fe.last_message);
  const int empty = grid_filled();
  if (empty != 0)
    return fail("the restart without the box left %d cells, not an empty box", empty);
  /* back again, the box is what a restart starts */
  if (!copy_file(box, path))
    return fail("%s: not copied to %s", box, path);
  core.reset();
  run(2);
  if (grid_filled() != boxed)
    return fail("the restart with the box back shows %d cells, not the box's %d", grid_filled(),
                boxed);
  printf("content: a pace of 0 refused, 7 a second with %zu samples a frame, a box gone at a "
         "restart said so (%d cells, then none)\n",
         slot, boxed);
  return 0;
}

/* The RetroPad, the mouse and the pointer over 400 frames, with buttons
   held across frame SAVE_AT. */
constexpr int SAVE_AT = 200, LAST = 400;
static const held_t played[] = {
    /* wall by the pad: B held while the D-pad goes right, then down */
    {5, 60, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_B, 1},
    {5, 40, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_RIGHT, 1},
    {41, 60, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_DOWN, 1},
    /* the next element (sand), a bigger pen, the left stick painting */
    {70, 70, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_X, 1},
    {75, 75, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_L, 1},
    {80, 120, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_B, 1},
    {80, 120, RETRO_DEVICE_ANALOG, RETRO_DEVICE_ID_ANALOG_X, 30000},
    /* the pointer: a touch drawing across the lower box */
    {130, 131, RETRO_DEVICE_POINTER, RETRO_DEVICE_ID_POINTER_X, -20000},
    {132, 133, RETRO_DEVICE_POINTER, RETRO_DEVICE_ID_POINTER_X, -10000},
    {134, 135, RETRO_DEVICE_POINTER, RETRO_DEVICE_ID_POINTER_X, 0},
    {130, 135, RETRO_DEVICE_POINTER, RETRO_DEVICE_ID_POINTER_Y, 25000},
    {130, 135, RETRO_DEVICE_POINTER, RETRO_DEVICE_ID_POINTER_PRESSED, 1},
    /* the mouse's right button erases, its wheel sizes the pen */
    {140, 140, RETRO_DEVICE_MOUSE, RETRO_DEVICE_ID_MOUSE_WHEELDOWN, 1},
    {140, 150, RETRO_DEVICE_POINTER, RETRO_DEVICE_ID_POINTER_X, 1000},
    {140, 150, RETRO_DEVICE_POINTER, RETRO_DEVICE_ID_POINTER_Y, 1000},
    {142, 148, RETRO_DEVICE_MOUSE, RETRO_DEVICE_ID_MOUSE_RIGHT, 1},
    /* the chords: A and X held, then L (undo) */
    {160, 175, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_A, 1},
    {160, 175, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_X, 1},
    {170, 170, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_L, 1},
    /* the chord for the next tool (the line), then the flow raised */
    {176, 183, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_A, 1},
    {176, 183, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_X, 1},
    {179, 179, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_R2, 1},
    {186, 186, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_R2, 1},
    /* across the save: a line dragged by the paint button and the stick */
    {190, 230, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_B, 1},
    {190, 230, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_UP, 1},
    /* pause (the toolbar over the box), a step, and on again */
    {250, 250, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_START, 1},
    {300, 300, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_START, 1},
    /* a clear, and the save by the chord Y */
    {320, 320, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_SELECT, 1},
    {340, 350, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_A, 1},
    {340, 350, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_X, 1},
    {345, 345, RETRO_DEVICE_JOYPAD, RETRO_DEVICE_ID_JOYPAD_Y, 1},
};

/* What a frame showed: its grid's hash, its picture's, and the state saved
   after it, by its payload's size and checksum (two states alike in these
   are the same bytes but for a one-in-four-billion chance). */
struct seen_t {
  uint64_t grid, picture, state;
  bool operator==(const seen_t &o) const {
    return grid == o.grid && picture == o.picture && state == o.state;
  }
};

static uint32_t le32_get(const uint8_t *at) {
  return at[0] | at[1] << 8 | at[2] << 16 | (uint32_t)at[3] << 24;
}

/* What the frame just run showed; false when no state was saved. */
static bool seen_now(seen_t *seen) {
  if (!grid_hash_now(&seen->grid))
    return false;
  seen->picture = picture_hash();
  seen->state = (uint64_t)le32_get(state + 12) << 32 | le32_get(state + 16);
  return true;
}

/* A state's checksum made right again, after a field was changed on
   purpose. */
static void state_seal(uint8_t *bytes) {
  const uint32_t crc = crc32_of(bytes + STATE_HEADER_SIZE, le32_get(bytes + 12));
  for (int i = 0; i < 4; i++)
    bytes[16 + i] = (uint8_t)(crc >> (8 * i));
}

/* The core's own section, HOST, field by field: the console's buttons (a
   byte each), the keys, the mouse's buttons, whether the pointer was handed
   in (a byte each), its x and y (16 bits each), the frames run (32), the
   replay's end and the content (a byte each). */
constexpr size_t HOST_KEYS = GP2X_BUTTONS, HOST_MOUSE = HOST_KEYS + 1,
                 HOST_POINTED = HOST_MOUSE + 1, HOST_X = HOST_POINTED + 1, HOST_Y = HOST_X + 2,
                 HOST_FRAMES = HOST_Y + 2, HOST_REPLAY_OVER = HOST_FRAMES + 4,
                 HOST_CONTENT = HOST_REPLAY_OVER + 1, HOST_BYTES = HOST_CONTENT + 1;

/* A field of the core's section spoilt, and what the core must say. */
struct host_spoil_t {
  size_t at;
  uint8_t value;
  const char *said;
};

static const host_spoil_t host_spoils[] = {
    {GP2X_BUTTON_B, 2, "a console button is neither held nor let go"},
    {HOST_KEYS, 0x80, "a key is held that the core has not"},
    {HOST_MOUSE, 0x01, "a mouse button is held that the game has not"},
    {HOST_POINTED, 2, "the pointer is neither handed in nor not"},
    {HOST_X + 1, 0x01, "the pointer is off the picture"}, /* x = 256 + its low byte */
    {HOST_Y + 1, 0x01, "the pointer is off the picture"},
    {HOST_FRAMES + 3, 0x80, "the frames run are out of range"},
    {HOST_REPLAY_OVER, 1, "a replay's end is reported in a game"},
    {HOST_CONTENT, 2, "it was saved while a replay played"},
    {HOST_CONTENT, 3, "it was saved with no such content"},
};

static int command_states(const char *saves) {
  fe.seed = "7";
  fe.emitters = "on";
  fe.saves = saves;
  script = played;
  script_count = (int)(sizeof played / sizeof played[0]);
  if (!start(nullptr))
    return 1;
  /* the menu names every control the core reads */
  const unsigned pad_ids[] = {
      RETRO_DEVICE_ID_JOYPAD_B,     RETRO_DEVICE_ID_JOYPAD_A,    RETRO_DEVICE_ID_JOYPAD_X,
      RETRO_DEVICE_ID_JOYPAD_Y,     RETRO_DEVICE_ID_JOYPAD_L,    RETRO_DEVICE_ID_JOYPAD_R,
      RETRO_DEVICE_ID_JOYPAD_L2,    RETRO_DEVICE_ID_JOYPAD_R2,   RETRO_DEVICE_ID_JOYPAD_SELECT,
      RETRO_DEVICE_ID_JOYPAD_START, RETRO_DEVICE_ID_JOYPAD_UP,   RETRO_DEVICE_ID_JOYPAD_DOWN,
      RETRO_DEVICE_ID_JOYPAD_LEFT,  RETRO_DEVICE_ID_JOYPAD_RIGHT};
  for (unsigned id : pad_ids) {
    bool named = false;
    for (const retro_input_descriptor *d = fe.descriptors; d && d->description; d++)
      named = named || (d->device == RETRO_DEVICE_JOYPAD && d->id == id && *d->description);
    if (!named)
      return fail("the pad's button %u has no name in the controls menu", id);
  }

  run(SAVE_AT);
  uint8_t *saved = (uint8_t *)malloc(state_size);
  if (!saved || !save(saved))
    return fail("the state was not saved");
  /* the pad's first stroke: wall from the pen's start to the right */
  if (grid_cell(saved, 40, 1) != 1)
    return fail("the pad's stroke left no wall at (40, 1)");
  /* the chord chose the line, whose drag the save holds */
  size_t length = 0;
  const uint8_t *tool = state_section(saved, state_size, "TOOL", &length);
  if (!tool || length < 3 || tool[0] != 1 || tool[2] != 1)
    return fail("the save holds no line's drag (the chord chose no line)");
  /* the core's input at the save, in its own section: the frames run,
     B and up held, the pointer where the mouse erased last */
  const uint8_t *host = state_section(saved, state_size, "HOST", &length);
  if (!host || length != HOST_BYTES)
    return fail("the core's section holds %zu bytes, not its fields' %zu", host ? length : 0,
                HOST_BYTES);
  const int x = host[HOST_X] | host[HOST_X + 1] << 8, y = host[HOST_Y] | host[HOST_Y + 1] << 8;
  if ((int32_t)le32_get(host + HOST_FRAMES) != SAVE_AT || host[GP2X_BUTTON_B] != 1 ||
      host[GP2X_BUTTON_UP] != 1 || host[GP2X_BUTTON_DOWN] != 0 || host[HOST_POINTED] != 1 ||
      x != 164 || y != 123 || host[HOST_CONTENT] != 0)
    return fail("the core's section at frame %d: frames %d, B %d, up %d, down %d, pointer %d at "
                "(%d, %d), content %d",
                SAVE_AT, (int32_t)le32_get(host + HOST_FRAMES), host[GP2X_BUTTON_B],
                host[GP2X_BUTTON_UP], host[GP2X_BUTTON_DOWN], host[HOST_POINTED], x, y,
                host[HOST_CONTENT]);
  static seen_t straight[LAST - SAVE_AT];
  for (int f = SAVE_AT + 1; f <= LAST; f++) {
    run(1);
    if (!seen_now(&straight[f - SAVE_AT - 1]))
      return fail("no grid at frame %d", f);
  }
  /* the save by the chord wrote a box picture into the save folder */
  if (!strstr(fe.last_message, "saved ") || !strstr(fe.last_message, saves))
    return fail("the chord's save said: %s", fe.last_message);
  if (!core.unserialize(saved, state_size))
    return fail("the state was not loaded");
  frame_now = SAVE_AT;
  for (int f = SAVE_AT + 1; f <= LAST; f++) {
    run(1);
    seen_t now;
    if (!seen_now(&now))
      return fail("no grid at frame %d", f);
    if (!(now == straight[f - SAVE_AT - 1]))
      return fail("loaded, frame %d differs from the game played straight on", f);
  }

  /* a damaged state, a truncated one and a foreign one are refused, and
     the game goes on as it was */
  uint8_t *before = (uint8_t *)malloc(state_size);
  if (!before || !save(before))
    return fail("the state was not saved");
  uint8_t *spoilt = (uint8_t *)malloc(state_size);
  memcpy(spoilt, saved, state_size);
  spoilt[state_size / 3] ^= 0x10;
  spoilt[STATE_HEADER_SIZE + 100] ^= 0x01;
  if (core.unserialize(spoilt, state_size))
    return fail("a damaged state was loaded");
  if (core.unserialize(saved, STATE_HEADER_SIZE + 10))
    return fail("a truncated state was loaded");
  memset(spoilt, 0x5a, state_size);
  if (core.unserialize(spoilt, state_size))
    return fail("a foreign state was loaded");
  if (!save(spoilt) || memcmp(spoilt, before, state_size) != 0)
    return fail("a refused state changed the game");
  /* the core's own fields are checked as the game's are */
  const size_t host_at = (size_t)(host - saved);
  for (const host_spoil_t &spoil : host_spoils) {
    memcpy(spoilt, saved, state_size);
    spoilt[host_at + spoil.at] = spoil.value;
    state_seal(spoilt);
    fe.last_log[0] = '\0';
    if (core.unserialize(spoilt, state_size))
      return fail("a state whose core's byte %zu is %d was loaded", spoil.at, spoil.value);
    if (!strstr(fe.last_log, spoil.said))
      return fail("a state whose core's byte %zu is %d was refused saying \"%s\", not \"%s\"",
                  spoil.at, spoil.value, fe.last_log, spoil.said);
    if (!save(spoilt) || memcmp(spoilt, before, state_size) != 0)
      return fail("a refused state changed the game");
  }

  size_t used =
      STATE_HEADER_SIZE + (saved[12] | saved[13] << 8 | saved[14] << 16 | (size_t)saved[15] << 24);
  printf("a state: %zu bytes reserved, %zu used at frame %d; %zu samples of sound\n", state_size,
         used, SAVE_AT, fe.samples);
  return 0;
}

/* ---- a state from one core to another ---- */

/* The frames played on after the save, in both cores. */
constexpr int TRAVEL = 100;

/* The game of command_states up to the save. */
static bool travel_start(const char *saves) {
  fe.seed = "7";
  fe.emitters = "on";
  fe.saves = saves;
  script = played;
  script_count = (int)(sizeof played / sizeof played[0]);
  frame_now = 0;
  return start(nullptr);
}

static int command_travel_save(const char *saves, const char *state_path, const char *frames_path) {
  if (!travel_start(saves))
    return 1;
  run(SAVE_AT);
  if (!save(state))
    return fail("the state was not saved");
  FILE *out = fopen(state_path, "wb");
  const bool written = out && fwrite(state, 1, state_size, out) == state_size;
  if (!out || fclose(out) != 0 || !written)
    return fail("%s: not written", state_path);
  out = fopen(frames_path, "w");
  if (!out)
    return fail("%s: not written", frames_path);
  for (int f = SAVE_AT + 1; f <= SAVE_AT + TRAVEL; f++) {
    run(1);
    seen_t seen;
    if (!seen_now(&seen))
      return fail("no grid at frame %d", f);
    fprintf(out, "%d %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", f, seen.grid, seen.picture,
            seen.state);
  }
  if (fclose(out) != 0)
    return fail("%s: not written", frames_path);
  printf("saved at frame %d, %d frames after it\n", SAVE_AT, TRAVEL);
  return 0;
}

/* `bytes` loaded and played on against the frames recorded: the first
   frame that differs (what differs in `what`), 0 when none does, -1 when
   the core refused the state. */
static int travel_play(const uint8_t *bytes, size_t size, const seen_t *recorded,
                       const char **what) {
  if (!core.unserialize(bytes, size))
    return -1;
  frame_now = SAVE_AT;
  for (int i = 0; i < TRAVEL; i++) {
    run(1);
    seen_t now = {};
    seen_now(&now);
    const seen_t &want = recorded[i];
    *what = now.grid != want.grid         ? "the grid"
            : now.picture != want.picture ? "the picture"
            : now.state != want.state     ? "the state saved after it"
                                          : nullptr;
    if (*what)
      return SAVE_AT + 1 + i;
  }
  return 0;
}

static int command_travel_load(const char *saves, const char *state_path, const char *frames_path) {
  static uint8_t bytes[16 << 20];
  FILE *in = fopen(state_path, "rb");
  const size_t size = in ? fread(bytes, 1, sizeof bytes, in) : 0;
  if (in)
    fclose(in);
  if (size < STATE_HEADER_SIZE || size == sizeof bytes)
    return fail("%s: no state", state_path);
  static seen_t recorded[TRAVEL];
  in = fopen(frames_path, "r");
  int frames = 0;
  for (int f; in && frames < TRAVEL &&
              fscanf(in, "%d %" SCNx64 " %" SCNx64 " %" SCNx64, &f, &recorded[frames].grid,
                     &recorded[frames].picture, &recorded[frames].state) == 4 &&
              f == SAVE_AT + 1 + frames;)
    frames++;
  if (in)
    fclose(in);
  if (frames != TRAVEL)
    return fail("%s: %d frames of %d", frames_path, frames, TRAVEL);
  if (!travel_start(saves))
    return 1;
  run(5); /* a game of its own first, which the state replaces */
  const char *what = nullptr;
  const int differs = travel_play(bytes, size, recorded, &what);
  if (differs < 0)
    return fail("%s was refused: %s", state_path, fe.last_log);
  if (differs > 0)
    return fail("loaded from %s, frame %d differs from the saving core's: %s", state_path, differs,
                what);
  /* the comparison can tell: the pen one cell over is another game */
  size_t length = 0;
  const uint8_t *pen = state_section(bytes, size, "PEN_", &length);
  if (!pen || length < 4)
    return fail("%s holds no pen", state_path);
  uint8_t *pen_x = bytes + (pen - bytes); /* its x, the first field */
  const uint32_t x = le32_get(pen_x), moved_x = x + 1 < (uint32_t)SANDBOX_WIDTH ? x + 1 : x - 1;
  for (int i = 0; i < 4; i++)
    pen_x[i] = (uint8_t)(moved_x >> (8 * i));
  state_seal(bytes);
  const int moved = travel_play(bytes, size, recorded, &what);
  if (moved < 0)
    return fail("the state with the pen one cell over was refused: %s", fe.last_log);
  if (moved == 0)
    return fail("the state with the pen one cell over went on as the saved one: the comparison "
                "sees nothing");
  printf("loaded at frame %d, the same %d frames as in the saving core (with the pen one cell "
         "over, frame %d differs: %s)\n",
         SAVE_AT, TRAVEL, moved, what);
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: tumblegrit_retro_frontend CORE "
                    "known|frames|replay|menu|content|states|travel-save|travel-load ...\n");
    return 2;
  }
  core_path = argv[1];
  fe.options_version = 1;
  const char *command = argv[2];
  char **rest = argv + 3;
  const int count = argc - 3;
  if (!strcmp(command, "known") && count >= 4)
    return command_known(rest, count, true);
  if (!strcmp(command, "frames") && count >= 3)
    return command_known(rest, count, false);
  if (!strcmp(command, "replay") && count == 1)
    return command_replay(rest[0]);
  if (!strcmp(command, "states") && count == 1)
    return command_states(rest[0]);
  if (!strcmp(command, "travel-save") && count == 3)
    return command_travel_save(rest[0], rest[1], rest[2]);
  if (!strcmp(command, "travel-load") && count == 3)
    return command_travel_load(rest[0], rest[1], rest[2]);
  if (!strcmp(command, "menu") && count == 0)
    return command_menu();
  if (!strcmp(command, "content") && count == 3)
    return command_content(rest[0], rest[1], rest[2]);
  fprintf(stderr, "frontend: unknown or incomplete command %s\n", command);
  return 2;
}
