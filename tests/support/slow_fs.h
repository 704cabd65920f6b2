// Test double behind the file-services port: a drive that answers slowly,
// as a cheap memory card does. Wraps the services in use; every call that
// reads the drive (a listing's start, attributes, opens, reads, seeks, the
// drive's questions) first waits for the delay. Listing the next entry,
// closing and the changing calls go straight through. Opens of files can
// also be held at a gate, and the paths opened are recorded in order.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "platform/fs.h"

void InstallSlowDrive(std::chrono::microseconds delay);
void RemoveSlowDrive();  // restores what was wrapped; the gate must be open
void SetSlowDriveDelay(std::chrono::microseconds delay);

// While held, OpenRead waits (after its delay) until the gate is released.
void HoldFileOpens();
void ReleaseFileOpens();
int FileOpensWaiting();
// The paths OpenRead was called with since the install, UTF-8, in order.
std::vector<std::string> OpenedPaths();
