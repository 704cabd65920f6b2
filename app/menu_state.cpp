/*
 * Each setter changes its state before calling UpdateMenuState, which asks CommandEnabled for
 * every row of kCommandRows and redraws the menu once, after the loop.
 */
#include "app/menu_state.h"

#include "app/command_guards.h"
#include "app/command_table.h"
#include "app/widgets.h"
#include "model/app_state.h"

void UpdateMenuState() {
  for (const CommandRow& row : kCommandRows) widgetServices->MenuSetEnabled(row.id, CommandEnabled(row.id) ? 1 : 0);
  widgetServices->MenuRedraw();
}

void SetBusy(int32_t on) {
  busy = on ? 1 : 0;
  abortAllowed = busy;
  UpdateMenuState();
}

void DisableAbortItems() {
  abortAllowed = 0;
  UpdateMenuState();
}
