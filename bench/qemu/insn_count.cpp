/*
** insn_count — a qemu TCG plugin (qemu-user, 32-bit ARM guests) that counts
** the guest instructions executed inside named functions of the program,
** callees included, the way callgrind's --toggle-collect does on x86. On any
** guest (64-bit ARM too), without scope=, it counts the whole run's.
**
**   qemu-arm -plugin insn_count.so,scope=bench_frames,part=sandbox_display_update,out=FILE
**     PROGRAM ...
**
** scope  the function to count (its first call opens the count, its return
**        closes it; later calls add to it)
** part   a function counted only while inside the scope; may be repeated
** out    where the counts go (default: standard error), one line per function:
**          <name> calls <n> instructions <n>
**        followed by `total instructions <n>` (the whole run) and
**        `vcpus <n>` (threads; the counts are exact only with one)
**
** Names are C names or the C++ names of plain functions (matched against
** their mangled form, e.g. _Z22sandbox_display_updatev).
**
** How: every translated block adds its instruction count to one running total
** at run time (an inline add, cheap). Blocks that start a counted function or
** start where it returns to run a callback instead, which notes the running
** total on entry and adds the difference on return. Where a function returns
** to is read from the program's code once, at start: the instruction after
** every `bl` to it, and, when a function tail-calls it (`b`), wherever that
** function returns to. A call through a pointer would leave a count open: it
** is reported, never silently miscounted.
**
** Debian ships no qemu plugin headers, so the few API entries used here are
** declared below, as qemu 7.2 (plugin API version 1) defines them.
*/
#include <elf.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

/* --- the qemu plugin API (qemu 7.2, include/qemu/qemu-plugin.h) ----------- */
extern "C" {
typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;

/* only the leading members are read */
typedef struct {
  const char *target_name;
  struct {
    int min;
    int cur;
  } version;
  bool system_emulation;
} qemu_info_t;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_vcpu_simple_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
void qemu_plugin_register_vcpu_init_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_simple_cb_t cb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
const char *qemu_plugin_insn_symbol(const struct qemu_plugin_insn *insn);
const char *qemu_plugin_path_to_binary(void);
uint64_t qemu_plugin_start_code(void);
uint64_t qemu_plugin_end_code(void);

__attribute__((visibility("default"))) extern int qemu_plugin_version;
__attribute__((visibility("default"))) int
qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv);
}

/* the API version this plugin is written for: qemu refuses a mismatch */
int qemu_plugin_version = 1;

/* --- counted functions ------------------------------------------------------ */
constexpr int kMaxFunctions = 8;
constexpr int kMaxSpecials = 256; /* block starts that run a callback */

struct counted_t {
  const char *name;   /* as given */
  const char *symbol; /* as found in the program */
  uint32_t entry;     /* link-time address */
  int depth;          /* calls open (recursion) */
  bool counting;      /* the outermost open call is counted */
  uint64_t opened_at; /* the running total when it was opened */
  uint64_t calls;
  uint64_t instructions;
};

/* A block start where functions are entered (enters) or returned to (leaves),
   as bit sets over counted[]. */
struct special_t {
  uint32_t address;
  uint32_t enters;
  uint32_t leaves;
};

static counted_t counted[kMaxFunctions]; /* [0] is the scope */
static int counted_count;
static special_t specials[kMaxSpecials];
static int specials_count;
static uint64_t running_total;
static unsigned vcpus;
static const char *out_path;
static bool failed; /* what went wrong has been said on stderr */

/* the program's link-time addresses plus bias are its run-time addresses */
static bool program_read;
static uint64_t bias;
static uint64_t code_start, code_end;

static void fail(const char *format, const char *detail) {
  fprintf(stderr, "insn_count: ");
  fprintf(stderr, format, detail);
  fprintf(stderr, "\n");
  failed = true;
}

static special_t *special_at(uint32_t address, bool add) {
  for (int i = 0; i < specials_count; i++)
    if (specials[i].address == address)
      return &specials[i];
  if (!add)
    return nullptr;
  if (specials_count == kMaxSpecials) {
    fail("%s", "too many call sites");
    return nullptr;
  }
  specials[specials_count] = special_t{address, 0, 0};
  return &specials[specials_count++];
}

/* --- reading the program (32-bit little-endian ARM ELF) --------------------- */
struct function_t {
  uint32_t start, size;
};

static bool symbol_matches(const char *symbol, const char *name) {
  if (!strcmp(symbol, name))
    return true;
  /* a plain C++ function: _Z <length> <name> <parameter types> */
  char prefix[300];
  snprintf(prefix, sizeof prefix, "_Z%zu%s", strlen(name), name);
  return !strncmp(symbol, prefix, strlen(prefix));
}

/* ARM-state B and BL (any condition but the unconditional-only space):
   cond 101L imm24, target = address + 8 + imm24 * 4. */
static bool branch_decode(uint32_t word, uint32_t address, bool *link_dst, uint32_t *target_dst) {
  if ((word >> 28) == 0xf || ((word >> 25) & 7) != 5)
    return false;
  int32_t offset = (int32_t)(word << 8) >> 6;
  *link_dst = (word >> 24) & 1;
  *target_dst = address + 8 + (uint32_t)offset;
  return true;
}

static bool program_read_file(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    fail("cannot open the program %s", path);
    return false;
  }
  std::vector<unsigned char> image;
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, f)) > 0)
    image.insert(image.end(), buffer, buffer + got);
  fclose(f);

  const auto *eh = (const Elf32_Ehdr *)image.data();
  if (image.size() < sizeof(Elf32_Ehdr) || memcmp(eh->e_ident, ELFMAG, SELFMAG) ||
      eh->e_ident[EI_CLASS] != ELFCLASS32 || eh->e_ident[EI_DATA] != ELFDATA2LSB ||
      eh->e_machine != EM_ARM ||
      eh->e_shoff + (uint64_t)eh->e_shnum * sizeof(Elf32_Shdr) > image.size()) {
    fail("%s is no 32-bit little-endian ARM program", path);
    return false;
  }
  const auto *sh = (const Elf32_Shdr *)(image.data() + eh->e_shoff);
  auto in_image = [&](uint32_t offset, uint32_t size) {
    return (uint64_t)offset + size <= image.size();
  };

  /* the lowest executable segment is what qemu reports as the start of code */
  const auto *ph = (const Elf32_Phdr *)(image.data() + eh->e_phoff);
  uint32_t exec_low = UINT32_MAX;
  for (int i = 0; i < eh->e_phnum; i++)
    if (ph[i].p_type == PT_LOAD && (ph[i].p_flags & PF_X) && ph[i].p_vaddr < exec_low)
      exec_low = ph[i].p_vaddr;
  bias = code_start - exec_low;

  /* functions, the counted ones' entries, and where ARM code (not data) lies */
  std::vector<function_t> functions;
  std::vector<std::pair<uint32_t, char>> mapping; /* $a / $t / $d symbols */
  for (int s = 0; s < eh->e_shnum; s++) {
    if (sh[s].sh_type != SHT_SYMTAB || sh[s].sh_link >= eh->e_shnum)
      continue;
    const Elf32_Shdr &strtab = sh[sh[s].sh_link];
    if (!in_image(sh[s].sh_offset, sh[s].sh_size) || !in_image(strtab.sh_offset, strtab.sh_size))
      continue;
    const auto *syms = (const Elf32_Sym *)(image.data() + sh[s].sh_offset);
    const char *names = (const char *)image.data() + strtab.sh_offset;
    for (size_t k = 0; k < sh[s].sh_size / sizeof(Elf32_Sym); k++) {
      if (syms[k].st_name >= strtab.sh_size)
        continue;
      const char *name = names + syms[k].st_name;
      if (name[0] == '$' && (name[1] == 'a' || name[1] == 't' || name[1] == 'd') &&
          (name[2] == 0 || name[2] == '.'))
        mapping.push_back({syms[k].st_value, name[1]});
      if (ELF32_ST_TYPE(syms[k].st_info) != STT_FUNC || syms[k].st_shndx == SHN_UNDEF)
        continue;
      functions.push_back({syms[k].st_value & ~1u, syms[k].st_size});
      for (int c = 0; c < counted_count; c++) {
        if (!symbol_matches(name, counted[c].name))
          continue;
        if (counted[c].symbol && strcmp(counted[c].symbol, name)) {
          fail("more than one function is called %s", counted[c].name);
          return false;
        }
        if (syms[k].st_value & 1) {
          fail("%s is Thumb code, which this plugin does not follow", counted[c].name);
          return false;
        }
        counted[c].symbol = strdup(name);
        counted[c].entry = syms[k].st_value;
      }
    }
  }
  for (int c = 0; c < counted_count; c++)
    if (!counted[c].symbol) {
      fail("the program has no function %s (stripped?)", counted[c].name);
      return false;
    }
  std::sort(mapping.begin(), mapping.end());
  auto is_arm_code = [&](uint32_t address) {
    if (mapping.empty())
      return true;
    auto it = std::upper_bound(mapping.begin(), mapping.end(),
                               std::pair<uint32_t, char>{address, '\x7f'});
    return it != mapping.begin() && std::prev(it)->second == 'a';
  };
  auto function_of = [&](uint32_t address) -> const function_t * {
    for (const function_t &f : functions)
      if (address >= f.start && address - f.start < f.size)
        return &f;
    return nullptr;
  };

  /* every branch in the executable sections, once */
  std::vector<std::pair<uint32_t, uint32_t>> branches; /* (site, target | 1 if bl) */
  for (int s = 0; s < eh->e_shnum; s++) {
    if (sh[s].sh_type != SHT_PROGBITS || !(sh[s].sh_flags & SHF_EXECINSTR) ||
        !in_image(sh[s].sh_offset, sh[s].sh_size))
      continue;
    for (uint32_t at = 0; at + 4 <= sh[s].sh_size; at += 4) {
      const uint32_t address = sh[s].sh_addr + at;
      uint32_t word;
      memcpy(&word, image.data() + sh[s].sh_offset + at, 4);
      bool link;
      uint32_t target;
      if (is_arm_code(address) && branch_decode(word, address, &link, &target))
        branches.push_back({address, target | (link ? 1u : 0u)});
    }
  }

  /* entries, and the return points of each counted function: after every bl
     to it or to a function that tail-calls it, transitively */
  for (int c = 0; c < counted_count; c++) {
    special_t *entry = special_at(counted[c].entry, true);
    if (!entry)
      return false;
    entry->enters |= 1u << c;
    std::vector<uint32_t> callees = {counted[c].entry};
    for (size_t i = 0; i < callees.size(); i++) {
      for (const auto &[site, target] : branches) {
        if ((target & ~1u) != callees[i])
          continue;
        if (target & 1) {
          special_t *back = special_at(site + 4, true);
          if (!back)
            return false;
          back->leaves |= 1u << c;
        } else if (const function_t *f = function_of(site)) {
          if (f->start != callees[i] &&
              std::find(callees.begin(), callees.end(), f->start) == callees.end())
            callees.push_back(f->start);
        }
      }
    }
  }
  return true;
}

/* --- run time ------------------------------------------------------------------ */
static void on_special(unsigned int, void *userdata) {
  const uintptr_t packed = (uintptr_t)userdata;
  const special_t &s = specials[packed >> 16];
  const uint64_t insns = packed & 0xffff;
  /* returns first: this block runs after the callee has returned */
  for (int c = 0; c < counted_count; c++) {
    counted_t &f = counted[c];
    if (!(s.leaves & (1u << c)) || f.depth == 0)
      continue;
    if (--f.depth == 0 && f.counting) {
      f.instructions += running_total - f.opened_at;
      f.counting = false;
    }
  }
  for (int c = 0; c < counted_count; c++) {
    counted_t &f = counted[c];
    if (!(s.enters & (1u << c)))
      continue;
    if (f.depth++ == 0 && (c == 0 || counted[0].depth > 0)) {
      f.counting = true;
      f.opened_at = running_total;
      f.calls++;
    }
  }
  running_total += insns;
}

static void on_translate(qemu_plugin_id_t, struct qemu_plugin_tb *tb) {
  if (!program_read && counted_count) {
    program_read = true;
    code_start = qemu_plugin_start_code();
    code_end = qemu_plugin_end_code();
    const char *path = qemu_plugin_path_to_binary();
    if (!path || !program_read_file(path))
      counted_count = 0; /* nothing to count; the total still runs */
  }
  const uint64_t vaddr = qemu_plugin_tb_vaddr(tb);
  const size_t insns = qemu_plugin_tb_n_insns(tb);
  const special_t *s = nullptr;
  if (vaddr >= code_start && vaddr < code_end)
    s = special_at((uint32_t)(vaddr - bias), false);
  if (!s || insns > 0xffff) {
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &running_total, insns);
    return;
  }
  /* the block at a counted function's entry must be that function to qemu too */
  for (int c = 0; c < counted_count; c++) {
    if (!(s->enters & (1u << c)))
      continue;
    const char *name = insns ? qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0)) : nullptr;
    if (name && strcmp(name, counted[c].symbol))
      fail("the entry of %s lies in another function to qemu: wrong load address", counted[c].name);
  }
  const uintptr_t packed = ((uintptr_t)(s - specials) << 16) | insns;
  qemu_plugin_register_vcpu_tb_exec_cb(tb, on_special, QEMU_PLUGIN_CB_NO_REGS, (void *)packed);
}

static void on_vcpu_init(qemu_plugin_id_t, unsigned int) {
  vcpus++;
}

static void on_exit(qemu_plugin_id_t, void *) {
  FILE *f = out_path ? fopen(out_path, "w") : stderr;
  if (!f) {
    fail("cannot write %s", out_path);
    return;
  }
  for (int c = 0; c < counted_count; c++) {
    if (counted[c].depth != 0)
      fail("%s was entered but never seen to return (called through a pointer?)", counted[c].name);
    fprintf(f, "%s calls %" PRIu64 " instructions %" PRIu64 "\n", counted[c].name, counted[c].calls,
            counted[c].instructions);
  }
  fprintf(f, "total instructions %" PRIu64 "\n", running_total);
  fprintf(f, "vcpus %u\n", vcpus);
  if (failed)
    fprintf(f, "failed\n");
  if (f != stderr)
    fclose(f);
}

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv) {
  if (info->system_emulation) {
    fprintf(stderr, "insn_count: for qemu-user only\n");
    return -1;
  }
  for (int i = 0; i < argc; i++) {
    const char *arg = argv[i];
    const bool scope = !strncmp(arg, "scope=", 6), part = !strncmp(arg, "part=", 5);
    if (scope || part) {
      if (counted_count == kMaxFunctions || (scope && counted[0].name) ||
          (part && !counted_count)) {
        fprintf(stderr, "insn_count: one scope= first, then at most %d part=\n", kMaxFunctions - 1);
        return -1;
      }
      counted[counted_count++].name = strdup(strchr(arg, '=') + 1);
    } else if (!strncmp(arg, "out=", 4)) {
      out_path = strdup(arg + 4);
    } else {
      fprintf(stderr, "insn_count: unknown argument %s\n", arg);
      return -1;
    }
  }
  /* other guests than 32-bit ARM: the whole run's total only */
  if (strcmp(info->target_name, "arm") && counted_count) {
    fprintf(stderr, "insn_count: functions are counted on qemu-arm only; on %s, the total\n",
            info->target_name);
    return -1;
  }
  qemu_plugin_register_vcpu_init_cb(id, on_vcpu_init);
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
  qemu_plugin_register_atexit_cb(id, on_exit, nullptr);
  return 0;
}
