// What the user does in the window that is not a menu command: the tree's
// and the list's notifications and the main window's keys.
#pragma once
#include <cstdint>

#include "app/notifications.h"

void OnTreeNotify(const TreeNotification& notification);
void OnListNotify(const ListNotification& notification);
void OnMainWindowKey(uint32_t key);  // WM_KEYDOWN
