// Names for index-addressed players: a number prefix put on by play place
// ("001 Intro.mp3", folders "01 Album") and taken off again, and the plan of
// renames for a folder or the whole tree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ops/player_profiles.h"

// The name without a number prefix: one to three digits and then a blank, a
// "-", "_" or "." with the blanks around it ("01 - Intro.mp3", "3. Intro.mp3",
// "007_Intro.mp3" give "Intro.mp3"). A name that is only a number and its
// extension ("001.mp3") or has no such prefix comes back as it is.
std::u16string WithoutNumberPrefix(const std::u16string& name);
// number in digits units (more when it needs them), a blank, then the name
// without its prefix; "001.mp3" for a name that is only a number.
std::u16string NumberedName(const std::u16string& name, int32_t number, int32_t digits);

struct NumberRename {
  int32_t entry;           // table index
  std::u16string folder;   // the parent, relative to the loaded root, "/" between names; "" for the root
  std::u16string oldName;
  std::u16string tempName;  // the name it holds between the two passes
  std::u16string newName;
};

enum NumberPlanProblem : int32_t {
  kPlanFine = 0,
  kPlanNameExists,  // a new name is taken by an entry that keeps its name, or by another new name
  kPlanPathTooLong,
};

struct NumberPlan {
  std::vector<NumberRename> renames;  // in table order
  int32_t problem = kPlanFine;
  int32_t problemEntry = -1;  // the entry whose new name cannot be had
  std::u16string problemName;
};

// Files of the folder at index numbered by their place among its files; with
// wholeTree also every folder directly in the root by its place among them
// and the files of every folder. remove: the prefixes taken off instead.
NumberPlan PlanNumbering(int32_t folder, int32_t wholeTree, int32_t remove, const PlayerLimits& limits);
