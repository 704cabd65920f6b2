/*
 * Checks how a box style becomes a set of offered answers, an icon and the answer of a dismissed
 * box, and how answers translate to names and back. One test sends each style through ButtonsOf
 * and IconOf and then compares what Offers and BoxKindName make of the results. The other takes
 * the four answers through AnswerName and AnswerNamed, then tries input that neither knows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontends/common/message_boxes.h"

namespace {

// Reads only the first count entries of the array, so whatever stands behind them does not matter.
std::vector<int32_t> Answers(const BoxButtons& buttons) {
  return std::vector<int32_t>(buttons.answers, buttons.answers + buttons.count);
}

TEST(MessageBoxes, StyleGivesButtonsIconAndTheAnswerOfADismissedBox) {
  struct Case {
    uint32_t style;
    std::vector<int32_t> answers;
    int32_t dismissed;
    BoxIcon icon;
    std::string kind;  // as a script prints it
  };
  const Case cases[] = {
      {kBoxOk | kBoxIconWarning, {kAnswerOk}, kAnswerOk, BoxIcon::Warning, "warning"},
      {kBoxOk | kBoxIconError, {kAnswerOk}, kAnswerOk, BoxIcon::Error, "error"},
      {kBoxOk, {kAnswerOk}, kAnswerOk, BoxIcon::None, "ok"},
      {kBoxYesNoCancel | kBoxIconQuestion, {kAnswerYes, kAnswerNo, kAnswerCancel}, kAnswerCancel,
       BoxIcon::Question, "question"},
      {kBoxOkCancel | kBoxIconInformation, {kAnswerOk, kAnswerCancel}, kAnswerCancel, BoxIcon::Information,
       "ok"},
      {kBoxYesNo | kBoxIconQuestion, {kAnswerYes, kAnswerNo}, kAnswerNo, BoxIcon::Question, "question"},
      {0x2 | 0x50, {kAnswerOk}, kAnswerOk, BoxIcon::None, "ok"},  // sets this program has no use for
      {kBoxYesNoCancel | kBoxIconWarning | 0x100, {kAnswerYes, kAnswerNo, kAnswerCancel}, kAnswerCancel,
       BoxIcon::Warning, "warning"},  // bits above the icon do not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    const BoxButtons& buttons = ButtonsOf(c.style);
    EXPECT_EQ(Answers(buttons), c.answers);
    EXPECT_EQ(buttons.dismissed, c.dismissed);
    EXPECT_TRUE(Offers(buttons, buttons.dismissed));
    // Asks about all four answers, so that one the box does not offer must be refused as well.
    for (int32_t answer : {kAnswerOk, kAnswerCancel, kAnswerYes, kAnswerNo})
      EXPECT_EQ(Offers(buttons, answer), std::find(c.answers.begin(), c.answers.end(), answer) != c.answers.end())
          << answer;
    EXPECT_EQ(IconOf(c.style), c.icon);
    EXPECT_EQ(BoxKindName(IconOf(c.style)), c.kind);
  }
}

TEST(MessageBoxes, AnswersByName) {
  const struct {
    int32_t answer;
    const char* name;
  } named[] = {{kAnswerOk, "ok"}, {kAnswerCancel, "cancel"}, {kAnswerYes, "yes"}, {kAnswerNo, "no"}};
  for (const auto& each : named) {
    EXPECT_STREQ(AnswerName(each.answer), each.name);
    EXPECT_EQ(AnswerNamed(each.name), each.answer);
  }
  // Names match exactly: a capital, a trailing blank or an empty name gives 0, which is none of
  // the four answers.
  for (const char* other : {"", "Yes", "okay", "abort", "yes "}) EXPECT_EQ(AnswerNamed(other), 0) << other;
  for (int32_t other : {0, 3, 4, 5, 8}) EXPECT_STREQ(AnswerName(other), "") << other;
}

}  // namespace
