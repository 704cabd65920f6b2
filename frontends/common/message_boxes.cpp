/*
 * Splits a box style into its button set and icon, and maps answers to names and back. The button
 * sets are shared constants, so ButtonsOf hands out references that stay valid for the whole run.
 */
#include "frontends/common/message_boxes.h"

namespace {
const BoxButtons kOk = {{kAnswerOk}, 1, kAnswerOk};
const BoxButtons kOkCancel = {{kAnswerOk, kAnswerCancel}, 2, kAnswerCancel};
// Closing the box counts as cancel, not as no.
const BoxButtons kYesNoCancel = {{kAnswerYes, kAnswerNo, kAnswerCancel}, 3, kAnswerCancel};
const BoxButtons kYesNo = {{kAnswerYes, kAnswerNo}, 2, kAnswerNo};

struct Named {
  int32_t answer;
  const char* name;
};
const Named kAnswerNames[] = {
    {kAnswerOk, "ok"}, {kAnswerCancel, "cancel"}, {kAnswerYes, "yes"}, {kAnswerNo, "no"}};
}  // namespace

const BoxButtons& ButtonsOf(uint32_t style) {
  // The two masks read separate digits: 0x41 gives OK and Cancel here and the information icon in
  // IconOf. Higher bits are ignored.
  switch (style & 0xF) {
    case kBoxOkCancel: return kOkCancel;
    case kBoxYesNoCancel: return kYesNoCancel;
    case kBoxYesNo: return kYesNo;
    default: return kOk;
  }
}

BoxIcon IconOf(uint32_t style) {
  switch (style & 0xF0) {
    case kBoxIconError: return BoxIcon::Error;
    case kBoxIconQuestion: return BoxIcon::Question;
    case kBoxIconWarning: return BoxIcon::Warning;
    case kBoxIconInformation: return BoxIcon::Information;
    default: return BoxIcon::None;
  }
}

bool Offers(const BoxButtons& buttons, int32_t answer) {
  // Stops at count because the unused slots of answers hold 0, which would otherwise match an
  // answer of 0.
  for (int32_t i = 0; i < buttons.count; ++i)
    if (buttons.answers[i] == answer) return true;
  return false;
}

const char* BoxKindName(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error: return "error";
    case BoxIcon::Question: return "question";
    case BoxIcon::Warning: return "warning";
    default: return "ok";
  }
}

const char* AnswerName(int32_t answer) {
  for (const Named& each : kAnswerNames)
    if (each.answer == answer) return each.name;
  return "";
}

int32_t AnswerNamed(std::string_view name) {
  // The match is exact, so "OK" or an empty word gives 0.
  for (const Named& each : kAnswerNames)
    if (name == each.name) return each.answer;
  return 0;
}
