// The input state and its handlers, driven as the game window would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loop/input_state.h"
#include "core/loading/game_settings.h"
#include "tests/support/fixtures/close_button_watch.h"

namespace {

class InputStateTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh InputState with the close button acting as Escape and an empty
  // synthetic queue, and only then installs the handlers that the close query and the synthetic
  // input go through.
  void SetUp() override {
    g_input = InputState();
    g_settings.close_as_escape = true;
    ClearSyntheticInput();
    InstallInputHandlers();
  }
  // Resetting the settings stops the close_as_escape value set here, or changed in a test, from
  // reaching later suites.
  void TearDown() override { ResetGameSettings(g_settings); }
  // Sends each byte as character input only, so no key goes down or up.
  static void Type(const std::string& text) {
    for (char c : text) InputKeyPress(c);
  }

  // Counts close-button firings; the close tests expect 0 while the button acts as Escape and 1
  // once it does not.
  CCloseButtonWatch close_button_;
};

TEST_F(InputStateTest, KeyboardStringKeepsTheLast1024BeforeAdding) {
  // Each character first cuts the string to its last 1024 bytes and then appends itself, so the
  // length settles at 1025: the 1025th and every later character keep 1024 and add one.
  Type(std::string(1030, 'x'));
  EXPECT_EQ(GetKeyboardString().size(), 1025u);
  // The next character cuts to the last 1024 first, then adds itself.
  SetKeyboardString("a" + std::string(1024, 'x'));
  // The 1025-byte string loses its leading "a" to the cut before "z" is appended.
  InputKeyPress('z');
  EXPECT_EQ(GetKeyboardString(), std::string(1024, 'x') + "z");
  // A string set longer by the game is cut at the next character too.
  SetKeyboardString(std::string(5000, 'q'));
  // Setting the string does not cut it; the cut waits for the next character.
  EXPECT_EQ(GetKeyboardString().size(), 5000u);
  InputKeyPress(8);
  // Backspace also cuts first: 5000 becomes 1024, then one byte is removed, leaving 1023.
  EXPECT_EQ(GetKeyboardString(), std::string(1023, 'q'));
}

TEST_F(InputStateTest, BackspaceAndControlCharacters) {
  // Backspace on an empty string leaves it empty but still becomes the last character.
  InputKeyPress(8);
  EXPECT_EQ(GetKeyboardString(), "");
  EXPECT_EQ(GetKeyboardLastChar(), 8);
  Type("ab");
  InputKeyPress(8);
  EXPECT_EQ(GetKeyboardString(), "a");
  // Carriage return, tab, escape and 0x01 become the last character but are not appended, so the
  // string stays "a".
  for (char c : {'\r', '\t', '\x1b', '\x01'}) {
    InputKeyPress(c);
    EXPECT_EQ(GetKeyboardLastChar(), c);
  }
  // Bytes of the upper half are characters, not control characters.
  InputKeyPress(static_cast<char>(0xE9));
  InputKeyPress(static_cast<char>(0x80));
  EXPECT_EQ(GetKeyboardString(), "a\xE9\x80");
}

TEST_F(InputStateTest, HeldKeyIsPressedOnceAndStaysDownAcrossSteps) {
  // The first down both holds the key and marks it pressed for this step.
  InputKeyDown(65);
  EXPECT_TRUE(IsKeyPressed(65));
  ResetStepInput();
  // A second down while held is not a new press.
  InputKeyDown(65);  // auto-repeat
  EXPECT_FALSE(IsKeyPressed(65));
  EXPECT_TRUE(IsKeyDown(65));
  EXPECT_EQ(GetKeyboardKey(), 65);
  // Release clears the current key to 0, while the last key keeps 65.
  InputKeyUp(65);
  EXPECT_FALSE(IsKeyDown(65));
  EXPECT_TRUE(IsKeyReleased(65));
  EXPECT_EQ(GetKeyboardKey(), 0);
  EXPECT_EQ(GetKeyboardLastKey(), 65);
}

TEST_F(InputStateTest, PressAndReleaseWithinOneStepShowBoth) {
  InputKeyDown(32);
  InputKeyUp(32);
  EXPECT_TRUE(IsKeyPressed(32));
  EXPECT_TRUE(IsKeyReleased(32));
  EXPECT_FALSE(IsKeyDown(32));
}

TEST_F(InputStateTest, ReleasingAnotherKeyKeepsKeyboardKey) {
  // The current key follows the latest down, and releasing an older key leaves it there.
  InputKeyDown(37);
  InputKeyDown(38);
  InputKeyUp(37);
  EXPECT_EQ(GetKeyboardKey(), 38);
  EXPECT_TRUE(IsKeyDown(38));
}

TEST_F(InputStateTest, KeyMapRedirectsAndDropsKeysMappedOutOfRange) {
  // The map is applied on both down and up, so all state is recorded under 66.
  SetKeyMap(65, 66);
  InputKeyDown(65);
  EXPECT_TRUE(IsKeyDown(66));
  EXPECT_FALSE(IsKeyDown(65));
  EXPECT_EQ(GetKeyboardLastKey(), 66);
  InputKeyUp(65);
  EXPECT_TRUE(IsKeyReleased(66));

  // A target outside 0..255 is stored as given, but down on 67 records nothing; the last key stays
  // 66.
  SetKeyMap(67, 300);  // stored unchanged; such a key is not recorded
  EXPECT_EQ(GetKeyMap(67), 300);
  InputKeyDown(67);
  EXPECT_EQ(GetKeyboardLastKey(), 66);
  SetKeyMap(68, -1);
  InputKeyDown(68);
  EXPECT_EQ(GetKeyboardLastKey(), 66);
  // The current key is 0 because 66 was released above and nothing since was recorded.
  EXPECT_EQ(GetKeyboardKey(), 0);

  // A source outside 0..255 cannot be mapped, and reading it gives the key itself back.
  SetKeyMap(300, 5);  // out-of-range source: ignored
  EXPECT_EQ(GetKeyMap(300), 300);
  EXPECT_EQ(GetKeyMap(-7), -7);

  ClearInput();  // keeps the map
  EXPECT_EQ(GetKeyMap(65), 66);
  ResetKeyMap();
  for (int32_t k : {0, 65, 67, 255}) EXPECT_EQ(GetKeyMap(k), k);
}

TEST_F(InputStateTest, SettersAndQueriesIgnoreOutOfRangeValues) {
  struct Case {
    void (*set)(int32_t);
    int32_t (*get)();
    int32_t low, high;
  };
  const Case cases[] = {
      {SetKeyboardLastKey, GetKeyboardLastKey, 0, 255},
      {SetKeyboardKey, GetKeyboardKey, 0, 255},
      {SetMouseLastButton, GetMouseLastButton, 1, 3},
      {SetMouseButton, GetMouseButton, 1, 3},
  };
  // Each value outside its range is dropped, so the getter still shows the high value; the low
  // bound itself is accepted.
  for (const Case& c : cases) {
    c.set(c.high);
    c.set(c.low - 1);
    c.set(c.high + 1);
    EXPECT_EQ(c.get(), c.high);
    c.set(c.low);
    EXPECT_EQ(c.get(), c.low);
  }
  // Keys outside 0..255 answer false everywhere, and clearing one is harmless.
  for (int32_t k : {-1, 256, 100000}) {
    EXPECT_FALSE(IsKeyDown(k) || IsKeyPressed(k) || IsKeyReleased(k));
    ClearKey(k);
  }
  for (int32_t b : {-1, 0, 4}) {
    EXPECT_FALSE(IsMouseButtonDown(b) || IsMouseButtonPressed(b) || IsMouseButtonReleased(b));
    ClearMouseButton(b);
  }
}

TEST_F(InputStateTest, MouseButtonsAndWheel) {
  InputMouseDown(2);
  EXPECT_EQ(GetMouseLastButton(), 2);
  EXPECT_EQ(GetMouseButton(), 2);
  EXPECT_TRUE(IsMouseButtonDown(2) && IsMouseButtonPressed(2));
  // A button outside 1..3 is recorded as button 1.
  InputMouseDown(7);  // any other button counts as the left one
  EXPECT_TRUE(IsMouseButtonDown(1));
  EXPECT_EQ(GetMouseLastButton(), 1);
  // Unlike a released key, releasing button 2 sets the current button to 0 even though button 1 is
  // still down.
  InputMouseUp(2);
  EXPECT_EQ(GetMouseButton(), 0);
  EXPECT_TRUE(IsMouseButtonReleased(2));
  EXPECT_TRUE(IsMouseButtonDown(1));
  EXPECT_TRUE(InputMouseWheelUp());
  EXPECT_TRUE(IsWheelUp());
  EXPECT_FALSE(IsWheelDown());
  ClearMouseButton(1);
  EXPECT_FALSE(IsMouseButtonDown(1) || IsMouseButtonPressed(1));
}

TEST_F(InputStateTest, ResetStepInputKeepsWhatIsHeld) {
  InputKeyDown(41);
  InputKeyUp(41);
  InputKeyDown(40);
  InputMouseDown(3);
  InputMouseWheelDown();
  // Per-step input (pressed, released, wheel) is dropped; held keys and buttons, and the current
  // key and button, remain.
  ResetStepInput();
  EXPECT_TRUE(IsKeyDown(40));
  EXPECT_FALSE(IsKeyPressed(40) || IsKeyReleased(41));
  EXPECT_TRUE(IsMouseButtonDown(3));
  EXPECT_FALSE(IsMouseButtonPressed(3));
  EXPECT_FALSE(IsWheelDown());
  EXPECT_EQ(GetKeyboardKey(), 40);
  EXPECT_EQ(GetMouseButton(), 3);

  InputKeyPress('k');
  // ClearInput drops everything, held state included; the sum below is 0 only if all four values
  // are 0.
  ClearInput();
  EXPECT_FALSE(IsKeyDown(40) || IsMouseButtonDown(3));
  EXPECT_EQ(GetKeyboardString(), "");
  EXPECT_EQ(GetKeyboardLastChar(), 0);
  EXPECT_EQ(GetKeyboardLastKey() + GetKeyboardKey() + GetMouseLastButton() + GetMouseButton(), 0);
}

TEST_F(InputStateTest, CloseButtonActsAsEscapeUntilEscapeIsReleased) {
  // The close query returns false and holds Escape without a press, as if it were already down.
  EXPECT_FALSE(InputCloseQuery());
  EXPECT_TRUE(IsKeyDown(27));
  EXPECT_FALSE(IsKeyPressed(27));
  EXPECT_EQ(GetKeyboardKey(), 27);
  EXPECT_EQ(GetKeyboardLastKey(), 27);
  EXPECT_EQ(close_button_.Fired(), 0);
  // Escape stays held across steps until an explicit release.
  ResetStepInput();
  EXPECT_TRUE(IsKeyDown(27));
  InputKeyUp(27);
  EXPECT_FALSE(IsKeyDown(27));

  // With the setting off, the query fires the close button once and leaves Escape untouched.
  g_settings.close_as_escape = false;
  EXPECT_FALSE(InputCloseQuery());
  EXPECT_EQ(close_button_.Fired(), 1);
  EXPECT_FALSE(IsKeyDown(27));
}

TEST_F(InputStateTest, SynthesisedKeysArriveThroughTheHandlers) {
  SetKeyMap(90, 89);
  // 321 keeps its low 8 bits and arrives as key 65.
  ASSERT_TRUE(QueueSyntheticKeyPress(256 + 65));  // only the low 8 bits count
  // The key map applies to synthetic keys, so 90 arrives as 89.
  ASSERT_TRUE(QueueSyntheticKeyPress(90));
  ASSERT_TRUE(QueueSyntheticKeyRelease(65));
  EXPECT_FALSE(IsKeyDown(65));  // nothing before the queue is handled
  ProcessSyntheticInput();
  EXPECT_EQ(CountSyntheticInput(), 0u);
  EXPECT_TRUE(IsKeyPressed(65) && IsKeyReleased(65));
  EXPECT_TRUE(IsKeyDown(89));
  // Key presses also type characters, here lower-case "a" and "z".
  EXPECT_EQ(GetKeyboardString(), "az");
  EXPECT_FALSE(IsSyntheticKeyHeld(65));

  QueueSyntheticKeyPress(16);
  QueueSyntheticKeyPress('B');
  QueueSyntheticKeyPress('1');
  ProcessSyntheticInput();
  EXPECT_EQ(GetKeyboardString(), "azB!");
  // Holding 16 types "B" and turns "1" into "!"; the held check compares the full value, so 16 +
  // 256 is not held.
  EXPECT_TRUE(IsSyntheticKeyHeld(16));
  EXPECT_FALSE(IsSyntheticKeyHeld(16 + 256));
}

TEST_F(InputStateTest, SyntheticQueueIsBounded) {
  size_t queued = 0;
  while (QueueSyntheticInput(SyntheticInputKind::Character, 'x')) ++queued;
  // The queue stops accepting at kSyntheticInputLimit, and key presses are refused too.
  EXPECT_EQ(queued, kSyntheticInputLimit);
  EXPECT_FALSE(QueueSyntheticKeyPress(65));
  ProcessSyntheticInput();
  // Draining the full queue of characters leaves kKeyboardStringLimit + 1 bytes, by the cut rule
  // above.
  EXPECT_EQ(GetKeyboardString().size(), kKeyboardStringLimit + 1);
  EXPECT_TRUE(QueueSyntheticKeyPress(65));
}

}  // namespace
