// Whether a save's folders can take their entries back, in the directory
// slots of ops/directory_slots.h. A FAT12/16 root has a fixed number of
// slots, any other FAT folder at most 65,536; an exFAT folder 256 MiB of them.
#pragma once
#include <cstdint>
#include <vector>

#include "ops/directory_slots.h"
#include "ops/save_passes.h"
#include "platform/fs.h"

struct RoomShortage {
  char16_t folder[kMaxPath];
  int64_t needed;     // slots the run's refill of it takes at its peak
  int64_t available;  // slots the folder can hold
};

// Every folder the run refills can take its entries back: the folder they
// are written into (with what it keeps that the table leaves out, the work
// folder on its way to the front, and the journal), each folder made anew,
// and the work folders. 0 with *shortage naming the first that cannot;
// folders whose geometry is not known are not held against the run.
int32_t RefillFits(const SaveRun& run, RoomShortage* shortage);
