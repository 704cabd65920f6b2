// The keys that choose a command from anywhere in the main window, beside
// the menus' mnemonics. Every front end binds these.
#pragma once
#include <cstddef>
#include <cstdint>

// Key codes are virtual-key codes (a letter is its upper-case ASCII code).
constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kKeyF5 = 0x74;

struct CommandKey {
  int32_t command;
  uint32_t key;
  bool control;  // held with Ctrl
};

extern const CommandKey kCommandKeys[];
extern const size_t kCommandKeyCount;
