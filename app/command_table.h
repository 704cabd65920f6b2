// The command table: one row per menu command (app/command_rows.inc), from
// which the command ids, the dispatch, the menu state, every front end's
// menu and keys and the script's command ids are made. What the menus and
// keys need stands here at compile time; what a command does and when it is
// enabled is read through app/commands.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/notifications.h"
#include "app/texts.h"

// kCommandName = ID for every row.
#define COMMAND(id, name, ...) constexpr int32_t kCommand##name = id;
#include "app/command_rows.inc"
#undef COMMAND

// The menus a command stands in: the bar itself, its popups and theirs.
enum MenuId : int32_t { kInBar, kInFile, kInEdit, kInSort, kInBatchSort, kInTools };

// A command's key: a virtual-key code (a letter is its upper-case ASCII
// code) with the modifiers held.
constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kKeyF5 = 0x74;
constexpr uint32_t kKeyCodeMask = 0xFFFF;
constexpr uint32_t kKeyControl = 0x10000;
constexpr uint32_t kKeyAlt = 0x20000;
constexpr uint32_t kKeyInList = 0x40000;  // a key of the list alone, not of the whole window

struct CommandRow {
  int32_t id;
  TextId text;
  uint32_t key;  // 0: none
  MenuId menu;
  int32_t place;
};

constexpr CommandRow kCommandRows[] = {
#define COMMAND(id, name, text, key, enabled, acts, run, mode, menu, place) {id, text, key, menu, place},
#include "app/command_rows.inc"
#undef COMMAND
};
constexpr size_t kCommandRowCount = sizeof kCommandRows / sizeof kCommandRows[0];

constexpr int32_t kFirstCommand = 100;
// The highest id a row has.
constexpr int32_t kLastCommand = [] {
  int32_t last = kFirstCommand;
  for (const CommandRow& row : kCommandRows) last = row.id > last ? row.id : last;
  return last;
}();

// Each id stands in one row, at kFirstCommand or above.
static_assert([] {
  for (const CommandRow& a : kCommandRows) {
    if (a.id < kFirstCommand) return false;
    for (const CommandRow& b : kCommandRows)
      if (&a != &b && a.id == b.id) return false;
  }
  return true;
}());

// The row of a command id; null for an id that is none.
constexpr const CommandRow* FindCommand(int32_t id) {
  for (const CommandRow& row : kCommandRows)
    if (row.id == id) return &row;
  return nullptr;
}

// Whether a command has this id (a row of the table).
constexpr bool IsCommandId(int32_t id) { return FindCommand(id) != nullptr; }

// The command a key of the list chooses (a kKeyInList row); 0 for none.
constexpr int32_t ListKeyCommand(uint32_t key, bool alt) {
  const uint32_t pressed = kKeyInList | (alt ? kKeyAlt : 0) | key;
  for (const CommandRow& row : kCommandRows)
    if (row.key == pressed) return row.id;
  return 0;
}
