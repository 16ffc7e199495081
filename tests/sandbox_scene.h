/*
** Helpers shared by the grid, movement, reaction, update, renderer and
** particle-count tests: element names, draw values with a stated meaning,
** strict scripts of any length, and small scenes built from walls and blocks.
*/
#ifndef TUMBLEGRIT_TESTS_SANDBOX_SCENE_H
#define TUMBLEGRIT_TESTS_SANDBOX_SCENE_H

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support.h"

namespace scene {

/* Short names for the elements in scene code. */
constexpr uint32_t NOTHING = ELEMENT_NOTHING, WALL = ELEMENT_WALL, SAND = ELEMENT_SAND,
                   WATER = ELEMENT_WATER, OIL = ELEMENT_OIL, SALT = ELEMENT_SALT,
                   SALT_WATER = ELEMENT_SALT_WATER, STEAM = ELEMENT_STEAM, PLANT = ELEMENT_PLANT,
                   FIRE = ELEMENT_FIRE;

/* A chance below certain comes true on a draw below it: 0 makes every such
   chance come true, the largest draw makes every one fail. */
constexpr int YES = 0;
constexpr int NO = 0x7fffffff;
/* A resistance draw: the target gives way on a draw at or above its resistance. */
constexpr int GIVE_WAY = 0x7fffffff;
constexpr int REFUSE = 0;
/* random_boolean() is the lowest bit of one draw. */
constexpr int COIN_0 = 0;
constexpr int COIN_1 = 1;
/* neighbourhood_transform: 1 picks the side neighbours, 0 the corners. */
constexpr int SIDES = 1;
constexpr int CORNERS = 0;
/* Scan order of a row in the update pass. */
constexpr int LEFT_TO_RIGHT = 1;
constexpr int RIGHT_TO_LEFT = 0;

/* Every following draw comes from these values; one more is an overrun. */
inline void script(const std::vector<int> &values) {
  test_random::set({}, false);
  test_random::script = values;
  test_random::next = 0;
}

/* Appends values to a script under construction. */
inline void append(std::vector<int> &to, const std::vector<int> &values) {
  to.insert(to.end(), values.begin(), values.end());
}

/* One script made of two parts, in order. */
inline std::vector<int> draws(std::vector<int> head, const std::vector<int> &tail) {
  append(head, tail);
  return head;
}

/* The draws of a reaction visit that leaves every table order as it was:
   the table choice, then two exchanges of entry 0 with itself. */
inline std::vector<int> visit(int table) {
  return {table, 0, 0, 0, 0};
}

inline ::testing::AssertionResult script_used_up(void) {
  if (test_random::overrun)
    return ::testing::AssertionFailure() << "more draws than scripted (" << test_random::draws
                                         << " for " << test_random::script.size() << ")";
  if (test_random::next != test_random::script.size())
    return ::testing::AssertionFailure() << "only " << test_random::next << " of "
                                         << test_random::script.size() << " scripted draws made";
  return ::testing::AssertionSuccess();
}

/* The draws of one whole update pass: each row's direction coin, then the
   draws of that row's visits, rows from the bottom up. */
inline std::vector<int> pass_script(const std::map<int, std::vector<int>> &rows,
                                    int coin = LEFT_TO_RIGHT) {
  std::vector<int> out;
  for (int y = SANDBOX_HEIGHT - 1; y >= 0; y--) {
    out.push_back(coin);
    auto it = rows.find(y);
    if (it != rows.end())
      append(out, it->second);
  }
  return out;
}

inline uint32_t element_at(int x, int y) {
  return particle_element_index(sandbox_particle_get(x, y));
}

inline void put(int x, int y, uint32_t element) {
  sandbox_particle_set(x, y, element);
}

inline void fill_rect(int x0, int y0, int x1, int y1, uint32_t element) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      put(x, y, element);
}

/* A ring of walls with corners (x0, y0) and (x1, y1), both included. */
inline void wall_box(int x0, int y0, int x1, int y1) {
  fill_rect(x0, y0, x1, y0, WALL);
  fill_rect(x0, y1, x1, y1, WALL);
  fill_rect(x0, y0, x0, y1, WALL);
  fill_rect(x1, y0, x1, y1, WALL);
}

inline int count_element(uint32_t element) {
  int n = 0;
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      n += element_at(x, y) == element;
  return n;
}

inline std::vector<int> census(void) {
  std::vector<int> n(ELEMENTS_MAX, 0);
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      n[element_at(x, y)]++;
  return n;
}

inline ::testing::AssertionResult field_bits_clear(void) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      if (sandbox_particle_get(x, y) & ~PARTICLE_TYPE_MASK)
        return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") holds 0x"
                                             << std::hex << sandbox_particle_get(x, y);
  return ::testing::AssertionSuccess();
}

inline bool sector_dirty(int index) {
  return sandbox_sectors[index].dirty_flag != 0;
}

inline int dirty_sectors(void) {
  int n = 0;
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++)
    n += sector_dirty(i);
  return n;
}

/* The shared fixture under the name the scene tests use. */
class SceneFixture : public SandboxFixture {};

/* An empty box on the real generator with no test producer installed, seeded. */
inline void fresh_box(unsigned seed) {
  test_picture_init();
  test_random::reset();
  prob_seed(seed);
  sandbox_init();
}

} // namespace scene

#endif
