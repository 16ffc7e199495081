// The particle word, the element table, the property accessors and the walk
// over the table. The table is tested for what it means (who reacts with
// whom and how, what tells the elements apart), not copied back, so that an
// element added to it fails here only where a decision about it is missing.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "display.h"
#include "probability.h"
#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

const char *name_of(uint32_t element) {
  return sandbox_element_name(&elements[element]);
}

bool entry_empty(const element_transform_t &t) {
  return t.probability == 0 && !t.self_result && !t.neighbour_result && !t.random_order_flag;
}

class ElementTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_picture_init();
    test_random::reset();
    sandbox_init();
  }
};

// The player tells the elements apart by colour alone.
TEST_F(ElementTableTest, EveryElementHasAColourOfItsOwnOnScreen) {
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    for (uint32_t j = 0; j < i; j++)
      EXPECT_NE(elements[i].color, elements[j].color) << name_of(i) << " and " << name_of(j);
}

// Two colours whose pixel value is fixed by any 16-bit RGB format: black is
// 0 and white is all ones.
TEST_F(ElementTableTest, BlackAndWhiteOnSixteenBitScreen) {
  EXPECT_EQ(elements[NOTHING].color, 0);
  // white is all ones in any 16-bit RGB format
  EXPECT_EQ(elements[SALT].color, 0xffff);
}

// The colours are packed as the host packs them (the desktop: SDL_MapRGB on
// its window's layout), 5-6-5 where it hands in nothing; no video is needed.
uint16_t blue_first(color_rgb_t c) {
  return (uint16_t)((c.b >> 3) << 11 | (c.g >> 2) << 5 | c.r >> 3);
}

TEST_F(ElementTableTest, ColoursArePackedAsTheHostPacksThem) {
  EXPECT_EQ(elements[SAND].color, color_565({255, 230, 127}));
  color_map_set(blue_first);
  sandbox_init();
  EXPECT_EQ(elements[SAND].color, blue_first({255, 230, 127}));
  EXPECT_EQ(elements[WATER].color, blue_first({0, 50, 255}));
  color_map_set(nullptr);
  sandbox_init();
  EXPECT_EQ(elements[WATER].color, color_565({0, 50, 255}));
}

TEST_F(ElementTableTest, SaltWaterWeighsAndResistsAsWater) {
  EXPECT_EQ(elements[SALT_WATER].weight, elements[WATER].weight);
  EXPECT_EQ(elements[SALT_WATER].resistance, elements[WATER].resistance);
}

// An element acts in the pass exactly when it has a reaction, and every
// reaction it has can happen and says what both cells become.
TEST_F(ElementTableTest, ActiveExactlyWhenAnElementHasAReaction) {
  for (uint32_t a = 0; a < ELEMENTS_MAX; a++) {
    bool reacts = false;
    for (uint32_t n = 0; n < ELEMENTS_MAX; n++) {
      SCOPED_TRACE(testing::Message() << name_of(a) << " against " << name_of(n));
      const element_transform_t &t = elements[a].transforms[n];
      if (entry_empty(t))
        continue;
      reacts = true;
      EXPECT_GT(t.probability, 0u);
      EXPECT_NE(t.self_result, nullptr);
      EXPECT_NE(t.neighbour_result, nullptr);
    }
    EXPECT_EQ(elements[a].active_flag, reacts ? 1 : 0) << name_of(a);
  }
}

TEST_F(ElementTableTest, NothingWallSandWaterAndOilNeverAct) {
  for (uint32_t a : {NOTHING, WALL, SAND, WATER, OIL}) {
    EXPECT_EQ(elements[a].active_flag, 0) << name_of(a);
    for (uint32_t n = 0; n < ELEMENTS_MAX; n++)
      EXPECT_TRUE(entry_empty(elements[a].transforms[n]))
          << name_of(a) << " against " << name_of(n);
  }
}

struct Reaction {
  const char *meaning;
  uint32_t acting, neighbour;
  prob_t probability;
  uint32_t self, other;
  uint8_t random_order;
};

// The reactions of one pair each, by the game's rules.
const Reaction pair_reactions[] = {
    {"salt dissolves in water", SALT, WATER, prob_cons(1, 250), SALT_WATER, SALT_WATER, 0},
    {"salt water passes its salt on to water", SALT_WATER, WATER, prob_cons(1, 25), WATER,
     SALT_WATER, 0},
    {"salt water very rarely separates into salt and water, either way round", SALT_WATER,
     SALT_WATER, prob_cons(1, 100000), SALT, WATER, 1},
    {"plants grow into water", PLANT, WATER, prob_cons(1, 5), PLANT, PLANT, 0},
    {"fire turns water into steam and goes out", FIRE, WATER, prob_cons(9, 10), NOTHING, STEAM, 0},
    {"fire burns oil", FIRE, OIL, prob_cons(3, 4), FIRE, FIRE, 0},
    {"fire boils salt water into salt and steam, either way round", FIRE, SALT_WATER,
     prob_cons(9, 10), SALT, STEAM, 1},
    {"fire burns plants for certain", FIRE, PLANT, PROB_CERTAIN, FIRE, FIRE, 0},
};

::testing::AssertionResult entry_is(uint32_t acting, uint32_t neighbour, prob_t probability,
                                    uint32_t self, uint32_t other, uint8_t random_order) {
  const element_transform_t &t = elements[acting].transforms[neighbour];
  if (t.probability == probability && t.self_result == &elements[self] &&
      t.neighbour_result == &elements[other] && t.random_order_flag == random_order)
    return ::testing::AssertionSuccess();
  const auto result = [](const sandbox_element_t *e) { return e ? sandbox_element_name(e) : "-"; };
  return ::testing::AssertionFailure()
         << name_of(acting) << " against " << name_of(neighbour) << " is {" << t.probability << ", "
         << result(t.self_result) << ", " << result(t.neighbour_result) << ", "
         << (int)t.random_order_flag << "}, want {" << probability << ", " << name_of(self) << ", "
         << name_of(other) << ", " << (int)random_order << "}";
}

TEST_F(ElementTableTest, EachPairReactionDoesWhatTheRulesSay) {
  for (const Reaction &r : pair_reactions) {
    SCOPED_TRACE(r.meaning);
    EXPECT_TRUE(entry_is(r.acting, r.neighbour, r.probability, r.self, r.other, r.random_order));
  }
}

// Salt, salt water and plants react with nothing but their partners above.
TEST_F(ElementTableTest, SaltSaltWaterAndPlantsReactWithTheirPartnersOnly) {
  for (uint32_t a : {SALT, SALT_WATER, PLANT})
    for (uint32_t n = 0; n < ELEMENTS_MAX; n++) {
      bool partner = false;
      for (const Reaction &r : pair_reactions)
        partner = partner || (r.acting == a && r.neighbour == n);
      if (!partner) {
        EXPECT_TRUE(entry_empty(elements[a].transforms[n]))
            << name_of(a) << " against " << name_of(n);
      }
    }
}

// Steam condenses into water on contact with anything; the neighbour keeps
// its element (and is still rewritten).
TEST_F(ElementTableTest, SteamCondensesNextToAnything) {
  for (uint32_t n = 0; n < ELEMENTS_MAX; n++)
    EXPECT_TRUE(entry_is(STEAM, n, prob_cons(1, 4000), WATER, n, 0));
}

// Fire goes out on one contact in a hundred with whatever it neither burns
// nor boils; the neighbour keeps its element.
TEST_F(ElementTableTest, FireGoesOutNextToWhatItNeitherBurnsNorBoils) {
  for (uint32_t n = 0; n < ELEMENTS_MAX; n++) {
    if (n == WATER || n == OIL || n == SALT_WATER || n == PLANT)
      continue;
    EXPECT_TRUE(entry_is(FIRE, n, prob_cons(1, 100), NOTHING, n, 0));
  }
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
  EXPECT_EQ(sizeof(particle_t), 4u);
}

TEST(ParticleWordTest, ConsGivesTableIndexWithClearBits) {
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    SCOPED_TRACE(name_of(i));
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
    EXPECT_EQ(particle_element_index(c.word), c.index);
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
    const sandbox_element_t &e = elements[i];
    for (particle_t bits : bit_combinations) {
      SCOPED_TRACE(testing::Message() << name_of(i) << std::hex << ", bits 0x" << bits);
      const particle_t word = i | bits;
      const bool moved = (bits & PARTICLE_MOVED_BIT) != 0;
      const bool transformed = (bits & PARTICLE_TRANSFORMED_BIT) != 0;
      EXPECT_EQ(particle_element_get(word), &elements[i]);
      EXPECT_EQ(particle_color_get(word), e.color);
      EXPECT_EQ(particle_weight_get(word), e.weight);
      EXPECT_EQ(particle_resistance_get(word), e.resistance);
      EXPECT_EQ(particle_active_flag_get(word), (e.active_flag && !transformed) ? 1 : 0);
      EXPECT_EQ(particle_mobile_flag_get(word), (e.mobile_flag && !moved) ? 1 : 0);
      EXPECT_EQ(particle_fall_flag_get(word), e.fall_flag);
      EXPECT_EQ(particle_float_flag_get(word), e.float_flag);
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
  // the first index past the table (10 with the ten elements) and the largest;
  // the top bits are masked off first: they neither cause nor hide the failure
  const particle_t past = ELEMENTS_MAX;
  const particle_t bad_words[] = {past, 0x3fffffffu,
                                  past | PARTICLE_MOVED_BIT | PARTICLE_TRANSFORMED_BIT,
                                  (past + 1) | PARTICLE_MOVED_BIT};
  for (particle_t word : bad_words) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << word);
    EXPECT_DEATH(particle_element_get(word), "particle_element_get.*index < ELEMENTS_MAX");
  }
  EXPECT_DEATH(particle_color_get(past), "particle_element_get.*index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_weight_get(past), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_resistance_get(0x3fffffffu), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_active_flag_get(past | PARTICLE_TRANSFORMED_BIT), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_mobile_flag_get(past | PARTICLE_MOVED_BIT), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_fall_flag_get(past + 1), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_float_flag_get(past + 2), "index < ELEMENTS_MAX");
}

// ---- the walk ----

TEST(ElementWalkTest, FirstAndLastAreTheEndsOfTheTable) {
  EXPECT_EQ(sandbox_element_first(), &elements[NOTHING]);
  EXPECT_EQ(sandbox_element_last(), &elements[ELEMENTS_MAX - 1]);
}

TEST(ElementWalkTest, NextAndPrevStepThroughTableWithoutWrapping) {
  for (int i = 0; i < (int)ELEMENTS_MAX; i++) {
    SCOPED_TRACE(name_of(i));
    EXPECT_EQ(sandbox_element_next(&elements[i]),
              i + 1 < (int)ELEMENTS_MAX ? &elements[i + 1] : nullptr);
    EXPECT_EQ(sandbox_element_prev(&elements[i]), i > 0 ? &elements[i - 1] : nullptr);
  }
  EXPECT_EQ(sandbox_element_next(sandbox_element_last()), nullptr);
  EXPECT_EQ(sandbox_element_prev(sandbox_element_first()), nullptr);
  EXPECT_EQ(sandbox_element_next(element_nothing_ptr), element_wall_ptr);
  EXPECT_EQ(sandbox_element_prev(&elements[FIRE]), &elements[PLANT]);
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

// The caption shows the pen's element by name: each has one of its own.
TEST(ElementWalkTest, EveryElementHasANameOfItsOwnAndStrangersHaveNone) {
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    const char *name = sandbox_element_name(&elements[i]);
    ASSERT_NE(name, nullptr) << "element " << i;
    EXPECT_NE(name[0], '\0') << "element " << i;
    for (uint32_t j = 0; j < i; j++)
      EXPECT_STRNE(name, sandbox_element_name(&elements[j])) << "elements " << j << " and " << i;
  }
  EXPECT_STREQ(sandbox_element_name(element_nothing_ptr), "nothing");
  EXPECT_STREQ(sandbox_element_name(&elements[SALT_WATER]), "salt water");
  sandbox_element_t stranger = {};
  EXPECT_EQ(sandbox_element_name(&stranger), nullptr);
  EXPECT_EQ(sandbox_element_name(nullptr), nullptr);
  EXPECT_EQ(sandbox_element_name(elements + ELEMENTS_MAX), nullptr);
}
