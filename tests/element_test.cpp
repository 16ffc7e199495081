// The particle word, the element table, the property accessors and the walk
// over the table. The whole table is checked against the expected properties
// and reactions below: every entry not listed must stay empty.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display.h"
#include "probability.h"
#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

const char *const element_names[ELEMENTS_MAX] = {"nothing", "wall",       "sand",  "water", "oil",
                                                 "salt",    "salt water", "steam", "plant", "fire"};

struct ElementRow {
  Uint8 r, g, b;
  int32_t weight;
  prob_t resistance;
  uint8_t active, mobile, fall, floating;
};

const ElementRow expected_elements[ELEMENTS_MAX] = {
    /* nothing    */ {0, 0, 0, 50, 0, 0, 1, 0, 1},
    /* wall       */ {100, 100, 100, 255, 2147483647u, 0, 0, 0, 1},
    /* sand       */ {255, 230, 127, 80, 2147483647u, 0, 1, 1, 0},
    /* water      */ {0, 50, 255, 70, 1610612735u, 0, 1, 1, 0},
    /* oil        */ {130, 70, 0, 60, 1879048191u, 0, 1, 1, 0},
    /* salt       */ {255, 255, 255, 80, 2147483647u, 1, 1, 1, 0},
    /* salt water */ {0, 25, 160, 70, 1610612735u, 1, 1, 1, 0},
    /* steam      */ {85, 85, 255, 40, 0, 1, 1, 0, 0},
    /* plant      */ {32, 204, 32, 255, 2147483647u, 1, 0, 0, 1},
    /* fire       */ {247, 63, 63, 30, 0, 1, 1, 0, 0},
};

struct ReactionRow {
  int acting;
  int neighbour;
  prob_t probability;
  int self_result;
  int neighbour_result;
  uint8_t random_order;
};

std::vector<ReactionRow> expected_reactions() {
  std::vector<ReactionRow> rows = {
      {SALT, WATER, 8589934, SALT_WATER, SALT_WATER, 0},
      {SALT_WATER, WATER, 85899345, WATER, SALT_WATER, 0},
      {SALT_WATER, SALT_WATER, 21474, SALT, WATER, 1},
      {PLANT, WATER, 429496729, PLANT, PLANT, 0},
      {FIRE, NOTHING, 21474836, NOTHING, NOTHING, 0},
      {FIRE, WALL, 21474836, NOTHING, WALL, 0},
      {FIRE, SAND, 21474836, NOTHING, SAND, 0},
      {FIRE, WATER, 1932735282, NOTHING, STEAM, 0},
      {FIRE, OIL, 1610612735, FIRE, FIRE, 0},
      {FIRE, SALT, 21474836, NOTHING, SALT, 0},
      {FIRE, SALT_WATER, 1932735282, SALT, STEAM, 1},
      {FIRE, STEAM, 21474836, NOTHING, STEAM, 0},
      {FIRE, PLANT, 2147483647u, FIRE, FIRE, 0},
      {FIRE, FIRE, 21474836, NOTHING, FIRE, 0},
  };
  // steam condenses against every element; the neighbour keeps its own
  for (int e = 0; e < (int)ELEMENTS_MAX; e++)
    rows.push_back({STEAM, e, 536870, WATER, e, 0});
  return rows;
}

class ElementTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_video_init();
    test_random::reset();
    sandbox_init();
  }
};

TEST_F(ElementTableTest, PropertiesOfEveryElement) {
  ASSERT_NE(screen, nullptr);
  for (int i = 0; i < (int)ELEMENTS_MAX; i++) {
    SCOPED_TRACE(element_names[i]);
    const ElementRow &want = expected_elements[i];
    const sandbox_element_t &got = elements[i];
    EXPECT_EQ(got.color, (uint16_t)SDL_MapRGB(screen->format, want.r, want.g, want.b));
    EXPECT_EQ(got.weight, want.weight);
    EXPECT_EQ(got.resistance, want.resistance);
    EXPECT_EQ(got.active_flag, want.active);
    EXPECT_EQ(got.mobile_flag, want.mobile);
    EXPECT_EQ(got.fall_flag, want.fall);
    EXPECT_EQ(got.float_flag, want.floating);
  }
}

// Two colours whose pixel value is fixed by any 16-bit RGB format: black is
// 0 and white is all ones.
TEST_F(ElementTableTest, BlackAndWhiteOnSixteenBitScreen) {
  EXPECT_EQ(elements[NOTHING].color, 0);
  EXPECT_EQ(screen->format->BitsPerPixel, 16);
  // white is all ones in any 16-bit RGB format
  EXPECT_EQ(elements[SALT].color, 0xffff);
}

TEST_F(ElementTableTest, EveryReactionEntryListedOrEmpty) {
  const std::vector<ReactionRow> rows = expected_reactions();
  for (int acting = 0; acting < (int)ELEMENTS_MAX; acting++) {
    for (int neighbour = 0; neighbour < (int)ELEMENTS_MAX; neighbour++) {
      SCOPED_TRACE(testing::Message()
                   << element_names[acting] << " against " << element_names[neighbour]);
      const element_transform_t &got = elements[acting].transforms[neighbour];
      const ReactionRow *want = nullptr;
      for (const ReactionRow &row : rows)
        if (row.acting == acting && row.neighbour == neighbour)
          want = &row;
      if (want) {
        EXPECT_EQ(got.probability, want->probability);
        EXPECT_EQ(got.self_result, &elements[want->self_result]);
        EXPECT_EQ(got.neighbour_result, &elements[want->neighbour_result]);
        EXPECT_EQ(got.random_order_flag, want->random_order);
      } else {
        EXPECT_EQ(got.probability, 0u);
        EXPECT_EQ(got.self_result, nullptr);
        EXPECT_EQ(got.neighbour_result, nullptr);
        EXPECT_EQ(got.random_order_flag, 0);
      }
    }
  }
}

// The listed numbers are the prob_cons values of the listed fractions.
TEST_F(ElementTableTest, TableValuesAreTheListedFractions) {
  EXPECT_EQ(elements[WATER].resistance, prob_cons(3, 4));
  EXPECT_EQ(elements[OIL].resistance, prob_cons(7, 8));
  EXPECT_EQ(elements[SALT].transforms[WATER].probability, prob_cons(1, 250));
  EXPECT_EQ(elements[SALT_WATER].transforms[WATER].probability, prob_cons(1, 25));
  EXPECT_EQ(elements[SALT_WATER].transforms[SALT_WATER].probability, prob_cons(1, 100000));
  EXPECT_EQ(elements[STEAM].transforms[FIRE].probability, prob_cons(1, 4000));
  EXPECT_EQ(elements[PLANT].transforms[WATER].probability, prob_cons(1, 5));
  EXPECT_EQ(elements[FIRE].transforms[NOTHING].probability, prob_cons(1, 100));
  EXPECT_EQ(elements[FIRE].transforms[WATER].probability, prob_cons(9, 10));
  EXPECT_EQ(elements[FIRE].transforms[OIL].probability, prob_cons(3, 4));
}

// Building the table is part of start-up; it draws no random numbers, and
// building it again gives the same table.
TEST_F(ElementTableTest, InitDrawsNothingAndIsRepeatable) {
  sandbox_element_t before[ELEMENTS_MAX];
  memcpy(before, elements, sizeof before);
  test_random::set({});
  sandbox_init();
  EXPECT_EQ(test_random::draws, 0);
  test_random::reset();
  EXPECT_EQ(memcmp(before, elements, sizeof before), 0);
}

TEST_F(ElementTableTest, NamedPointers) {
  EXPECT_EQ(element_nothing_ptr, &elements[0]);
  EXPECT_EQ(element_wall_ptr, &elements[1]);
  EXPECT_EQ(element_sand_ptr, &elements[2]);
  EXPECT_EQ(element_water_ptr, &elements[3]);
  EXPECT_EQ(element_oil_ptr, &elements[4]);
  EXPECT_EQ(element_salt_ptr, &elements[5]);
}

// ---- the particle word ----

TEST(ParticleWordTest, LayoutConstants) {
  EXPECT_EQ(PARTICLE_TYPE_MASK, 0x3fffffffu);
  EXPECT_EQ(PARTICLE_TRANSFORMED_BIT, 0x40000000u);
  EXPECT_EQ(PARTICLE_MOVED_BIT, 0x80000000u);
  EXPECT_EQ(ELEMENTS_MAX, 10u);
  EXPECT_EQ(sizeof(particle_t), 4u);
}

TEST(ParticleWordTest, ConsGivesTableIndexWithClearBits) {
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    SCOPED_TRACE(element_names[i]);
    EXPECT_EQ(particle_cons(&elements[i]), i);
    EXPECT_EQ(particle_element_get(particle_cons(&elements[i])), &elements[i]);
  }
  EXPECT_EQ(particle_element_get(0), element_nothing_ptr);
}

// Index and bit getters check nothing: they mask or test bits of any word.
TEST(ParticleWordTest, IndexAndBitGettersOnAnyWord) {
  struct Case {
    particle_t word;
    uint32_t index;
    uint8_t moved;
    uint8_t transformed;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {9, 9, 0, 0},
      {0xC0000009u, 9, 1, 1},
      {0x80000003u, 3, 1, 0},
      {0x40000003u, 3, 0, 1},
      {10, 10, 0, 0},
      {0x3fffffffu, 0x3fffffffu, 0, 0},
      {0xffffffffu, 0x3fffffffu, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word);
    EXPECT_EQ(particle_element_index(c.word), c.index);
    EXPECT_EQ(particle_type_get(c.word), c.index);
    EXPECT_EQ(particle_moved_flag_get(c.word), c.moved);
    EXPECT_EQ(particle_transformed_flag_get(c.word), c.transformed);
  }
}

TEST(ParticleWordTest, FlagSettersTouchOnlyTheirBit) {
  const particle_t words[] = {0, 5, 0x3fffffffu, 0xC0000009u, 0x80000002u, 0x40000007u};
  const uint8_t set_values[] = {1, 2, 0x80, 0xff};
  for (particle_t word : words) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << word);
    for (uint8_t flag : set_values) {
      particle_t p = word;
      particle_moved_flag_set(&p, flag);
      EXPECT_EQ(p, word | PARTICLE_MOVED_BIT);
      p = word;
      particle_transformed_flag_set(&p, flag);
      EXPECT_EQ(p, word | PARTICLE_TRANSFORMED_BIT);
    }
    particle_t p = word;
    particle_moved_flag_set(&p, 0);
    EXPECT_EQ(p, word & ~PARTICLE_MOVED_BIT);
    p = word;
    particle_transformed_flag_set(&p, 0);
    EXPECT_EQ(p, word & ~PARTICLE_TRANSFORMED_BIT);
  }
}

TEST(ParticleWordDeathTest, FlagSettersDieOnNullPointer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(particle_moved_flag_set(nullptr, 1), "particle_ptr");
  EXPECT_DEATH(particle_transformed_flag_set(nullptr, 0), "particle_ptr");
}

// ---- property accessors ----

// Every element under all four bit combinations: colour, weight, resistance,
// fall and float ignore the bits; active and mobile say whether the particle
// may still react or move this frame.
TEST_F(ElementTableTest, AccessorsForEveryElementAndBitCombination) {
  const particle_t bit_combinations[] = {0, PARTICLE_MOVED_BIT, PARTICLE_TRANSFORMED_BIT,
                                         PARTICLE_MOVED_BIT | PARTICLE_TRANSFORMED_BIT};
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    const ElementRow &want = expected_elements[i];
    for (particle_t bits : bit_combinations) {
      SCOPED_TRACE(testing::Message() << element_names[i] << std::hex << ", bits 0x" << bits);
      const particle_t word = i | bits;
      const bool moved = (bits & PARTICLE_MOVED_BIT) != 0;
      const bool transformed = (bits & PARTICLE_TRANSFORMED_BIT) != 0;
      EXPECT_EQ(particle_element_get(word), &elements[i]);
      EXPECT_EQ(particle_color_get(word),
                (uint16_t)SDL_MapRGB(screen->format, want.r, want.g, want.b));
      EXPECT_EQ(particle_weight_get(word), want.weight);
      EXPECT_EQ(particle_resistance_get(word), want.resistance);
      EXPECT_EQ(particle_active_flag_get(word), (want.active && !transformed) ? 1 : 0);
      EXPECT_EQ(particle_mobile_flag_get(word), (want.mobile && !moved) ? 1 : 0);
      EXPECT_EQ(particle_fall_flag_get(word), want.fall);
      EXPECT_EQ(particle_float_flag_get(word), want.floating);
    }
  }
}

TEST_F(ElementTableTest, FireWithBothBitsNeitherReactsNorMoves) {
  const particle_t word = 0xC0000009u;
  EXPECT_EQ(particle_element_get(word), &elements[FIRE]);
  EXPECT_EQ(particle_active_flag_get(word), 0);
  EXPECT_EQ(particle_mobile_flag_get(word), 0);
  EXPECT_EQ(particle_moved_flag_get(word), 1);
  EXPECT_EQ(particle_transformed_flag_get(word), 1);
}

TEST(ParticleWordDeathTest, IndexOutOfTableDies) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // the top bits are masked off first: they neither cause nor hide the failure
  const particle_t bad_words[] = {10, 0x3fffffffu, 0xC000000Au, 0x8000000Bu};
  for (particle_t word : bad_words) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << word);
    EXPECT_DEATH(particle_element_get(word), "particle_element_get.*index < ELEMENTS_MAX");
  }
  EXPECT_DEATH(particle_color_get(10), "particle_element_get.*index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_weight_get(10), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_resistance_get(0x3fffffffu), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_active_flag_get(0x4000000Au), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_mobile_flag_get(0x8000000Au), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_fall_flag_get(11), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_float_flag_get(12), "index < ELEMENTS_MAX");
}

// ---- the walk ----

TEST(ElementWalkTest, FirstAndLast) {
  EXPECT_EQ(sandbox_element_first(), &elements[NOTHING]);
  EXPECT_EQ(sandbox_element_last(), &elements[FIRE]);
}

TEST(ElementWalkTest, NextAndPrevStepThroughTableWithoutWrapping) {
  for (int i = 0; i < (int)ELEMENTS_MAX; i++) {
    SCOPED_TRACE(element_names[i]);
    EXPECT_EQ(sandbox_element_next(&elements[i]),
              i + 1 < (int)ELEMENTS_MAX ? &elements[i + 1] : nullptr);
    EXPECT_EQ(sandbox_element_prev(&elements[i]), i > 0 ? &elements[i - 1] : nullptr);
  }
  EXPECT_EQ(sandbox_element_next(sandbox_element_last()), nullptr);
  EXPECT_EQ(sandbox_element_prev(sandbox_element_first()), nullptr);
  EXPECT_EQ(sandbox_element_next(element_nothing_ptr), element_wall_ptr);
  EXPECT_EQ(sandbox_element_prev(sandbox_element_last()), &elements[PLANT]);
}

TEST(ElementWalkTest, WholeWalkVisitsEveryRecordOnce) {
  int steps = 0;
  for (const sandbox_element_t *e = sandbox_element_first(); e; e = sandbox_element_next(e))
    EXPECT_EQ(e, &elements[steps++]);
  EXPECT_EQ(steps, (int)ELEMENTS_MAX);
  steps = 0;
  for (const sandbox_element_t *e = sandbox_element_last(); e; e = sandbox_element_prev(e))
    EXPECT_EQ(e, &elements[ELEMENTS_MAX - 1 - steps++]);
  EXPECT_EQ(steps, (int)ELEMENTS_MAX);
}

TEST(ElementWalkTest, PointersOutsideTableGiveNull) {
  sandbox_element_t stranger[2] = {};
  EXPECT_EQ(sandbox_element_next(nullptr), nullptr);
  EXPECT_EQ(sandbox_element_prev(nullptr), nullptr);
  EXPECT_EQ(sandbox_element_next(&stranger[0]), nullptr);
  EXPECT_EQ(sandbox_element_prev(&stranger[1]), nullptr);
  EXPECT_EQ(sandbox_element_next(elements + ELEMENTS_MAX), nullptr);
  EXPECT_EQ(sandbox_element_prev(elements + ELEMENTS_MAX), nullptr);
}

} // namespace

TEST(ElementWalkTest, NamesFollowTheTableAndStrangersHaveNone) {
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    EXPECT_STREQ(sandbox_element_name(&elements[i]), element_names[i]);
  sandbox_element_t stranger = {};
  EXPECT_EQ(sandbox_element_name(&stranger), nullptr);
  EXPECT_EQ(sandbox_element_name(nullptr), nullptr);
  EXPECT_EQ(sandbox_element_name(elements + ELEMENTS_MAX), nullptr);
}
