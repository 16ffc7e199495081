// Actions and trigger states: the classification of every SDL 1.2 event
// type, invoking actions (null ones included), plain actions firing on one
// state only, the quit action, and the programming-error assertions.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "action.h"
#include "support.h"
#include "game.h"

namespace {

// The classification by event type, written out for all of SDL 1.2's types.
event_trigger_state_t expected_trigger_state(int type) {
  switch (type) {
  case 2:  // SDL_KEYDOWN
  case 5:  // SDL_MOUSEBUTTONDOWN
  case 10: // SDL_JOYBUTTONDOWN
  case 12: // SDL_QUIT
    return EVENT_TRIGGER_STATE_PRESSED;
  case 3:  // SDL_KEYUP
  case 6:  // SDL_MOUSEBUTTONUP
  case 11: // SDL_JOYBUTTONUP
    return EVENT_TRIGGER_STATE_RELEASED;
  default:
    return EVENT_TRIGGER_STATE_NONE;
  }
}

TEST(ActionTest, TriggerStateValues) {
  EXPECT_EQ((int)EVENT_TRIGGER_STATE_PRESSED, 0);
  EXPECT_EQ((int)EVENT_TRIGGER_STATE_RELEASED, 1);
  EXPECT_EQ((int)EVENT_TRIGGER_STATE_NONE, 2);
  EXPECT_EQ(sizeof(event_trigger_state_t), 4u);
}

TEST(ActionTest, TriggerStateOfEveryEventType) {
  static_assert(SDL_NUMEVENTS == 32, "SDL 1.2 event types");
  // Sanity of the hand-written numbers against SDL's own names.
  ASSERT_EQ(SDL_KEYDOWN, 2);
  ASSERT_EQ(SDL_MOUSEBUTTONUP, 6);
  ASSERT_EQ(SDL_JOYBUTTONDOWN, 10);
  ASSERT_EQ(SDL_QUIT, 12);
  for (int type = 0; type < SDL_NUMEVENTS; type++) {
    SCOPED_TRACE(testing::Message() << "event type " << type);
    SDL_Event event = play_event(type);
    EXPECT_EQ(event_trigger_state(&event), expected_trigger_state(type));
  }
}

// Only the type byte counts: the key, button and state fields of the event do not.
TEST(ActionTest, TriggerStateIgnoresEventPayload) {
  SDL_Event event = play_event(SDL_KEYDOWN);
  event.key.state = SDL_RELEASED;
  event.key.keysym.sym = SDLK_d;
  EXPECT_EQ(event_trigger_state(&event), EVENT_TRIGGER_STATE_PRESSED);
  event = play_event(SDL_JOYBUTTONUP);
  event.jbutton.state = SDL_PRESSED;
  event.jbutton.button = 13;
  EXPECT_EQ(event_trigger_state(&event), EVENT_TRIGGER_STATE_RELEASED);
}

// A derived record begins with its action; the callback gets the action
// pointer and the event, and reads the larger record through the pointer.
struct tagged_action_t {
  action_t action;
  int tag;
};

int seen_calls;
int seen_tag;
action_t *seen_action;
SDL_Event *seen_event;

void recording_function(action_t *action_ptr, SDL_Event *event_ptr) {
  seen_calls++;
  seen_action = action_ptr;
  seen_event = event_ptr;
  seen_tag = ((tagged_action_t *)action_ptr)->tag;
}

class ActionInvokeTest : public ::testing::Test {
protected:
  void SetUp() override {
    seen_calls = 0;
    seen_tag = 0;
    seen_action = nullptr;
    seen_event = nullptr;
  }
};

TEST_F(ActionInvokeTest, InitAndInvokePassActionAndEvent) {
  tagged_action_t tagged;
  tagged.tag = 42;
  action_init(&tagged.action, recording_function);
  EXPECT_EQ(tagged.action.function, recording_function);
  SDL_Event event = play_event(SDL_MOUSEMOTION);
  action_invoke(&tagged.action, &event);
  EXPECT_EQ(seen_calls, 1);
  EXPECT_EQ(seen_action, &tagged.action);
  EXPECT_EQ(seen_event, &event);
  EXPECT_EQ(seen_tag, 42);
  // a null event is handed through untouched; only plain actions classify it
  action_invoke(&tagged.action, nullptr);
  EXPECT_EQ(seen_calls, 2);
  EXPECT_EQ(seen_event, nullptr);
}

// Unbound keys and buttons are null actions or actions with no callback.
TEST_F(ActionInvokeTest, InvokeOfNullActionOrNullCallbackDoesNothing) {
  SDL_Event event = play_event(SDL_KEYDOWN);
  action_invoke(nullptr, &event);
  action_invoke(nullptr, nullptr);
  action_t empty = {nullptr};
  action_invoke(&empty, &event);
  action_invoke(&empty, nullptr);
  EXPECT_EQ(seen_calls, 0);
}

TEST(ActionDeathTest, InitWithNullFunctionDies) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  action_t action;
  EXPECT_DEATH(action_init(&action, nullptr), "action_init.*function != 0");
}

TEST(ActionDeathTest, PlainInitWithNullFunctionDies) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  action_plain_t plain;
  EXPECT_DEATH(action_plain_init(&plain, nullptr, EVENT_TRIGGER_STATE_PRESSED),
               "action_plain_init.*function != 0");
}

int plain_calls;
void plain_counter(void) {
  plain_calls++;
}

TEST(ActionDeathTest, NullEventDiesInTriggerState) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  action_plain_t plain;
  action_plain_init(&plain, plain_counter, EVENT_TRIGGER_STATE_PRESSED);
  // reached the way the dispatcher would, through a plain action
  EXPECT_DEATH(action_invoke(&plain.action, nullptr), "event_trigger_state.*event_ptr != 0");
  EXPECT_DEATH(action_plain_function(&plain.action, nullptr), "event_ptr != 0");
  EXPECT_DEATH(event_trigger_state(nullptr), "event_trigger_state.*event_ptr != 0");
}

class PlainActionTest : public ::testing::Test {
protected:
  void SetUp() override { plain_calls = 0; }
};

TEST_F(PlainActionTest, InitFillsAllThreeFields) {
  action_plain_t plain;
  memset(&plain, 0xff, sizeof plain);
  action_plain_init(&plain, plain_counter, EVENT_TRIGGER_STATE_RELEASED);
  EXPECT_EQ(plain.action.function, action_plain_function);
  EXPECT_EQ(plain.function, plain_counter);
  EXPECT_EQ(plain.trigger_state, EVENT_TRIGGER_STATE_RELEASED);
  // the record begins with its action
  EXPECT_EQ((void *)&plain.action, (void *)&plain);
}

// Every setting against every event type: the function runs exactly when the
// event's state is the one the plain action was set to.
TEST_F(PlainActionTest, FiresOnItsTriggerStateOnly) {
  const event_trigger_state_t settings[] = {EVENT_TRIGGER_STATE_PRESSED,
                                            EVENT_TRIGGER_STATE_RELEASED, EVENT_TRIGGER_STATE_NONE};
  for (event_trigger_state_t setting : settings) {
    action_plain_t plain;
    action_plain_init(&plain, plain_counter, setting);
    for (int type = 0; type < SDL_NUMEVENTS; type++) {
      SCOPED_TRACE(testing::Message() << "set to " << setting << ", event type " << type);
      SDL_Event event = play_event(type);
      plain_calls = 0;
      action_invoke(&plain.action, &event);
      EXPECT_EQ(plain_calls, expected_trigger_state(type) == setting ? 1 : 0);
    }
  }
}

// The press/release pairs that matter for bindings, spelled out.
TEST_F(PlainActionTest, PressAndReleasePairs) {
  struct Pair {
    int down;
    int up;
  };
  const Pair pairs[] = {
      {SDL_KEYDOWN, SDL_KEYUP},
      {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP},
      {SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP},
  };
  action_plain_t on_press;
  action_plain_t on_release;
  action_plain_init(&on_press, plain_counter, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&on_release, plain_counter, EVENT_TRIGGER_STATE_RELEASED);
  for (const Pair &pair : pairs) {
    SCOPED_TRACE(testing::Message() << "down " << pair.down << ", up " << pair.up);
    SDL_Event down = play_event(pair.down);
    SDL_Event up = play_event(pair.up);
    plain_calls = 0;
    action_invoke(&on_press.action, &down);
    EXPECT_EQ(plain_calls, 1);
    action_invoke(&on_press.action, &up);
    EXPECT_EQ(plain_calls, 1);
    plain_calls = 0;
    action_invoke(&on_release.action, &down);
    EXPECT_EQ(plain_calls, 0);
    action_invoke(&on_release.action, &up);
    EXPECT_EQ(plain_calls, 1);
  }
}

// The null checks on the action and its function come before the event check.
TEST_F(PlainActionTest, NullActionOrFunctionReturnsBeforeLookingAtEvent) {
  action_plain_function(nullptr, nullptr);
  SDL_Event event = play_event(SDL_KEYDOWN);
  action_plain_function(nullptr, &event);
  action_plain_t plain;
  action_plain_init(&plain, plain_counter, EVENT_TRIGGER_STATE_PRESSED);
  plain.function = nullptr;
  action_invoke(&plain.action, nullptr);
  action_invoke(&plain.action, &event);
  EXPECT_EQ(plain_calls, 0);
}

// The quit action ends the loop on whatever reaches it: press, release, the
// window's close request, anything else, even no event at all.
TEST(QuitActionTest, SetsDoneFlagOnEveryEvent) {
  const int types[] = {SDL_QUIT,  SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP, SDL_KEYDOWN,
                       SDL_KEYUP, SDL_MOUSEMOTION,   SDL_ACTIVEEVENT, SDL_USEREVENT};
  action_t quit;
  action_init(&quit, action_quit_function);
  for (int type : types) {
    SCOPED_TRACE(testing::Message() << "event type " << type);
    done_flag = 0;
    SDL_Event event = play_event(type);
    action_invoke(&quit, &event);
    EXPECT_EQ(done_flag, 1);
    // setting it again is harmless
    action_invoke(&quit, &event);
    EXPECT_EQ(done_flag, 1);
  }
  done_flag = 0;
  action_quit_function(nullptr, nullptr);
  EXPECT_EQ(done_flag, 1);
  done_flag = 0;
}

} // namespace
