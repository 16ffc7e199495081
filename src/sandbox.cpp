#include "sandbox.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "color.h"
#include "serial.h"
#include "utils.h"

sandbox_element_t elements[ELEMENTS_MAX];
particle_t sandbox[SANDBOX_CELLS];
sandbox_sector_t sandbox_sectors[SANDBOX_SECTORS_COUNT];

vect_t normal_directions[SANDBOX_DIRECTIONS];
vect_t diagonal_directions[SANDBOX_DIRECTIONS];

/* ---- element table ---- */

/* What an element is, as the table states it; sandbox_init copies each row
   into `elements`, mapping the colour to the screen's pixel format. Whether
   an element reacts is not stated here: it does exactly when reaction_rows
   give it a reaction. */
struct element_row_t {
  element_index_t index; /* must equal the row's position */
  const char *name;
  color_rgb_t colour; /* its own: no two elements look alike on screen */
  int32_t weight;     /* above 0; a row that leaves it out holds 0 */
  prob_t resistance;  /* chance to refuse being pushed aside */
  uint8_t mobile;     /* can change places at all */
  uint8_t fall;       /* 1 falls, 0 rises */
  uint8_t floating;   /* never starts a move of its own */
};

/* Salt water weighs and resists exactly as water does. */
constexpr int32_t WATER_WEIGHT = 70;
constexpr prob_t WATER_RESISTANCE = prob_cons(3, 4);

// clang-format off
static constexpr element_row_t element_rows[] = {
/*  index               name          colour             weight        resistance        mob fall float */
  { ELEMENT_NOTHING,    "nothing",    {   0,   0,   0 }, 50,           0,                1,  0,   1 },
  { ELEMENT_WALL,       "wall",       { 100, 100, 100 }, 255,          PROB_CERTAIN,     0,  0,   1 },
  { ELEMENT_SAND,       "sand",       { 255, 230, 127 }, 80,           PROB_CERTAIN,     1,  1,   0 },
  { ELEMENT_WATER,      "water",      {   0,  50, 255 }, WATER_WEIGHT, WATER_RESISTANCE, 1,  1,   0 },
  { ELEMENT_OIL,        "oil",        { 130,  70,   0 }, 60,           prob_cons(7, 8),  1,  1,   0 },
  { ELEMENT_SALT,       "salt",       { 255, 255, 255 }, 80,           PROB_CERTAIN,     1,  1,   0 },
  { ELEMENT_SALT_WATER, "salt water", {   0,  25, 160 }, WATER_WEIGHT, WATER_RESISTANCE, 1,  1,   0 },
  { ELEMENT_STEAM,      "steam",      {  85,  85, 255 }, 40,           0,                1,  0,   0 },
  { ELEMENT_PLANT,      "plant",      {  32, 204,  32 }, 255,          PROB_CERTAIN,     0,  0,   1 },
  { ELEMENT_FIRE,       "fire",       { 247,  63,  63 }, 30,           0,                1,  0,   0 },
};
// clang-format on

/* One reaction: when `acting` meets `neighbour` and the chance comes true,
   the acting cell becomes `self` and the neighbour `other`, the two swapped
   on a coin flip when random_order is set. Every pair that no row covers is
   empty. */
struct reaction_row_t {
  element_index_t acting, neighbour;
  prob_t probability;
  element_index_t self, other;
  uint8_t random_order;
};

/* Stand-ins a reaction row may hold where an element goes; neither is an
   element, and elements_init resolves both. ELEMENT_ANY as the neighbour:
   the row holds against every element that has no row of its own with the
   same acting element (a row for the pair beats the wildcard). ELEMENT_KEEP
   as a result: that cell keeps the element it has, though a reaction that
   happens still rewrites and marks it. */
constexpr element_index_t ELEMENT_ANY = (element_index_t)ELEMENTS_MAX;
constexpr element_index_t ELEMENT_KEEP = (element_index_t)(ELEMENTS_MAX + 1);

// clang-format off
static constexpr reaction_row_t reaction_rows[] = {
/*  acting              neighbour           probability              self                other               random order */
  { ELEMENT_SALT,       ELEMENT_WATER,      prob_cons(1, 250),       ELEMENT_SALT_WATER, ELEMENT_SALT_WATER, 0 },
  { ELEMENT_SALT_WATER, ELEMENT_WATER,      prob_cons(1, 25),        ELEMENT_WATER,      ELEMENT_SALT_WATER, 0 },
  { ELEMENT_SALT_WATER, ELEMENT_SALT_WATER, prob_cons(1, 100000),    ELEMENT_SALT,       ELEMENT_WATER,      1 },
  /* steam condenses on any contact; the neighbour keeps its element */
  { ELEMENT_STEAM,      ELEMENT_ANY,        prob_cons(1, 4000),      ELEMENT_WATER,      ELEMENT_KEEP,       0 },
  { ELEMENT_PLANT,      ELEMENT_WATER,      prob_cons(1, 5),         ELEMENT_PLANT,      ELEMENT_PLANT,      0 },
  /* fire burns oil and plants, boils water away, and otherwise goes out */
  { ELEMENT_FIRE,       ELEMENT_ANY,        prob_cons(1, 100),       ELEMENT_NOTHING,    ELEMENT_KEEP,       0 },
  { ELEMENT_FIRE,       ELEMENT_WATER,      prob_cons(9, 10),        ELEMENT_NOTHING,    ELEMENT_STEAM,      0 },
  { ELEMENT_FIRE,       ELEMENT_OIL,        prob_cons(3, 4),         ELEMENT_FIRE,       ELEMENT_FIRE,       0 },
  { ELEMENT_FIRE,       ELEMENT_SALT_WATER, prob_cons(9, 10),        ELEMENT_SALT,       ELEMENT_STEAM,      1 },
  { ELEMENT_FIRE,       ELEMENT_PLANT,      PROB_CERTAIN,            ELEMENT_FIRE,       ELEMENT_FIRE,       0 },
};
// clang-format on

constexpr int ELEMENT_ROWS = (int)(sizeof element_rows / sizeof element_rows[0]);
constexpr int REACTION_ROWS = (int)(sizeof reaction_rows / sizeof reaction_rows[0]);

/* An element added to the list but not to the rows is named in the message. */
template <element_index_t first_without_row> struct element_without_row {
  static_assert(first_without_row >= ELEMENTS_MAX, "element_rows: an element without a row");
};
template struct element_without_row<(element_index_t)ELEMENT_ROWS>;
static_assert(ELEMENT_ROWS <= (int)ELEMENTS_MAX, "element_rows: more rows than elements");

/*
** The table checks itself as it compiles. Each check finds the first row at
** fault (row -1: none) and instantiates a template with it, whose
** static_assert then fails with the row named in the compiler's message: its
** position in its table (from 0; of two rows that clash, the later) and its
** elements, as in
**   In instantiation of 'struct reaction_pair_listed_twice<10, ELEMENT_FIRE, ELEMENT_WATER>'
**   error: static assertion failed: reaction_rows: two rows for one (acting, neighbour) pair
** A row that leaves out its weight or colour holds 0 or black: a weight must
** be above 0, and a colour must differ on a 16-bit screen from every other
** element's (nothing's is black).
*/
struct table_fault_t {
  int row;
  element_index_t element, other;
};

constexpr table_fault_t TABLE_FAULT_NONE = {-1, ELEMENT_NOTHING, ELEMENT_NOTHING};

template <int row, element_index_t element> struct element_row_out_of_order {
  static_assert(row < 0, "element_rows: a row stands where another element's belongs");
};
template <int row, element_index_t element> struct element_row_without_name {
  static_assert(row < 0, "element_rows: a row without a name");
};
template <int row, element_index_t element, element_index_t earlier> struct element_name_taken {
  static_assert(row < 0, "element_rows: two elements with one name");
};
template <int row, element_index_t element> struct element_row_without_weight {
  static_assert(row < 0, "element_rows: a row without a weight (it must be above 0)");
};
template <int row, element_index_t element, element_index_t earlier> struct element_colour_taken {
  static_assert(row < 0, "element_rows: two elements look alike on a 16-bit screen (a row "
                         "without a colour is black, nothing's colour)");
};
template <int row, element_index_t element> struct element_row_value_out_of_range {
  static_assert(row < 0, "element_rows: a resistance above PROB_CERTAIN or a flag not 0 or 1");
};
template <int row, element_index_t acting, element_index_t neighbour>
struct reaction_row_names_no_element {
  static_assert(row < 0, "reaction_rows: acting and results must be elements (a result may be "
                         "ELEMENT_KEEP), the neighbour an element or ELEMENT_ANY");
};
template <int row, element_index_t neighbour> struct reaction_row_for_nothing {
  static_assert(row < 0, "reaction_rows: nothing must never act, the scan passes over empty cells "
                         "without looking them up");
};
template <int row, element_index_t acting, element_index_t neighbour>
struct reaction_row_never_happens {
  static_assert(row < 0, "reaction_rows: a chance of 0 (the row would never happen) or above "
                         "PROB_CERTAIN");
};
template <int row, element_index_t acting, element_index_t neighbour>
struct reaction_pair_listed_twice {
  static_assert(row < 0, "reaction_rows: two rows for one (acting, neighbour) pair");
};
template <int row, element_index_t acting> struct reaction_wildcard_listed_twice {
  static_assert(row < 0, "reaction_rows: two ELEMENT_ANY rows for one acting element");
};

constexpr bool table_names_equal(const char *a, const char *b) {
  while (*a && *a == *b)
    a++, b++;
  return *a == *b;
}

constexpr table_fault_t element_rows_out_of_order(void) {
  for (int i = 0; i < ELEMENT_ROWS; i++)
    if (element_rows[i].index != (uint32_t)i)
      return {i, element_rows[i].index, ELEMENT_NOTHING};
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t element_rows_without_name(void) {
  for (int i = 0; i < ELEMENT_ROWS; i++)
    if (!element_rows[i].name || !element_rows[i].name[0])
      return {i, element_rows[i].index, ELEMENT_NOTHING};
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t element_names_taken(void) {
  for (int i = 0; i < ELEMENT_ROWS; i++)
    for (int j = 0; j < i; j++)
      if (element_rows[i].name && element_rows[j].name &&
          table_names_equal(element_rows[i].name, element_rows[j].name))
        return {i, element_rows[i].index, element_rows[j].index};
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t element_rows_without_weight(void) {
  for (int i = 0; i < ELEMENT_ROWS; i++)
    if (element_rows[i].weight <= 0)
      return {i, element_rows[i].index, ELEMENT_NOTHING};
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t element_colours_taken(void) {
  for (int i = 0; i < ELEMENT_ROWS; i++)
    for (int j = 0; j < i; j++)
      if (color_565(element_rows[i].colour) == color_565(element_rows[j].colour))
        return {i, element_rows[i].index, element_rows[j].index};
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t element_rows_out_of_range(void) {
  for (int i = 0; i < ELEMENT_ROWS; i++) {
    const element_row_t &e = element_rows[i];
    if (e.resistance > PROB_CERTAIN || e.mobile > 1 || e.fall > 1 || e.floating > 1)
      return {i, e.index, ELEMENT_NOTHING};
  }
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t reaction_rows_naming_no_element(void) {
  for (int r = 0; r < REACTION_ROWS; r++) {
    const reaction_row_t &row = reaction_rows[r];
    if (row.acting >= ELEMENTS_MAX ||
        (row.neighbour >= ELEMENTS_MAX && row.neighbour != ELEMENT_ANY) ||
        (row.self >= ELEMENTS_MAX && row.self != ELEMENT_KEEP) ||
        (row.other >= ELEMENTS_MAX && row.other != ELEMENT_KEEP))
      return {r, row.acting, row.neighbour};
  }
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t reaction_rows_for_nothing(void) {
  for (int r = 0; r < REACTION_ROWS; r++)
    if (reaction_rows[r].acting == ELEMENT_NOTHING)
      return {r, reaction_rows[r].neighbour, ELEMENT_NOTHING};
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t reaction_rows_never_happening(void) {
  for (int r = 0; r < REACTION_ROWS; r++)
    if (reaction_rows[r].probability == 0 || reaction_rows[r].probability > PROB_CERTAIN)
      return {r, reaction_rows[r].acting, reaction_rows[r].neighbour};
  return TABLE_FAULT_NONE;
}

/* A row whose (acting, neighbour) pair an earlier row has already: two rows
   for one pair, or two wildcard rows for one acting element. */
constexpr table_fault_t reaction_rows_repeated(bool wildcard) {
  for (int r = 0; r < REACTION_ROWS; r++)
    for (int s = 0; s < r; s++)
      if (reaction_rows[r].acting == reaction_rows[s].acting &&
          reaction_rows[r].neighbour == reaction_rows[s].neighbour &&
          (reaction_rows[r].neighbour == ELEMENT_ANY) == wildcard)
        return {r, reaction_rows[r].acting, reaction_rows[r].neighbour};
  return TABLE_FAULT_NONE;
}

constexpr table_fault_t fault_out_of_order = element_rows_out_of_order();
template struct element_row_out_of_order<fault_out_of_order.row, fault_out_of_order.element>;
constexpr table_fault_t fault_nameless = element_rows_without_name();
template struct element_row_without_name<fault_nameless.row, fault_nameless.element>;
constexpr table_fault_t fault_name_taken = element_names_taken();
template struct element_name_taken<fault_name_taken.row, fault_name_taken.element,
                                   fault_name_taken.other>;
constexpr table_fault_t fault_weightless = element_rows_without_weight();
template struct element_row_without_weight<fault_weightless.row, fault_weightless.element>;
constexpr table_fault_t fault_colour_taken = element_colours_taken();
template struct element_colour_taken<fault_colour_taken.row, fault_colour_taken.element,
                                     fault_colour_taken.other>;
constexpr table_fault_t fault_out_of_range = element_rows_out_of_range();
template struct element_row_value_out_of_range<fault_out_of_range.row, fault_out_of_range.element>;
constexpr table_fault_t fault_no_element = reaction_rows_naming_no_element();
template struct reaction_row_names_no_element<fault_no_element.row, fault_no_element.element,
                                              fault_no_element.other>;
constexpr table_fault_t fault_for_nothing = reaction_rows_for_nothing();
template struct reaction_row_for_nothing<fault_for_nothing.row, fault_for_nothing.element>;
constexpr table_fault_t fault_never = reaction_rows_never_happening();
template struct reaction_row_never_happens<fault_never.row, fault_never.element, fault_never.other>;
constexpr table_fault_t fault_pair_twice = reaction_rows_repeated(false);
template struct reaction_pair_listed_twice<fault_pair_twice.row, fault_pair_twice.element,
                                           fault_pair_twice.other>;
constexpr table_fault_t fault_wildcard_twice = reaction_rows_repeated(true);
template struct reaction_wildcard_listed_twice<fault_wildcard_twice.row,
                                               fault_wildcard_twice.element>;

/* The row of reaction_rows that holds for acting element a against
   neighbour n, or -1 for none: the pair's own row, else a wildcard row. */
constexpr int reaction_row_find(uint32_t a, uint32_t n) {
  int any = -1;
  for (int r = 0; r < REACTION_ROWS; r++) {
    if (reaction_rows[r].acting != a)
      continue;
    if (reaction_rows[r].neighbour == n)
      return r;
    if (reaction_rows[r].neighbour == ELEMENT_ANY)
      any = r;
  }
  return any;
}

/* An element acts, in the pass's reaction step, exactly when it has a reaction. */
constexpr bool element_acts(uint32_t e) {
  for (int r = 0; r < REACTION_ROWS; r++)
    if (reaction_rows[r].acting == e)
      return true;
  return false;
}

/*
** Tables derived from the rows, so that the per-cell code decides with one
** lookup. behaviour[e] says what a cell of element e does in the pass.
** swap[d][p][t] is the resistance a target of element t offers a mover of
** element p travelling down (d = 1) or up (d = 0), or SWAP_NEVER when the
** move is refused without a draw (an immobile element on either side, the
** wrong weight order, or a certain resistance); swap_never is the row of a
** mover that has already moved, refused by every target. reaction[a][n] is
** the row of reaction_rows that holds for the pair, -1 for none.
*/
enum : uint8_t { BEHAVIOUR_ACTS = 1, BEHAVIOUR_MOVES = 2, BEHAVIOUR_FALLS = 4 };
constexpr prob_t SWAP_NEVER = 0xffffffffu;

struct element_derived_t {
  uint8_t behaviour[ELEMENTS_MAX];
  prob_t swap[2][ELEMENTS_MAX][ELEMENTS_MAX];
  prob_t swap_never[ELEMENTS_MAX];
  int8_t reaction[ELEMENTS_MAX][ELEMENTS_MAX];
};

static_assert(REACTION_ROWS < 128, "a reaction row's position fits derived.reaction");

constexpr element_derived_t element_derived_build(void) {
  element_derived_t d{};
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    const element_row_t &e = element_rows[i];
    d.behaviour[i] =
        (uint8_t)((element_acts(i) ? BEHAVIOUR_ACTS : 0) |
                  (e.mobile && !e.floating ? BEHAVIOUR_MOVES : 0) | (e.fall ? BEHAVIOUR_FALLS : 0));
    d.swap_never[i] = SWAP_NEVER;
    for (uint32_t n = 0; n < ELEMENTS_MAX; n++)
      d.reaction[i][n] = (int8_t)reaction_row_find(i, n);
  }
  for (int down = 0; down < 2; down++) {
    const int direction = down ? 1 : -1;
    for (uint32_t p = 0; p < ELEMENTS_MAX; p++)
      for (uint32_t t = 0; t < ELEMENTS_MAX; t++) {
        const element_row_t &pe = element_rows[p], &te = element_rows[t];
        const bool refused = !pe.mobile || !te.mobile ||
                             !(direction * pe.weight > direction * te.weight) ||
                             te.resistance == PROB_CERTAIN;
        d.swap[down][p][t] = refused ? SWAP_NEVER : te.resistance;
      }
  }
  return d;
}

static constexpr element_derived_t derived = element_derived_build();

constexpr bool swap_never_refuses_all(void) {
  for (uint32_t t = 0; t < ELEMENTS_MAX; t++)
    if (derived.swap_never[t] != SWAP_NEVER)
      return false;
  return true;
}

/* What the pass needs of a mover of each element, side by side: its swap row
   in its own direction, and the step to the row it travels towards, in cells
   and in rows. */
struct element_mover_t {
  const prob_t *row;
  int32_t front;
  int32_t ahead;
};

constexpr std::array<element_mover_t, ELEMENTS_MAX> element_movers_build(void) {
  std::array<element_mover_t, ELEMENTS_MAX> m{};
  for (uint32_t p = 0; p < ELEMENTS_MAX; p++) {
    const int down = element_rows[p].fall ? 1 : 0;
    const int ahead = down ? 1 : -1;
    m[p] = {derived.swap[down][p], ahead * SANDBOX_PITCH, ahead};
  }
  return m;
}

static constexpr std::array<element_mover_t, ELEMENTS_MAX> movers = element_movers_build();

static_assert(sizeof elements / sizeof elements[0] == ELEMENTS_MAX, "a record per element");
static_assert(sizeof derived.behaviour == ELEMENTS_MAX, "a behaviour per element");
static_assert(sizeof derived.swap[0] / sizeof derived.swap[0][0] == ELEMENTS_MAX &&
                  sizeof derived.swap[0][0] / sizeof(prob_t) == ELEMENTS_MAX,
              "a swap entry per pair of elements");
static_assert(sizeof derived.swap_never / sizeof(prob_t) == ELEMENTS_MAX,
              "a refusal per target element");
static_assert(sizeof derived.reaction / sizeof derived.reaction[0] == ELEMENTS_MAX &&
                  sizeof derived.reaction[0] == ELEMENTS_MAX,
              "a reaction entry per pair of elements");
static_assert(movers.size() == ELEMENTS_MAX, "a mover per element");
static_assert(swap_never_refuses_all(), "a particle that has moved moves no more");
/* The scan passes over the word 0 without looking it up, which is sound only
   while nothing neither reacts nor starts a move. */
static_assert(derived.behaviour[ELEMENT_NOTHING] == 0, "nothing neither acts nor moves");

/* The scan's boxed shortcut (cell_boxed) relies on this: a particle whose
   five targets all hold its own word is refused by each without a draw. It
   holds because the weight test is strict, so equal weights never trade. */
template <element_index_t element> struct element_displaces_its_own_kind {
  static_assert(element == ELEMENT_ANY, "an element displaces its own kind: the scan's boxed "
                                        "shortcut would skip draws the move makes");
};

constexpr element_index_t element_displacing_its_own_kind(void) {
  for (int down = 0; down < 2; down++)
    for (uint32_t e = 0; e < ELEMENTS_MAX; e++)
      if (derived.swap[down][e][e] != SWAP_NEVER)
        return (element_index_t)e;
  return ELEMENT_ANY;
}

template struct element_displaces_its_own_kind<element_displacing_its_own_kind()>;

uint16_t sandbox_element_rgb565(uint32_t index) {
  assert(index < ELEMENTS_MAX);
  return color_565(element_rows[index].colour);
}

static void elements_init(void) {
  memset(elements, 0, sizeof elements);
  for (const element_row_t &row : element_rows) {
    sandbox_element_t *e = &elements[row.index];
    e->color = color_map(row.colour); /* in the host's picture layout */
    e->weight = row.weight;
    e->resistance = row.resistance;
    e->active_flag = (derived.behaviour[row.index] & BEHAVIOUR_ACTS) != 0;
    e->mobile_flag = row.mobile;
    e->fall_flag = row.fall;
    e->float_flag = row.floating;
    for (uint32_t n = 0; n < ELEMENTS_MAX; n++) {
      const int r = derived.reaction[row.index][n];
      if (r < 0)
        continue;
      const reaction_row_t &reaction = reaction_rows[r];
      element_transform_t *t = &e->transforms[n];
      t->probability = reaction.probability;
      t->self_result = &elements[reaction.self == ELEMENT_KEEP ? row.index : reaction.self];
      t->neighbour_result = &elements[reaction.other == ELEMENT_KEEP ? n : reaction.other];
      t->random_order_flag = reaction.random_order;
    }
  }
}

const char *sandbox_element_name(const sandbox_element_t *element_ptr) {
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    if (element_ptr == &elements[i])
      return element_rows[i].name;
  return nullptr;
}

/* The element index of a word, with the table check every lookup makes (and
   its report). The index is the masked word itself: turning the record back
   into an index would cost a division by the record's size on ARM. */
static inline uint32_t element_index_checked(particle_t particle) {
  (void)particle_element_get(particle);
  return particle & PARTICLE_TYPE_MASK;
}

sandbox_element_t *sandbox_element_first(void) {
  return &elements[0];
}

sandbox_element_t *sandbox_element_last(void) {
  return &elements[ELEMENTS_MAX - 1];
}

/* Compared as addresses so that a pointer from outside the table is simply refused. */
static bool element_in_range(const sandbox_element_t *element_ptr, const sandbox_element_t *from,
                             const sandbox_element_t *to) {
  uintptr_t p = (uintptr_t)element_ptr;
  return p >= (uintptr_t)from && p <= (uintptr_t)to;
}

sandbox_element_t *sandbox_element_next(const sandbox_element_t *element_ptr) {
  if (!element_in_range(element_ptr, &elements[0], &elements[ELEMENTS_MAX - 2]))
    return nullptr;
  return &elements[element_ptr - elements + 1];
}

sandbox_element_t *sandbox_element_prev(const sandbox_element_t *element_ptr) {
  if (!element_in_range(element_ptr, &elements[1], &elements[ELEMENTS_MAX - 1]))
    return nullptr;
  return &elements[element_ptr - elements - 1];
}

/* ---- sectors ---- */

void sandbox_sectors_get(sandbox_sector_t **sectors_ptr_dst, int *length_dst) {
  assert(sectors_ptr_dst);
  assert(length_dst);
  *sectors_ptr_dst = sandbox_sectors;
  *length_dst = SANDBOX_SECTORS_COUNT;
}

void sandbox_sector_init(sandbox_sector_t *sector_ptr, int x, int y, int width, int height) {
  sector_ptr->x = x;
  sector_ptr->y = y;
  sector_ptr->width = width;
  sector_ptr->height = height;
  sector_ptr->dirty_flag = 1;
  sandbox_sector_update(sector_ptr);
}

void sandbox_sectors_init(void) {
  for (int r = 0; r < SANDBOX_SECTORS_Y; r++)
    for (int c = 0; c < SANDBOX_SECTORS_X; c++)
      sandbox_sector_init(&sandbox_sectors[r * SANDBOX_SECTORS_X + c], c * SANDBOX_SECTOR_SIZE,
                          r * SANDBOX_SECTOR_SIZE, SANDBOX_SECTOR_SIZE, SANDBOX_SECTOR_SIZE);
}

/* A recounted sector's summary from its counts by element and its top-left
   cell's element (`cells` in all): the dominant element (ties to the
   higher index), whether it is homogeneous and inert; the sector is clean
   again. */
[[gnu::always_inline]] static inline void
sector_summary_set(sandbox_sector_t *sector_ptr, const int *counts, uint32_t reference, int cells) {
  uint8_t inert = 1;
  uint32_t dominant = 0; /* ties go to the higher index */
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    if (counts[i] > 0 && (elements[i].active_flag || !elements[i].float_flag))
      inert = 0;
    if (counts[i] >= counts[dominant])
      dominant = i;
  }
  sector_ptr->homogeneous_flag = counts[reference] == cells;
  sector_ptr->inert_flag = inert;
  sector_ptr->dominant_element = &elements[dominant];
  sector_ptr->dirty_flag = 0;
}

/* The recount. Only the element index of each cell counts, never its marks;
   with clear_marks the pass's bit clearing is done in the same sweep. The
   homogeneous and inert flags follow from the counts: homogeneous when the
   top-left cell's element holds every cell, inert when every element present
   neither reacts nor starts a move. */
[[gnu::noinline]] static void sector_recount(sandbox_sector_t *sector_ptr, bool clear_marks) {
  const uint32_t reference =
      element_index_checked(sandbox_particle_get(sector_ptr->x, sector_ptr->y));
  const int x0 = sector_ptr->x, y0 = sector_ptr->y;
  const int width = sector_ptr->width, height = sector_ptr->height;
  int counts[ELEMENTS_MAX] = {0};
  /* In a block that was mostly nothing, rows of it are counted at once;
     elsewhere testing for them would cost more than it saves. */
  if (sector_ptr->dominant_element == element_nothing_ptr) {
    for (int y = y0; y < y0 + height; y++) {
      particle_t *row = &sandbox[sandbox_index(x0, y)];
      if (sandbox_cells_empty(row, width)) {
        counts[0] += width;
        continue;
      }
#pragma GCC unroll 4
      for (int x = 0; x < width; x++) {
        if (row[x] == 0) { /* the commonest word: unmarked nothing */
          counts[0]++;
          continue;
        }
        const uint32_t index = element_index_checked(row[x]);
        if (clear_marks)
          row[x] = index;
        counts[index]++;
      }
    }
  } else {
    for (int y = y0; y < y0 + height; y++) {
      particle_t *row = &sandbox[sandbox_index(x0, y)];
#pragma GCC unroll 4
      for (int x = 0; x < width; x++) {
        const particle_t w = row[x];
        const uint32_t index = element_index_checked(w);
        if (clear_marks && w != index)
          row[x] = index;
        counts[index]++;
      }
    }
  }
  sector_summary_set(sector_ptr, counts, reference, width * height);
}

/* Two pixels as one 32-bit word, the left one at the lower address. */
static inline uint32_t picture_pixel_pair(uint32_t left, uint32_t right) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return left | right << 16;
#else
  return left << 16 | right;
#endif
}

/* A 32-bit store into the picture, whose rows the registration found
   4-byte aligned; memcpy keeps it free of aliasing whatever the picture's
   declared type, and the alignment makes it one store. */
static inline void picture_pair_store(uint16_t *pixel, uint32_t pair) {
  memcpy(__builtin_assume_aligned(pixel, 4), &pair, sizeof pair);
}

uint16_t *sandbox_picture_pixels = nullptr;
int sandbox_picture_pitch = 0;
uint8_t sandbox_sectors_drawn[SANDBOX_SECTORS_COUNT];

void sandbox_picture_set(uint16_t *pixels, int pitch) {
  sandbox_picture_pixels = pixels;
  sandbox_picture_pitch = pixels ? pitch : 0;
  memset(sandbox_sectors_drawn, 0, sizeof sandbox_sectors_drawn);
}

/* One row of a block for sector_recount_drawing, `width` cells (even) from
   `row`. Two cells at a time: both words loaded once, their indices checked
   together, the marks cleared, both counted and both pixels stored at once.
   In a block that was mostly nothing (sparse), a pair of unmarked nothings
   is counted and drawn without a lookup, and a row of them at once. */
template <bool sparse>
[[gnu::always_inline]] static inline void
row_recount_drawing(particle_t *row, uint16_t *pixels, int width, int *counts,
                    const uint32_t *colours, uint32_t empty) {
  if (sparse && sandbox_cells_empty(row, width)) {
    counts[0] += width;
    for (int x = 0; x < width; x += 2)
      picture_pair_store(&pixels[x], empty);
    return;
  }
#pragma GCC unroll 8
  for (int x = 0; x < width; x += 2) {
    const particle_t wl = row[x], wr = row[x + 1];
    if (sparse && (wl | wr) == 0) {
      counts[0] += 2;
      picture_pair_store(&pixels[x], empty);
      continue;
    }
    const uint32_t left = wl & PARTICLE_TYPE_MASK, right = wr & PARTICLE_TYPE_MASK;
    if (left >= ELEMENTS_MAX || right >= ELEMENTS_MAX)
      (void)particle_element_get(left >= ELEMENTS_MAX ? wl : wr); /* asserts */
    row[x] = left;
    row[x + 1] = right;
    counts[left]++;
    counts[right]++;
    picture_pair_store(&pixels[x], picture_pixel_pair(colours[left], colours[right]));
  }
}

/* The rows of a block for sector_recount_drawing; with the field's block
   width known, each row is one straight run of code. */
template <bool sparse>
[[gnu::always_inline]] static inline void
block_recount_drawing(particle_t *row, uint8_t *line, int width, int height, int pitch, int *counts,
                      const uint32_t *colours, uint32_t empty) {
  for (int y = 0; y < height; y++, row += SANDBOX_PITCH, line += pitch) {
    if (width == SANDBOX_SECTOR_SIZE)
      row_recount_drawing<sparse>(row, (uint16_t *)line, SANDBOX_SECTOR_SIZE, counts, colours,
                                  empty);
    else
      row_recount_drawing<sparse>(row, (uint16_t *)line, width, counts, colours, empty);
  }
}

/* The recount of the update pass with a picture set: the same sweep clears
   the marks, counts, and draws the block two pixels a store, each cell's
   word loaded and checked once. `colours` are the elements' colours by
   index. The block must start on an even column and be of even width. */
[[gnu::noinline]] static void sector_recount_drawing(sandbox_sector_t *sector_ptr,
                                                     const uint32_t *colours) {
  const uint32_t reference =
      element_index_checked(sandbox_particle_get(sector_ptr->x, sector_ptr->y));
  const int x0 = sector_ptr->x, y0 = sector_ptr->y;
  const int width = sector_ptr->width, height = sector_ptr->height;
  const int pitch = sandbox_picture_pitch;
  uint8_t *line = (uint8_t *)sandbox_picture_pixels + (size_t)y0 * pitch + (size_t)x0 * 2;
  particle_t *row = &sandbox[sandbox_index(x0, y0)];
  int counts[ELEMENTS_MAX] = {0};
  const uint32_t empty = picture_pixel_pair(colours[0], colours[0]);
  if (sector_ptr->dominant_element == element_nothing_ptr)
    block_recount_drawing<true>(row, line, width, height, pitch, counts, colours, empty);
  else
    block_recount_drawing<false>(row, line, width, height, pitch, counts, colours, empty);
  sector_summary_set(sector_ptr, counts, reference, width * height);
}

void sandbox_sector_update(sandbox_sector_t *sector_ptr) {
  if (sector_ptr->dirty_flag)
    sector_recount(sector_ptr, false);
}

void sandbox_sectors_update(void) {
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++)
    sandbox_sector_update(&sandbox_sectors[i]);
}

/* ---- whole grid ---- */

void sandbox_clear(void) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, 0);
}

/* Border cells belong to no sector, so the stores mark nothing. */
void sandbox_edges_clear(void) {
  for (int x = -1; x <= SANDBOX_WIDTH; x++) {
    sandbox[sandbox_index(x, -1)] = 0;
    sandbox[sandbox_index(x, SANDBOX_HEIGHT)] = 0;
  }
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    sandbox[sandbox_index(-1, y)] = 0;
    sandbox[sandbox_index(SANDBOX_WIDTH, y)] = 0;
  }
}

/* ---- the box in a saved state ---- */

/* The reaction direction tables' first order; the passes only reorder them. */
static constexpr vect_t directions_normal[SANDBOX_DIRECTIONS] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
static constexpr vect_t directions_diagonal[SANDBOX_DIRECTIONS] = {
    {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

constexpr uint8_t STATE_CELL_TRANSFORMED = 0x40, STATE_CELL_MOVED = 0x80;
constexpr uint8_t STATE_CELL_INDEX = 0x0f;

void sandbox_state_write(serial_writer_t *out) {
  uint8_t *cells = out->reserve(SANDBOX_CELLS);
  if (cells)
    for (int i = 0; i < SANDBOX_CELLS; i++) {
      const particle_t p = sandbox[i];
      cells[i] = (uint8_t)((particle_element_index(p) & STATE_CELL_INDEX) |
                           (p & PARTICLE_TRANSFORMED_BIT ? STATE_CELL_TRANSFORMED : 0) |
                           (p & PARTICLE_MOVED_BIT ? STATE_CELL_MOVED : 0));
    }
  const vect_t *const tables[SANDBOX_STATE_DIRECTION_TABLES] = {normal_directions,
                                                                diagonal_directions};
  for (const vect_t *table : tables)
    for (int i = 0; i < SANDBOX_DIRECTIONS; i++)
      sandbox_state_step_t::write(out, table[i].x, table[i].y);
  /* which sectors wait for the pass: before the first frame, those the
     start's box was written into; the pass visits them, and the draws it
     reserves for them, whatever they hold */
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i += 8) {
    uint32_t bits = 0;
    for (int b = 0; b < 8 && i + b < SANDBOX_SECTORS_COUNT; b++)
      bits |= (uint32_t)(sandbox_sectors[i + b].dirty_flag != 0) << b;
    out->u8(bits);
  }
}

/* Whether `table` holds the four steps of `own` in some order. */
static bool directions_permuted(const vect_t *table, const vect_t *own) {
  for (int i = 0; i < 4; i++) {
    int found = 0;
    for (int j = 0; j < 4; j++)
      found += table[j].x == own[i].x && table[j].y == own[i].y;
    if (found != 1)
      return false;
  }
  return true;
}

void sandbox_state_read(serial_reader_t *in, bool apply) {
  const uint8_t *cells = in->take(SANDBOX_CELLS);
  /* the pass that applies reads what the checking pass passed */
  bool named = cells != nullptr;
  for (int i = 0; !apply && named && i < SANDBOX_CELLS; i++)
    named = (cells[i] & ~(STATE_CELL_INDEX | STATE_CELL_TRANSFORMED | STATE_CELL_MOVED)) == 0 &&
            (cells[i] & STATE_CELL_INDEX) < ELEMENTS_MAX;
  in->check(named, "a cell of the box names no element");
  /* between frames no field cell carries a pass's marks (the border may) */
  bool unmarked = true;
  for (int y = 0; !apply && named && unmarked && y < SANDBOX_HEIGHT; y++)
    for (int x = 0; unmarked && x < SANDBOX_WIDTH; x++)
      unmarked = (cells[sandbox_index(x, y)] & (STATE_CELL_TRANSFORMED | STATE_CELL_MOVED)) == 0;
  in->check(unmarked, "a cell of the box is marked as a pass leaves none between frames");
  vect_t tables[SANDBOX_STATE_DIRECTION_TABLES][SANDBOX_DIRECTIONS];
  for (vect_t *table : tables)
    for (int i = 0; i < 4; i++) {
      table[i].x = (int8_t)in->u8();
      table[i].y = (int8_t)in->u8();
    }
  in->check(directions_permuted(tables[0], directions_normal) &&
                directions_permuted(tables[1], directions_diagonal),
            "the reactions' directions are not theirs");
  uint8_t dirty[SANDBOX_STATE_DIRTY_BYTES];
  for (uint8_t &bits : dirty)
    bits = in->u8();
  in->check((dirty[SANDBOX_STATE_DIRTY_BYTES - 1] >> (SANDBOX_SECTORS_COUNT % 8)) == 0,
            "a sector beyond the box waits for the pass");
  if (!apply || !in->ok())
    return;
  for (int i = 0; i < SANDBOX_CELLS; i++)
    sandbox[i] = (particle_t)(cells[i] & STATE_CELL_INDEX) |
                 (cells[i] & STATE_CELL_TRANSFORMED ? PARTICLE_TRANSFORMED_BIT : 0) |
                 (cells[i] & STATE_CELL_MOVED ? PARTICLE_MOVED_BIT : 0);
  memcpy(normal_directions, tables[0], sizeof tables[0]);
  memcpy(diagonal_directions, tables[1], sizeof tables[1]);
  for (sandbox_sector_t &sector : sandbox_sectors)
    sector.dirty_flag = 1;
  sandbox_sectors_update();
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++)
    sandbox_sectors[i].dirty_flag = (uint8_t)(dirty[i / 8] >> (i % 8) & 1);
}

static void scan_reactions_init(void);

void sandbox_init(void) {
  elements_init();
  scan_reactions_init();
  neighbourhood_directions_init();
  sandbox_clear();
  sandbox_edges_clear();
  sandbox_sectors_init();
}

/* ---- movement ---- */

/*
** The movement, the reactions and the per-cell visit draw from a stream given
** to them: the shared one for the single operations below, which test for a
** dry stream at every draw and check the element index of every word they
** read; or, in the scan of the update pass, a stream whose words have been
** reserved for a whole block row (prob_reserve), drawn without tests.
**
** The scan does not check the element index of the words it reads either:
** every write of a cell checks or is a table index, so a grid word's index is
** valid by construction, and a word planted past the writes (a test's) is
** still caught by the recount that ends the pass. What the scan looks up by
** index it finds in tables padded to 16 entries and reads the index masked
** to 4 bits, so even such a word is looked up inside them, doing nothing
** worse than the element its low bits name until the recount stops the
** program.
*/
constexpr uint32_t SCAN_INDEXES = 16;
constexpr particle_t SCAN_INDEX_MASK = SCAN_INDEXES - 1;
static_assert(ELEMENTS_MAX <= SCAN_INDEXES, "every element index survives the mask");

/* Whether visits drawing from `stream_t` check every word's index. */
template <typename stream_t>
constexpr bool visit_checks = !std::is_same_v<stream_t, prob_reserved_t>;

/* The index of a word read by a visit: checked with the usual report, or
   in the scan masked into the padded tables. */
template <typename stream_t>
[[gnu::always_inline]] static inline uint32_t visit_index(particle_t w) {
  if constexpr (visit_checks<stream_t>)
    return element_index_checked(w);
  else
    return w & SCAN_INDEX_MASK;
}

/* The behaviour and swap tables padded to 16 entries: an index of 10 or
   more neither acts nor moves, and refuses every mover. */
struct scan_derived_t {
  uint8_t behaviour[SCAN_INDEXES];
  prob_t swap[2][SCAN_INDEXES][SCAN_INDEXES];
  prob_t swap_never[SCAN_INDEXES];
};

constexpr scan_derived_t scan_derived_build(void) {
  scan_derived_t d{};
  for (uint32_t p = 0; p < SCAN_INDEXES; p++) {
    d.behaviour[p] = p < ELEMENTS_MAX ? derived.behaviour[p] : 0;
    d.swap_never[p] = SWAP_NEVER;
    for (int down = 0; down < 2; down++)
      for (uint32_t t = 0; t < SCAN_INDEXES; t++)
        d.swap[down][p][t] =
            p < ELEMENTS_MAX && t < ELEMENTS_MAX ? derived.swap[down][p][t] : SWAP_NEVER;
  }
  return d;
}

static constexpr scan_derived_t scan = scan_derived_build();

constexpr std::array<element_mover_t, SCAN_INDEXES> scan_movers_build(void) {
  std::array<element_mover_t, SCAN_INDEXES> m{};
  for (uint32_t p = 0; p < SCAN_INDEXES; p++) {
    const int down = p < ELEMENTS_MAX ? movers[p].ahead > 0 : 1;
    const int ahead = down ? 1 : -1;
    m[p] = {scan.swap[down][p], ahead * SANDBOX_PITCH, ahead};
  }
  return m;
}

static constexpr std::array<element_mover_t, SCAN_INDEXES> scan_movers = scan_movers_build();

/* The swap test with the mover's row of the swap table already chosen; only the
   last step, a resistance that is neither 0-never nor certain, draws. */
template <typename stream_t>
[[gnu::always_inline]] static inline bool swap_row_test(stream_t &draws, const prob_t *row,
                                                        particle_t target) {
  const uint32_t t = visit_index<stream_t>(target);
  if (target & PARTICLE_MOVED_BIT)
    return false;
  const prob_t resistance = row[t];
  /* the target gives way when its resistance draw fails */
  return resistance != SWAP_NEVER && (uint32_t)prob_rand(draws) >= resistance;
}

/* The mover's row: a particle that has moved already is refused everywhere. */
static inline const prob_t *swap_row_get(particle_t particle, uint32_t p, int direction) {
  if (particle & PARTICLE_MOVED_BIT)
    return scan.swap_never;
  return scan.swap[direction > 0][p];
}

bool particle_swap_test(particle_t particle, particle_t target, int direction) {
  const uint32_t p = element_index_checked(particle);
  return swap_row_test(prob_stream, swap_row_get(particle, p, direction), target);
}

/* The diagonal and sideways tries of pull_offset, side s first. */
template <int s, typename stream_t>
[[gnu::always_inline]] static inline vect_t pull_sides(stream_t &draws, const particle_t *cell,
                                                       const particle_t *front, const prob_t *row,
                                                       int ahead) {
  if (swap_row_test(draws, row, front[s]))
    return vect_t{s, ahead};
  if (swap_row_test(draws, row, front[-s]))
    return vect_t{-s, ahead};
  if (prob_boolean(draws, SANDBOX_PROB_STAY))
    return vect_t{0, 0};
  if (swap_row_test(draws, row, cell[s]))
    return vect_t{s, 0};
  if (swap_row_test(draws, row, cell[-s]))
    return vect_t{-s, 0};
  return vect_t{0, 0};
}

/* The move of a particle that did not rest, from `cell` in the direction of
   travel `ahead` (+1 or -1 rows, `front` cells) with the swap row `row`, as
   an offset to the cell it trades places with; (0, 0) when it stays. At most
   eight draws. */
template <typename stream_t>
[[gnu::always_inline]] static inline vect_t pull_offset(stream_t &draws, const particle_t *cell,
                                                        const prob_t *row, int ahead,
                                                        int front_cells) {
  const particle_t *front = cell + front_cells;
  if (swap_row_test(draws, row, front[0]) && prob_boolean(draws, SANDBOX_PROB_STRAIGHT))
    return vect_t{0, ahead};
  /* each side comes first in a copy of its own, where the offsets are fixed */
  if (random_boolean(draws) == 0)
    return pull_sides<1>(draws, cell, front, row, ahead);
  return pull_sides<-1>(draws, cell, front, row, ahead);
}

vect_t pull_get(int x, int y) {
  if (prob_boolean(SANDBOX_PROB_REST))
    return vect_t{x, y};
  const particle_t *cell = &sandbox[sandbox_index(x, y)];
  const particle_t particle = *cell;
  const uint32_t p = element_index_checked(particle);
  const int ahead = scan_movers[p].ahead;
  const vect_t offset = pull_offset(prob_stream, cell, swap_row_get(particle, p, ahead), ahead,
                                    ahead * SANDBOX_PITCH);
  return vect_t{x + offset.x, y + offset.y};
}

void sandbox_particle_swap(int x1, int y1, int x2, int y2) {
  const particle_t a = sandbox_particle_get(x1, y1);
  const particle_t b = sandbox_particle_get(x2, y2);
  sandbox_particle_set(x1, y1, b | PARTICLE_MOVED_BIT);
  sandbox_particle_set(x2, y2, a | PARTICLE_MOVED_BIT);
}

/* ---- reactions ---- */

void neighbourhood_directions_init(void) {
  memcpy(normal_directions, directions_normal, sizeof directions_normal);
  memcpy(diagonal_directions, directions_diagonal, sizeof directions_diagonal);
}

template <typename stream_t>
[[gnu::always_inline]] static inline void directions_exchange(stream_t &draws, vect_t *table) {
  const int i = prob_rand(draws) & 3;
  const int j = prob_rand(draws) & 3;
  const vect_t t = table[i];
  table[i] = table[j];
  table[j] = t;
}

/* A reaction entry as a visit applies it: the results as element indices,
   and whether it has both. */
struct reaction_t {
  prob_t probability;
  uint8_t self, other;
  uint8_t random_order;
  uint8_t applies; /* both results are set */
};

static inline reaction_t reaction_of(const element_transform_t &t) {
  reaction_t r = {t.probability, 0, 0, t.random_order_flag, 0};
  if (t.self_result && t.neighbour_result) {
    r.self = (uint8_t)particle_cons(t.self_result);
    r.other = (uint8_t)particle_cons(t.neighbour_result);
    r.applies = 1;
  }
  return r;
}

/* The scan's copy of every element's entries, padded to 16 by 16 with empty
   entries; made from `elements` by sandbox_init, after which neither
   changes. */
static reaction_t scan_reactions[SCAN_INDEXES][SCAN_INDEXES];

static void scan_reactions_init(void) {
  for (uint32_t a = 0; a < SCAN_INDEXES; a++)
    for (uint32_t n = 0; n < SCAN_INDEXES; n++)
      scan_reactions[a][n] = a < ELEMENTS_MAX && n < ELEMENTS_MAX
                                 ? reaction_of(elements[a].transforms[n])
                                 : reaction_t{0, 0, 0, 0, 0};
}

/* The entries of an acting word's element against a neighbour word: a
   checked visit reads `elements` itself, looking both words up with the
   check; the scan reads its copy. */
struct reactions_checked_t {
  const element_transform_t *entries;
  reaction_t get(particle_t n) const { return reaction_of(entries[element_index_checked(n)]); }
};

struct reactions_scan_t {
  const reaction_t *row;
  reaction_t get(particle_t n) const { return row[n & SCAN_INDEX_MASK]; }
};

static inline reactions_checked_t reactions_of(const prob_stream_t &, particle_t a) {
  return {elements[element_index_checked(a)].transforms};
}

static inline reactions_scan_t reactions_of(const prob_reserved_t &, particle_t a) {
  return {scan_reactions[a & SCAN_INDEX_MASK]};
}

/* The writes of a reaction that happens, rare enough to stay out of line:
   both cells get their results with the transformed mark, keep their moved
   marks, and mark their sectors. */
[[gnu::noinline]] static void transform_write(int x, int y, int dx, int dy, particle_t a,
                                              particle_t n, uint32_t self, uint32_t other) {
  sandbox_particle_set(x, y, self | PARTICLE_TRANSFORMED_BIT | (a & PARTICLE_MOVED_BIT));
  sandbox_particle_set(x + dx, y + dy, other | PARTICLE_TRANSFORMED_BIT | (n & PARTICLE_MOVED_BIT));
}

/* One reaction attempt of the acting cell, holding the word `a` whose
   entries are `entries`, against the neighbour at offset (dx, dy); the cells
   are reached by pointer, coordinates only matter for the marking writes of a
   reaction that happens. True when the cells were rewritten. At most two
   draws. */
template <typename stream_t, typename reactions_t>
[[gnu::always_inline]] static inline bool
transform_pair(stream_t &draws, int x, int y, particle_t *cell, particle_t a,
               const reactions_t &entries, int dx, int dy) {
  const particle_t n = cell[dx + dy * SANDBOX_PITCH];
  const reaction_t t = entries.get(n);
  if (!prob_boolean(draws, t.probability))
    return false;
  if (!t.applies)
    return false;
  const bool swapped = t.random_order && random_boolean(draws);
  transform_write(x, y, dx, dy, a, n, swapped ? t.other : t.self, swapped ? t.self : t.other);
  return true;
}

/* The reaction visit, at most 13 draws. The acting word is checked once and
   read again only after a reaction has rewritten it: nothing else writes the
   cell meanwhile, and a reaction writes table indices. */
template <typename stream_t>
[[gnu::always_inline]] static inline void transform_visit(stream_t &draws, int x, int y,
                                                          particle_t *cell) {
  particle_t a = *cell;
  auto entries = reactions_of(draws, a);
  vect_t *table = random_boolean(draws) ? normal_directions : diagonal_directions;
  directions_exchange(draws, table);
  directions_exchange(draws, table);
#pragma GCC unroll 4
  for (int k = 0; k < 4; k++)
    if (transform_pair(draws, x, y, cell, a, entries, table[k].x, table[k].y)) {
      a = *cell;
      entries = reactions_of(draws, a);
    }
}

/* The reaction visit out of line, for the scan: one copy serves all its
   loops, and the stream goes in and comes back in a register. */
[[gnu::noinline]] static prob_reserved_t transform_visit_apart(prob_reserved_t draws, int x, int y,
                                                               particle_t *cell) {
  transform_visit(draws, x, y, cell);
  return draws;
}

[[gnu::noinline]] static prob_stream_t transform_visit_apart(prob_stream_t draws, int x, int y,
                                                             particle_t *cell) {
  transform_visit(draws, x, y, cell);
  return draws;
}

void neighbourhood_transform(int x, int y) {
  transform_visit(prob_stream, x, y, &sandbox[sandbox_index(x, y)]);
}

void particles_transform(int x, int y, int nx, int ny) {
  particle_t *cell = &sandbox[sandbox_index(x, y)];
  const particle_t a = *cell;
  transform_pair(prob_stream, x, y, cell, a, reactions_of(prob_stream, a), nx - x, ny - y);
}

/* ---- update pass ---- */

/* The most draws one cell's visit makes: a reaction visit, then a move;
   and the most a block row of the field makes. */
constexpr int VISIT_DRAWS_MAX = 13 + 9;
constexpr int BLOCK_ROW_DRAWS_MAX = SANDBOX_SECTOR_SIZE * VISIT_DRAWS_MAX;
static_assert(BLOCK_ROW_DRAWS_MAX <= PROB_RESERVE_MAX, "a block row's draws can be reserved");

/* The sector of a field cell, for callers that know (x, y) lies in the field. */
static inline sandbox_sector_t *sector_at(int x, int y) {
  return &sandbox_sectors[(unsigned)y / SANDBOX_SECTOR_SIZE * SANDBOX_SECTORS_X +
                          (unsigned)x / SANDBOX_SECTOR_SIZE];
}

/* A clean inert sector holds only nothing and walls, so no cell of it can
   act; nor can a row of the block that holds only unmarked nothing. */
static inline bool sector_wants_visit(const sandbox_sector_t *sector_ptr) {
  return sector_ptr->dirty_flag || !sector_ptr->inert_flag;
}

/* Whether the particle in `cell`, which does not act, has not moved and
   travels towards `front`, is boxed in by its own kind word for word: then
   all five targets refuse it without a draw (no element displaces its own
   kind, checked with the table), and whatever the side coin and the draw
   before the sideways moves say, it stays. */
[[gnu::always_inline]] static inline bool cell_boxed(const particle_t *cell,
                                                     const particle_t *front) {
  const particle_t w = cell[0];
  return front[0] == w && front[-1] == w && front[1] == w && cell[-1] == w && cell[1] == w;
}

/* The move of a boxed particle: its rest draw, and when it does not rest the
   side coin and the draw before the sideways moves, unseen: exactly the
   draws pull_offset makes when every target refuses without one (a test
   counts both). */
static_assert(SANDBOX_PROB_STAY != PROB_CERTAIN,
              "boxed_stay skips a draw before the sideways moves");
template <typename stream_t> [[gnu::always_inline]] static inline void boxed_stay(stream_t &draws) {
  if (!prob_boolean(draws, SANDBOX_PROB_REST))
    prob_skip(draws, 2);
}

/* The visit of field cell (x, y) in sector `own`, at most VISIT_DRAWS_MAX
   draws. True when the cell held a boxed particle that does not act
   (cell_boxed): the visit wrote nothing. */
template <typename stream_t>
[[gnu::always_inline]] static inline bool cell_update(stream_t &draws, int x, int y,
                                                      particle_t *cell, sandbox_sector_t *own) {
  const particle_t w = *cell;
  uint32_t p = visit_index<stream_t>(w);
  const uint8_t behaviour = scan.behaviour[p];
  /* the move is decided on the word read before the reaction */
  if (!(w & PARTICLE_MOVED_BIT) &&
      (behaviour & (BEHAVIOUR_ACTS | BEHAVIOUR_MOVES)) == BEHAVIOUR_MOVES) {
    if (cell_boxed(cell, cell + scan_movers[p].front)) {
      boxed_stay(draws);
      return true;
    }
  } else {
    if ((behaviour & BEHAVIOUR_ACTS) && !(w & PARTICLE_TRANSFORMED_BIT)) {
      draws = transform_visit_apart(draws, x, y, cell);
      /* a reaction writes only table indices and keeps the moved mark */
      p = *cell & SCAN_INDEX_MASK;
    }
    if (!(behaviour & BEHAVIOUR_MOVES) || (w & PARTICLE_MOVED_BIT))
      return false;
    if (cell_boxed(cell, cell + scan_movers[p].front)) {
      boxed_stay(draws);
      return false;
    }
  }
  if (prob_boolean(draws, SANDBOX_PROB_REST))
    return false;
  /* the mover has not moved (w had no mark, and a reaction keeps it so) */
  const element_mover_t &mover = scan_movers[p];
  const vect_t offset = pull_offset(draws, cell, mover.row, mover.ahead, mover.front);
  if (offset.x == 0 && offset.y == 0)
    return false;
  /* the swap: both words marked moved, both sectors dirty (a border target
     marks none) */
  particle_t *target = cell + offset.x + offset.y * SANDBOX_PITCH;
  const particle_t displaced = *target;
  if (sandbox_sector_t *sector_ptr =
          sandbox_sector_containing_particle_get(x + offset.x, y + offset.y))
    sector_ptr->dirty_flag = 1;
  *target = *cell | PARTICLE_MOVED_BIT;
  own->dirty_flag = 1;
  *cell = displaced | PARTICLE_MOVED_BIT;
  return false;
}

void neighbourhood_update(int x, int y) {
  cell_update(prob_stream, x, y, &sandbox[sandbox_index(x, y)], sector_at(x, y));
}

/* The scan's visit of one block row with draws reserved for it, cell by cell
   in the row's direction (step 1 left to right, -1 right to left). An
   unmarked nothing, the commonest word, neither reacts nor moves, so it is
   passed over without looking up its element; in a block that is mostly
   nothing (sparse: so its summary said last) four of them at a time,
   elsewhere testing for them would cost more than it saves. After a boxed
   particle the scan stays in a tight loop while the next cell holds the same
   word and is boxed too: a boxed visit writes nothing, so what was seen of
   the cells around still holds, and only the two cells newly in reach need
   reading. */
template <int step, bool sparse>
[[gnu::always_inline]] static inline void block_row_scan(prob_reserved_t &draws, int y,
                                                         particle_t *row, sandbox_sector_t *s) {
  const int first = step > 0 ? s->x : s->x + s->width - 1;
  const int end = step > 0 ? s->x + s->width : s->x - 1;
  for (int i = first; i != end; i += step) {
    if (sparse) {
      while ((end - i) * step >= 4 &&
             (row[i] | row[i + step] | row[i + 2 * step] | row[i + 3 * step]) == 0)
        i += 4 * step;
      if (i == end)
        break;
    }
    const particle_t w = row[i];
    if (w == 0 || !cell_update(draws, i, y, &row[i], s))
      continue;
    const particle_t *front = row + scan_movers[w & SCAN_INDEX_MASK].front;
    while (i + step != end && row[i + 2 * step] == w && front[i + 2 * step] == w) {
      i += step;
      boxed_stay(draws);
    }
  }
}

/* The same visits with a test at every draw, for a block row whose draws
   could not be reserved (a test's producer behind the seam, or a block of
   another width than the field's): cell by cell, passing over unmarked
   nothing. */
template <int step>
[[gnu::noinline]] static void block_row_visit(prob_stream_t &draws, int y, particle_t *row,
                                              sandbox_sector_t *s) {
  const int first = step > 0 ? s->x : s->x + s->width - 1;
  const int end = step > 0 ? s->x + s->width : s->x - 1;
  for (int i = first; i != end; i += step)
    if (row[i] != 0)
      cell_update(draws, i, y, &row[i], s);
}

/* One row of the scan: each block that may hold something to do is visited
   cell by cell in the row's direction; the others are passed over whole. */
template <int step>
[[gnu::always_inline]] static inline void row_scan(prob_stream_t &draws, int y, particle_t *row) {
  /* the blocks along the row, in table order, tile it (sandbox_sectors_init) */
  sandbox_sector_t *const along = &sandbox_sectors[y / SANDBOX_SECTOR_SIZE * SANDBOX_SECTORS_X];
  for (int c = step > 0 ? 0 : SANDBOX_SECTORS_X - 1; c != (step > 0 ? SANDBOX_SECTORS_X : -1);
       c += step) {
    sandbox_sector_t *s = &along[c];
    if (!sector_wants_visit(s))
      continue;
    if (s->width != SANDBOX_SECTOR_SIZE || !prob_reserve(draws, BLOCK_ROW_DRAWS_MAX)) {
      block_row_visit<step>(draws, y, row, s);
      continue;
    }
    prob_reserved_t reserved = {draws.next};
    if (s->dominant_element == element_nothing_ptr)
      block_row_scan<step, true>(reserved, y, row, s);
    else
      block_row_scan<step, false>(reserved, y, row, s);
    draws.next = reserved.next;
  }
}

void sandbox_update(void) {
  sandbox_edges_clear();
  prob_stream_t draws = prob_stream; /* held in registers through the scan */
  for (int y = SANDBOX_HEIGHT - 1; y >= 0; y--) {
    particle_t *row = &sandbox[sandbox_index(0, y)];
    if (random_boolean(draws))
      row_scan<1>(draws, y, row);
    else
      row_scan<-1>(draws, y, row);
  }
  prob_stream = draws;
  /* Clearing the marks rewrites every cell and so would dirty every sector;
     but marks are only ever set by writes, which dirty their sector, and a
     sector nobody wrote recounts to the summary it already has. So only the
     dirty sectors are swept, clearing marks and recounting at once. */
  if (!sandbox_picture_pixels) {
    for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++)
      if (sandbox_sectors[i].dirty_flag)
        sector_recount(&sandbox_sectors[i], true);
    return;
  }
  /* With a picture, the sweep draws each block it recounts as well; the
     colours are read afresh, as particle_color_get would */
  uint32_t colours[ELEMENTS_MAX];
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    colours[i] = elements[i].color;
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++) {
    sandbox_sector_t *s = &sandbox_sectors[i];
    if (!s->dirty_flag)
      continue;
    if ((s->x & 1) || (s->width & 1)) {
      sector_recount(s, true);
      continue;
    }
    sector_recount_drawing(s, colours);
    sandbox_sectors_drawn[i] = 1;
  }
}
