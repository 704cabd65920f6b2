// The player profile in the window: the check's message (command 132), the
// count in the status bar and the question before a save.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ops/player_check.h"

// The profile's name as the user sees it.
const char16_t* PlayerProfileTitle(int32_t profile);
// One line of a message: what breaks, where, the limit.
std::u16string DescribePlayerBreak(const PlayerBreak& each);
// The first count lines, then one that tells how many more.
std::u16string DescribePlayerBreaks(const std::vector<PlayerBreak>& breaks, size_t count);
// The breaks of the profile in force in the subtree of the entry at root
// (0: the whole loaded tree).
std::vector<PlayerBreak> LoadedTreeBreaks(int32_t root = 0);

// Command 132: every break of the loaded tree in one message.
void ShowPlayerCheck();
// Before a save: 1 to go on (nothing breaks, or the user said yes). root
// is what the save's result holds: the whole tree for a save of the drive,
// the copied folder for a copy, which becomes the other drive's folder.
int32_t ConfirmPlayerLimitsBeforeSave(int32_t root = 0);
