/* The emitters: pouring, flow and its clipping, the selected-emitter actions. */
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "emitter.h"
#include "input_support.h"
#include "particle-counter.h"
#include "pen.h"
#include "support.h"

using input_test::border_clean;
using input_test::fresh_box;
using input_test::painted_cells;

namespace {

// Cells as (column, row) pairs. Tests compare whole lists, so an expected list has to be built in
// the order painted_cells() gives, which for the single row used here is ascending columns.
typedef std::vector<std::pair<int, int>> cells_t;

/* Strict script from a runtime list; any draw beyond it is an overrun. */
void script_draws(const std::vector<int> &draws) {
  // The strict mode has to be set before the script is filled in: this call passes an empty list,
  // and the next line puts the runtime list in its place.
  test_random::set({}, false);
  test_random::script = draws;
}

class Emitter : public SandboxFixture {
protected:
  // Every test starts with the four emitters placed, enabled and at flow 0.3. The action tests
  // below use those values as their baseline.
  void SetUp() override {
    SandboxFixture::SetUp();
    pen_init_default();
    emitters_place();
  }
};

// The two emitter fields the selected-emitter actions can change, copied by value so that a
// snapshot stays as it was while the emitters move on.
struct emitter_state_t {
  float flow;
  uint8_t enabled_flag;
};

// The order is sand, water, oil, salt, the same as the array of pointers in the actions test, so
// index i means the same emitter in both.
std::vector<emitter_state_t> emitter_states(void) {
  std::vector<emitter_state_t> states;
  for (emitter_t *e : {&emitter_sand, &emitter_water, &emitter_oil, &emitter_salt})
    states.push_back({e->flow, e->enabled_flag});
  return states;
}

} // namespace

// The start scene's answers (tests/harness/scenes.cpp), reached by the four
// emitters pouring and the update pass alone.
TEST(EmitterKnownAnswer, FourEmittersPourIntoAnEmptyBox) {
  // This test does not use the fixture, so it prepares the picture and the random numbers itself
  // before the scene's setup runs.
  test_picture_init();
  test_random::reset();
  const scene_t *start = scene_find("start");
  ASSERT_NE(start, nullptr);
  start->setup();
  int frame = 0;
  // The bound is inclusive: answers are asked for at indexes 0 to checkpoints_count, one more than
  // the count.
  for (int i = 0; i <= start->checkpoints_count; i++) {
    const scene_answer_t answer = scene_answer(start, i);
    // The frame number carries over from one checkpoint to the next, so the scene runs once from
    // the start and is only sampled on the way.
    while (frame < answer.frame) {
      // The order of the four calls is part of the answer. They take their draws from one random
      // sequence, so swapping two of them would hand the draws to other columns and change the
      // grid hash.
      emitter_emit(&emitter_sand);
      emitter_emit(&emitter_water);
      emitter_emit(&emitter_oil);
      emitter_emit(&emitter_salt);
      sandbox_update();
      frame++;
    }
    SCOPED_TRACE(::testing::Message() << "after frame " << frame);
    EXPECT_EQ(scene_grid_hash(), answer.hash);
    EXPECT_EQ(sandbox_particles_count(), answer.particles);
  }
}

TEST_F(Emitter, InitClipsTheFlowAndDefaultIsIdleNothing) {
  const struct {
    float given, stored;
  } cases[] = {
      {1.5f, 1.0f},
      {-0.2f, 0.0f},
      {0.3f, 0.3f},
      {1.0f, 1.0f},
      {0.0f, 0.0f},
      {std::numeric_limits<float>::infinity(), 1.0f},
      {-std::numeric_limits<float>::infinity(), 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f}, /* compares false both ways: the top */
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "flow " << c.given);
    emitter_t e;
    emitter_init(&e, element_oil_ptr, c.given, 40, 6, 1);
    // An exact comparison also covers the NaN case: had NaN been stored, it would equal nothing,
    // not even itself, and this would fail.
    EXPECT_EQ(e.flow, c.stored);
    EXPECT_EQ(e.element, element_oil_ptr);
    EXPECT_EQ(e.x, 40);
    EXPECT_EQ(e.width, 6);
    EXPECT_EQ(e.enabled_flag, 1);
  }

  // Every field starts with a value other than its default, so a field that emitter_init_default()
  // forgot would show.
  emitter_t e = {element_sand_ptr, 0.5f, 7, 9, 1};
  emitter_init_default(&e);
  EXPECT_EQ(e.element, element_nothing_ptr);
  EXPECT_EQ(e.flow, 0.0f);
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(e.width, 0);
  EXPECT_EQ(e.enabled_flag, 0);
}

TEST_F(Emitter, DisabledEmitterDrawsNothingAndPlacesNothing) {
  // With flow 1 and a draw of 0 each column would place, so the flag alone keeps the emitter
  // quiet. The empty script also turns any draw into an overrun, which shows that a disabled
  // emitter does not advance the random sequence.
  emitter_init(&emitter_sand, element_sand_ptr, 1.0f, 64, 5, 0);
  script_draws({});
  emitter_emit(&emitter_sand);
  EXPECT_EQ(test_random::draws, 0);
  EXPECT_FALSE(test_random::overrun);
  EXPECT_TRUE(painted_cells().empty());
}

/* One draw per column in ascending order; a particle where the draw is
   below flow x 2^31 truncated (2147483647 for a flow of 1). */
TEST_F(Emitter, EachColumnPlacesWhenItsDrawFallsBelowTheThreshold) {
  // The comparison is strict, and the draws sit on both sides of it. For flow 0.3 the threshold is
  // 644245120: a draw of 644245119 places and 644245120 does not. For flow 0 the threshold is 0,
  // and even a draw of 0 is not below it.
  const struct {
    const char *what;
    float flow;
    std::vector<int> draws; /* columns 62, 63, 64, 65 */
    std::vector<int> placed_columns;
  } cases[] = {
      {"flow 0 never places", 0.0f, {0, 0, 0, 0}, {}},
      {"flow 1 places unless the draw is the largest",
       1.0f,
       {0, 2147483646, 2147483647, 1},
       {62, 63, 65}},
      {"start flow: threshold 644245120", 0.3f, {644245119, 644245120, 0, 2147483647}, {62, 64}},
      {"start flow, reversed", 0.3f, {644245120, 644245119, 644245121, 644245118}, {63, 65}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Particles of the previous case would otherwise still be in row 1 and be counted as painted
    // by this one.
    fresh_box();
    emitter_init(&emitter_sand, element_sand_ptr, c.flow, 64, 5, 1);
    script_draws(c.draws);
    emitter_emit(&emitter_sand);
    // Four draws are expected whatever the flow, flow 0 included: a column takes its draw even
    // when it cannot place.
    EXPECT_EQ(test_random::draws, 4);
    EXPECT_FALSE(test_random::overrun);
    cells_t expected;
    for (int column : c.placed_columns)
      expected.push_back({column, 1});
    EXPECT_EQ(painted_cells(), expected);
    for (int column : c.placed_columns)
      EXPECT_EQ(sandbox_particle_get(column, 1), particle_cons(element_sand_ptr));
  }
}

/* An even width covers exactly width columns, an odd one one fewer; columns
   beyond the field still draw but nothing is written outside it. */
TEST_F(Emitter, ColumnsCoveredByWidthAndClippedToTheField) {
  // The columns run from x - width/2 up to, but not including, x + width/2, with the half rounded
  // down. Width 5 at 100 has half 2 and covers 98 to 101, four draws; width 1 has half 0 and
  // covers none. Width 6 at 0 covers -3 to 2: six draws, of which only columns 0 to 2 are painted.
  const struct {
    const char *what;
    int x, width;
    int draws;
    int first_column, last_column; /* painted, inclusive; first > last: none */
  } cases[] = {
      {"width 0", 100, 0, 0, 1, 0},
      {"width 1", 100, 1, 0, 1, 0},
      {"width 2", 100, 2, 2, 99, 100},
      {"width 3", 100, 3, 2, 99, 100},
      {"width 5", 100, 5, 4, 98, 101},
      {"width 6", 100, 6, 6, 97, 102},
      {"negative width", 100, -4, 0, 1, 0},
      {"over the left edge", 0, 6, 6, 0, 2},
      {"over the right edge", 319, 6, 6, 316, 319},
      {"wider than the field", 160, 400, 400, 0, 319},
      {"wholly left of the field", -10, 4, 4, 1, 0},
      {"wholly right of the field", 330, 4, 4, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_box();
    emitter_init(&emitter_water, element_water_ptr, 1.0f, c.x, c.width, 1);
    // The parentheses matter: they make c.draws zeros, while braces would make a list of the two
    // numbers. A draw of 0 is below the threshold of flow 1, so each column inside the field
    // places.
    script_draws(std::vector<int>(c.draws, 0));
    emitter_emit(&emitter_water);
    EXPECT_EQ(test_random::draws, c.draws);
    EXPECT_FALSE(test_random::overrun);
    cells_t expected;
    // For the cases marked 1 to 0 this loop does not run, and the expected list stays empty.
    for (int column = c.first_column; column <= c.last_column; column++)
      expected.push_back({column, 1});
    EXPECT_EQ(painted_cells(), expected);
    EXPECT_TRUE(border_clean());
  }
}

TEST_F(Emitter, PlacedParticleReplacesWhateverRowOneHeldAndMarksItsSector) {
  // The emitter set up below, at 192 with width 4, covers columns 190 to 193, so its first column
  // falls in this sector.
  sandbox_sector_t *sector = sandbox_sector_containing_particle_get(190, 1);
  ASSERT_EQ(sector->dirty_flag, 0);
  sandbox_particle_init(190, 1, element_wall_ptr);
  sandbox_particle_init(191, 1, element_water_ptr);
  sandbox_particle_init(192, 1, element_oil_ptr);
  sandbox_particle_init(193, 1, &elements[9]);
  // Filling the cells by hand may mark the sector too. Clearing the flag here means that the 1
  // expected at the end comes from the emitter.
  sector->dirty_flag = 0;
  // The oil emitter is given salt on purpose: what it pours is the element passed to
  // emitter_init(), not what the variable's name suggests.
  emitter_init(&emitter_oil, element_salt_ptr, 1.0f, 192, 4, 1);
  script_draws({0, 0, 0, 0});
  emitter_emit(&emitter_oil);
  for (int column = 190; column <= 193; column++)
    EXPECT_EQ(sandbox_particle_get(column, 1), particle_cons(element_salt_ptr))
        << "column " << column;
  EXPECT_EQ(sector->dirty_flag, 1);
  EXPECT_EQ(painted_cells().size(), 4u);
}

TEST_F(Emitter, FlowStepsAccumulateInSinglePrecisionAndClip) {
  /* fourteen increases sum just above 1 and are stored as exactly 1 */
  emitter_t e;
  emitter_init(&e, element_sand_ptr, 0.3f, 100, 2, 1);
  for (int i = 0; i < 13; i++)
    emitter_flow_step(&e, 0.05f);
  EXPECT_LT(e.flow, 1.0f);
  // Thirteen rounded additions need not give the float nearest to 0.95, so this check allows a few
  // units in the last place. The clipped values below are compared exactly.
  EXPECT_FLOAT_EQ(e.flow, 0.95f);
  emitter_flow_step(&e, 0.05f);
  EXPECT_EQ(e.flow, 1.0f);
  emitter_flow_step(&e, 0.05f);
  EXPECT_EQ(e.flow, 1.0f);

  /* six decreases leave 2^-27, a threshold of 16 */
  emitter_init(&e, element_sand_ptr, 0.3f, 100, 2, 1);
  // The flow left over is the rounding error of the six subtractions. 2^-27 times 2^31 is 16, so
  // of the two draws below 15 places at column 99 and 16 leaves column 100 empty.
  for (int i = 0; i < 6; i++)
    emitter_flow_step(&e, -0.05f);
  EXPECT_GT(e.flow, 0.0f);
  EXPECT_EQ(e.flow, 7.450580596923828e-9f);
  script_draws({15, 16});
  emitter_emit(&e);
  EXPECT_EQ(painted_cells(), (cells_t{{99, 1}}));

  /* the seventh reaches exactly 0, which never places */
  emitter_flow_step(&e, -0.05f);
  EXPECT_EQ(e.flow, 0.0f);
  fresh_box();
  script_draws({0, 0});
  emitter_emit(&e);
  // The columns still draw at flow 0, so turning the flow down to nothing does not shift the
  // random sequence for whatever draws next.
  EXPECT_EQ(test_random::draws, 2);
  EXPECT_TRUE(painted_cells().empty());
}

TEST_F(Emitter, SelectionFollowsThePensElementNotTheEmittersElements) {
  const struct {
    int element;
    emitter_t *selected;
  } cases[] = {
      {0, nullptr},       {1, nullptr}, {2, &emitter_sand}, {3, &emitter_water}, {4, &emitter_oil},
      {5, &emitter_salt}, {6, nullptr}, {7, nullptr},       {8, nullptr},        {9, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "pen paints element " << c.element);
    pen.paint_element = &elements[c.element];
    EXPECT_EQ(emitter_selected_get(), c.selected);
  }

  /* emitters pouring other elements: selection still goes by the pen */
  emitter_init(&emitter_sand, element_water_ptr, 0.3f, 64, 5, 1);
  emitter_init(&emitter_water, element_sand_ptr, 0.3f, 128, 5, 1);
  emitter_init(&emitter_oil, element_wall_ptr, 0.3f, 192, 5, 1);
  emitter_init(&emitter_salt, element_nothing_ptr, 0.3f, 256, 5, 1);
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "other pours, pen paints element " << c.element);
    pen.paint_element = &elements[c.element];
    EXPECT_EQ(emitter_selected_get(), c.selected);
  }
}

/* The table says which emitter pours what, and the selection reads it: each
   placed emitter is chosen by its own element and by no other. */
TEST_F(Emitter, EachPlacedEmitterIsSelectedByItsElementAlone) {
  for (const emitter_placement_t &p : emitter_placements)
    for (int element = 0; element < (int)ELEMENTS_MAX; element++) {
      pen.paint_element = &elements[element];
      const bool own = &elements[element] == p.element_ptr;
      // Comparing two truth values checks both directions at once: the emitter is selected for its
      // own element, and is not selected for each of the others.
      EXPECT_EQ(emitter_selected_get() == p.emitter_ptr, own)
          << sandbox_element_name(p.element_ptr) << "'s emitter, pen paints " << element;
    }
}

/* Toggle and flow presses change the selected emitter only, and nothing at
   all when the pen's element has no emitter; releases change nothing. */
TEST_F(Emitter, ActionsChangeOnlyTheSelectedEmitterOnPress) {
  SDL_Event press = play_event(SDL_JOYBUTTONDOWN), release = play_event(SDL_JOYBUTTONUP);
  SDL_Event key_release = play_event(SDL_KEYUP), motion = play_event(SDL_MOUSEMOTION);
  // The expected flows are computed with the same single-precision addition as the step, so that
  // they can be compared exactly.
  const float increased = 0.3f + 0.05f;
  const float decreased = 0.3f + -0.05f;
  for (int element = 0; element < (int)ELEMENTS_MAX; element++) {
    SCOPED_TRACE(::testing::Message() << "pen paints element " << element);
    // The previous round left a changed flow behind, so each element starts again from flow 0.3
    // and enabled.
    emitters_place();
    pen.paint_element = &elements[element];
    // This is null for an element without an emitter. No entry of the array below equals null, so
    // the same expectations then demand that all four stay unchanged.
    const emitter_t *selected = emitter_selected_get();
    const std::vector<emitter_state_t> before = emitter_states();

    for (SDL_Event *e : {&release, &key_release, &motion}) {
      action_invoke(emitter_selected_action_enabled_toggle_ptr, e);
      action_invoke(emitter_selected_action_flow_increase_ptr, e);
      action_invoke(emitter_selected_action_flow_decrease_ptr, e);
    }
    std::vector<emitter_state_t> after = emitter_states();
    for (size_t i = 0; i < after.size(); i++) {
      EXPECT_EQ(after[i].flow, before[i].flow) << "emitter " << i << " after releases";
      EXPECT_EQ(after[i].enabled_flag, before[i].enabled_flag) << "emitter " << i;
    }

    const emitter_t *all[] = {&emitter_sand, &emitter_water, &emitter_oil, &emitter_salt};
    action_invoke(emitter_selected_action_enabled_toggle_ptr, &press);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(all[i]->enabled_flag, all[i] == selected ? 0 : 1) << "emitter " << i;
    action_invoke(emitter_selected_action_enabled_toggle_ptr, &press);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(all[i]->enabled_flag, 1) << "emitter " << i << " after a second toggle";

    action_invoke(emitter_selected_action_flow_increase_ptr, &press);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(all[i]->flow, all[i] == selected ? increased : 0.3f) << "emitter " << i;
    // Placing the emitters again undoes the increase, so the decrease is measured from 0.3 and not
    // from the raised flow.
    emitters_place();
    action_invoke(emitter_selected_action_flow_decrease_ptr, &press);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(all[i]->flow, all[i] == selected ? decreased : 0.3f) << "emitter " << i;
  }
}

TEST_F(Emitter, FlowActionWithoutAnActionRecordDoesNothing) {
  SDL_Event press = play_event(SDL_JOYBUTTONDOWN);
  // The pen selects the sand emitter, so there is one that could change, and the missing action
  // record is the only reason its flow stays at 0.3.
  pen.paint_element = element_sand_ptr;
  emitter_selected_action_flow_function(nullptr, &press);
  EXPECT_EQ(emitter_sand.flow, 0.3f);
}

TEST_F(Emitter, ActionsAreSetUpOnceByTheFirstInit) {
  EXPECT_EQ(emitter_selected_action_enabled_toggle.function,
            emitter_selected_action_enabled_toggle_function);
  EXPECT_EQ(emitter_selected_action_flow_increase.action.function,
            emitter_selected_action_flow_function);
  EXPECT_EQ(emitter_selected_action_flow_decrease.action.function,
            emitter_selected_action_flow_function);
  EXPECT_EQ(emitter_selected_action_flow_increase.flow_step, 0.05f);
  EXPECT_EQ(emitter_selected_action_flow_decrease.flow_step, -0.05f);

  /* later inits leave the actions alone */
  emitter_selected_action_flow_increase.flow_step = 0.25f;
  emitter_selected_action_flow_decrease.flow_step = -0.125f;
  emitter_selected_action_enabled_toggle.function = emitter_selected_action_flow_function;
  emitter_t other;
  emitter_init(&other, element_wall_ptr, 0.5f, 10, 2, 1);
  emitters_place();
  emitter_init_default(&other);
  emitters_actions_init();
  EXPECT_EQ(emitter_selected_action_flow_increase.flow_step, 0.25f);
  EXPECT_EQ(emitter_selected_action_flow_decrease.flow_step, -0.125f);
  EXPECT_EQ(emitter_selected_action_enabled_toggle.function, emitter_selected_action_flow_function);

  // The actions are globals that outlive this test, and the placing done in SetUp() does not
  // restore them, as just shown. They are put back by hand so that later tests in the same process
  // find the usual steps and function.
  emitter_selected_action_flow_step_init(&emitter_selected_action_flow_increase, 0.05f);
  emitter_selected_action_flow_step_init(&emitter_selected_action_flow_decrease, -0.05f);
  action_init(&emitter_selected_action_enabled_toggle,
              emitter_selected_action_enabled_toggle_function);
}

TEST_F(Emitter, NullArgumentsAbort) {
  // The threadsafe style runs the test again in a fresh process for each death check. The patterns
  // below are matched against what that process writes to stderr, here the text of the failed
  // condition, so renaming a checked parameter means changing its pattern too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  emitter_t e;
  EXPECT_DEATH(emitter_init(&e, nullptr, 0.3f, 64, 5, 1), "element_ptr != 0");
  EXPECT_DEATH(emitter_emit(nullptr), "emitter_ptr != 0");
  EXPECT_DEATH(emitter_enabled_toggle(nullptr), "emitter_ptr != 0");
  EXPECT_DEATH(emitter_flow_step(nullptr, 0.05f), "emitter_ptr != 0");
  EXPECT_DEATH(emitter_selected_action_flow_step_init(nullptr, 0.05f), "action_ptr");
}
