// What a load offers when it finds what an interrupted save or copy left:
// its journals (followed, after a question), journals it cannot follow
// (named, and left alone), and work folders without a journal (their
// contents put back, after a question).
#pragma once
#include <cstdint>

// After the scan; returns 1 when anything on disk changed, so that the
// target is scanned again. The text for status part 0 goes to outcome
// (kMaxPath units), empty when there is nothing to say.
int32_t OfferRecovery(char16_t* outcome);
