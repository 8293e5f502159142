// Case names of the scan outcomes.
#include "unlock/scan_outcome.h"

namespace orvanta {

std::string_view scanOutcomeName(ScanOutcome outcome) {
    switch (outcome) {
        case ScanOutcome::matched: return "matched";
        case ScanOutcome::matchedButNotInjected: return "matchedButNotInjected";
        case ScanOutcome::spoofSuspected: return "spoofSuspected";
        case ScanOutcome::consistentlyWrongFace: return "consistentlyWrongFace";
        case ScanOutcome::noResolution: return "noResolution";
    }
    // Reached only by a value outside the five enumerators, for example one cast from an integer.
    // Such a value is named "noResolution".
    return "noResolution";
}

}  // namespace orvanta
