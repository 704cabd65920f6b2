// The script front end's state beside its in-memory window: the queued
// answers and what it prints. Every access holds uiMutex.
#pragma once
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "frontends/common/memory_window.h"

struct ScriptAnswers {
  std::deque<int32_t> answers;
  std::deque<std::string> choices;  // "" means cancel
  int32_t abortAfterSteps = -1;
};

extern ScriptAnswers scriptAnswers;
extern std::ostream* scriptOutput;

// The script's widgets table installed: the window in memory with the
// script's boxes, pickers and processes. Before the first call.
void InstallScriptWidgets();
// A fresh window and no queued answers.
void ResetScriptWindow();
// Writes one record (FormatRecord) to the script's output.
void PrintRecord(const std::vector<std::string>& fields);
std::string ToUtf8(const std::u16string& text);
std::string ToUtf8(const char16_t* text);
// Chooses a menu command as a user would: a greyed one prints "greyed N".
void ChooseMenuCommand(int32_t command);
// abort-after N: each progress step is counted, and Abort chosen after the Nth.
void ArmAbortAfter(int32_t steps);
