/*
 * Installs the front end's table by pointer, so it must outlive its use; null aborts.
 */
#include "app/widgets.h"

#include <cstdio>
#include <cstdlib>

const WidgetServices* widgetServices = nullptr;

void InstallWidgets(const WidgetServices* services) {
  if (services == nullptr) {
    std::fputs("InstallWidgets: no table\n", stderr);
    std::abort();
  }
  widgetServices = services;
}
