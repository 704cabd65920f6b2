// Notifications of the folder tree and the content list, and key codes.
#pragma once
#include <cstdint>

#include "model/entry_table.h"

constexpr int32_t kTreeSelectionChanged = -451;  // TVN_SELCHANGEDW
constexpr int32_t kTreeKeyDown = -412;           // TVN_KEYDOWN

constexpr int32_t kListKeyDown = -155;      // LVN_KEYDOWN
constexpr int32_t kListClick = -2;          // NM_CLICK
constexpr int32_t kListColumnClick = -108;  // LVN_COLUMNCLICK
constexpr int32_t kListSetFocus = -7;       // NM_SETFOCUS
constexpr int32_t kListDoubleClick = -3;    // NM_DBLCLK

constexpr uint32_t kKeyBack = 8;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyDown = 40;

struct TreeNotification {
  int32_t code;
  TreeItem newItem;  // kTreeSelectionChanged: the new selection, null for none
  uint32_t key;      // kTreeKeyDown
};

struct ListNotification {
  int32_t code;
  uint32_t key;    // kListKeyDown
  int32_t item;    // kListDoubleClick: the row, -1 when not on a row
  int32_t column;  // kListColumnClick
};
