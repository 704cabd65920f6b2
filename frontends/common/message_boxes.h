// What a message box style asks for, as MessageBoxW reads it: the buttons
// (low four bits) and the icon (the next four), and the answers by name.
#pragma once
#include <cstdint>
#include <string_view>

#include "app/widgets.h"

constexpr uint32_t kBoxOkCancel = 0x1;
constexpr uint32_t kBoxIconInformation = 0x40;

struct BoxButtons {
  int32_t answers[3];  // one per button, in the order they stand; the first is the default
  int32_t count;
  int32_t dismissed;  // the answer of a box closed without a button (Escape)
};

enum class BoxIcon { None, Error, Question, Warning, Information };

// An unknown button set is OK alone.
const BoxButtons& ButtonsOf(uint32_t style);
BoxIcon IconOf(uint32_t style);
bool Offers(const BoxButtons& buttons, int32_t answer);

// The kind a script prints for a box: "warning", "error", "question", or "ok".
const char* BoxKindName(BoxIcon icon);
// "ok", "cancel", "yes", "no"; "" for any other.
const char* AnswerName(int32_t answer);
// The answer of one of those names, 0 for any other word.
int32_t AnswerNamed(std::string_view name);
