// What a load offers when it finds the journal of a numbering that was cut
// off: to finish it (after a question); a journal it cannot read is named
// and left alone.
#pragma once
#include <cstdint>

// After the load's scan; 1 when anything on disk changed. The status text
// goes to outcome (kMaxPath units), empty when there is nothing to say.
int32_t OfferNumberingRecovery(char16_t* outcome);
