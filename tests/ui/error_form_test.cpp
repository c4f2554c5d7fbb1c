// The error window: its layout, how reports pile up, and the player's answers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/clipboard.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/memo.h"
#include "script/error_report.h"
#include "windows/error_window.h"
#include "tests/support/fixtures/scripted_error_form.h"
#include "tests/support/fixtures/sdl_events.h"

using namespace ui;

namespace {

// The separator of 43 underscores that, as the expected lines show, comes after a blank line ahead
// of every report.
const std::string kRule(43, '_');

class ErrorFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartVideo();
    // GetErrorForm hands back the same form to every test, so its list is emptied first or reports
    // left by earlier tests would upset the line counts.
    form().ClearBtnClick();
  }
  static TErrorForm& form() { return GetErrorForm(); }
  // Queued, not performed: the click lands 10 pixels inside the button once the window next runs.
  static void ClickOn(const Button* b) { uitest::PushClick(b->rect.x + 10, b->rect.y + 10); }
};

}  // namespace

TEST_F(ErrorFormTest, LayoutCaptionsAndHints) {
  Dialog& d = form().ErrorForm();
  EXPECT_EQ(d.caption, "Error Messages");
  EXPECT_EQ(d.client_width, 499);
  EXPECT_EQ(d.client_height, 361);
  EXPECT_EQ(form().ErrorMemo->rect, (Rect{8, 8, 481, 305}));
  EXPECT_TRUE(form().ErrorMemo->read_only);
  EXPECT_FALSE(form().ErrorMemo->WantsReturn());
  EXPECT_EQ(form().ErrorMemo->font.family, "Courier New");
  EXPECT_EQ(form().ErrorMemo->font.pixel_size, 12);
  struct Expect {
    const Button* button;
    int x;
    const char* caption;
    const char* hint;
  } buttons[] = {
      {form().AbortBtn, 8, "&Abort", "Abort the execution of the game"},
      {form().IgnoreBtn, 96, "&Ignore", "Ignore the error and continue the game"},
      {form().CopyBtn, 328, "&Copy", "Copy the error messages to the clipboard"},
      {form().ClearBtn, 416, "C&lear", "Clear the list of error messages"},
  };
  for (const auto& e : buttons) {
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.button->rect, (Rect{e.x, 328, 75, 25}));
    EXPECT_EQ(e.button->caption, e.caption);
    EXPECT_EQ(e.button->hint, e.hint);
    EXPECT_TRUE(e.button->show_hint);
  }
  EXPECT_EQ(d.DefaultButton(), form().AbortBtn);
  EXPECT_EQ(form().AbortBtn->modal_result, kMrAbort);
  EXPECT_EQ(form().IgnoreBtn->modal_result, kMrIgnore);
  EXPECT_EQ(d.close_result, kMrAbort);
}

TEST_F(ErrorFormTest, ReportsAccumulateUnderARuleAndScrollToTheEnd) {
  form().AppendReport("ERROR in\r\naction number 1\r\n\r\nbad thing");
  // Lines break at a lone \r as well as at \r\n, and the trailing \n adds no empty line, as the
  // expected list ends at "line".
  form().AppendReport("second\rline\n");
  EXPECT_EQ(form().ErrorMemo->Lines(),
            (std::vector<std::string>{"", kRule, "ERROR in", "action number 1", "", "bad thing", "", kRule,
                                      "second", "line"}));
  for (int i = 0; i < 40; ++i) form().AppendReport("more");
  const Memo& memo = *form().ErrorMemo;
  // After 42 reports the view sits at the end: the top line plus the lines on view reach the last
  // display line.
  EXPECT_EQ(memo.TopLine() + memo.VisibleLineCount(), static_cast<int>(memo.DisplayLines().size()));
  EXPECT_GT(memo.TopLine(), 0);
}

// Each case queues its input; ShowErrorForm then appends the case text as a report and runs the
// window until that input answers, true meaning Abort.
TEST_F(ErrorFormTest, AnswersFromTheWindow) {
  struct Case {
    const char* what;
    std::function<void()> input;
    bool allow_ignore;
    bool abort;
  } cases[] = {
      {"Ignore clicked", [] { ClickOn(form().IgnoreBtn); }, true, false},
      {"Abort clicked", [] { ClickOn(form().AbortBtn); }, true, true},
      {"Return: Abort is the default", [] { uitest::PushKey(SDLK_RETURN); }, true, true},
      {"Alt+I", [] { uitest::PushKey(SDLK_i, KMOD_LALT); }, true, false},
      {"window closed", [] { uitest::PushWindowClose(); }, true, true},
      // Escape is not an answer; with nothing else queued the headless window gives up as closing would.
      {"Escape", [] { uitest::PushKey(SDLK_ESCAPE); }, true, true},
      {"no Ignore offered", [] {
         ClickOn(form().IgnoreBtn);
         uitest::PushKey(SDLK_i, KMOD_LALT);
       }, false, true},
  };
  // Each case text is a single line, so each report adds three lines (blank, rule, text): 7 cases
  // give 21.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.input();
    EXPECT_EQ(ShowErrorForm(c.what, c.allow_ignore), c.abort);
    // The Ignore button is shown only when ignoring is allowed.
    EXPECT_EQ(form().IgnoreBtn->visible, c.allow_ignore);
  }
  // Every report stayed in the list.
  EXPECT_EQ(form().ErrorMemo->Lines().size(), 3u * std::size(cases));
}

TEST_F(ErrorFormTest, CopyPutsTheListOnTheClipboardAndKeepsTheView) {
  for (int i = 0; i < 30; ++i) form().AppendReport("message " + std::to_string(i));
  form().ErrorMemo->ScrollToLine(7);
  // Copy and Ignore are both queued and are played in order inside ShowErrorForm, after the new
  // report was appended and scrolled to the end.
  ClickOn(form().CopyBtn);
  ClickOn(form().IgnoreBtn);
  EXPECT_FALSE(ShowErrorForm("last\r\nwords", true));
  const std::string expected = form().ErrorMemo->Text();
  EXPECT_EQ(ClipboardGetText(), expected);
  EXPECT_NE(expected.find("\r\nlast\r\nwords"), std::string::npos);
  // The list begins with the blank line and the rule of the first report.
  EXPECT_EQ(expected.rfind("\r\n" + kRule + "\r\nmessage 0\r\n", 0), 0u);
  EXPECT_FALSE(form().ErrorMemo->AllSelected());
  // The copy came after the new report scrolled to the end; the view stays there.
  const Memo& memo = *form().ErrorMemo;
  EXPECT_EQ(memo.TopLine(), memo.Bar().MaxPosition());
  form().ErrorMemo->ScrollToLine(7);
  // Called directly, outside a running window, the copy leaves a scrolled view where it was.
  form().CopyBtnClick();
  EXPECT_EQ(form().ErrorMemo->TopLine(), 7);
}

TEST_F(ErrorFormTest, ClearEmptiesTheListForTheNextReport) {
  form().AppendReport("old");
  ClickOn(form().ClearBtn);  // clears what is shown, the current report too
  ClickOn(form().IgnoreBtn);
  // Clear was played while "current" was on show, so nothing is left.
  EXPECT_FALSE(ShowErrorForm("current", true));
  EXPECT_TRUE(form().ErrorMemo->Lines().empty());
  ClickOn(form().IgnoreBtn);
  EXPECT_FALSE(ShowErrorForm("next", true));
  EXPECT_EQ(form().ErrorMemo->Lines(), (std::vector<std::string>{"", kRule, "next"}));
}

TEST_F(ErrorFormTest, ScriptedAnswererTakesTheReportersWindowWhileItLives) {
  // Kept to show that leaving each scope puts the reporter's output back as it was.
  const RErrorOutput before = ErrorOutput();
  {
    ScriptedErrorForm scripted({false, true});
    const auto answer = ErrorOutput().window;
    EXPECT_FALSE(answer("one", true));
    EXPECT_TRUE(answer("two", true));
    EXPECT_TRUE(answer("three", true));  // past the list: the fixed answer
    // A report that cannot be ignored is answered Abort, in both uses here whatever the scripted
    // list.
    EXPECT_TRUE(answer("fatal", false));
    ASSERT_EQ(scripted.Calls().size(), 4u);
    EXPECT_EQ(scripted.Calls()[0].text, "one");
    EXPECT_FALSE(scripted.Calls()[3].allow_ignore);
    EXPECT_TRUE(form().ErrorMemo->Lines().empty());  // the window was not used
  }
  {
    // An empty list with the fixed answer false: every report that can be ignored is ignored.
    ScriptedErrorForm always_ignore({}, false);
    const auto answer = ErrorOutput().window;
    EXPECT_FALSE(answer("x", true));
    EXPECT_TRUE(answer("x", false));  // ignoring is not on offer
  }
  // Gone again: the reporter's plug is as before, and the real window
  // answers (here closing itself headless).
  EXPECT_EQ(ErrorOutput().window, before.window);
  EXPECT_EQ(ErrorOutput().settings, before.settings);
  EXPECT_TRUE(ShowErrorForm("real", true));
  // The list was emptied in SetUp and the scripted answerers never used the window, so this one
  // report gives three lines.
  EXPECT_EQ(form().ErrorMemo->Lines().size(), 3u);
}

// The window's report reaches standard error through the reporter, before
// the window is asked: without a display the window answers Abort, and so
// does it when VANTREL_MESSAGES=stderr asks for no windows at all.
TEST(ErrorFormFallback, WithoutADisplayOrWithMessagesOnStandardErrorTheReportIsReadThereAsAbort) {
  // In the threadsafe style the child re-executes the test binary, so each putenv and reporter
  // set-up happens in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* variable : {"SDL_VIDEODRIVER=dummy", "VANTREL_MESSAGES=stderr"}) {
    // The child exits 0 only if the report started an abort, and its standard error must carry the
    // report with each \r\n turned into \n.
    EXPECT_EXIT(
        {
          putenv(const_cast<char*>(variable));
          SetErrorOutput({nullptr, ShowErrorForm, true});
          ReportError("ERROR in\r\naction number 2\r\n\r\nboom", false);
          std::exit(ErrorAbortUnderway() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ERROR in\naction number 2\n\nboom")
        << variable;
  }
}
