// How one scan attempt ended, as the scan loop decides it and the scan session
// records it.
//
//   matched                a live match; for an unlock scan the password was typed too
//   matchedButNotInjected  a live match in an unlock scan whose typing step typed nothing,
//                          or typed the password but left Return to the user
//   spoofSuspected         liveness denied the face
//   consistentlyWrongFace  the best-ranked identity failed the match rule for 2 s
//   noResolution           no pipeline, deadline, cancellation, a newer scan, or
//                          (unlock scans) a screen no longer locked
#pragma once

#include <string_view>

namespace orvanta {

enum class ScanOutcome { matched, matchedButNotInjected, spoofSuspected, consistentlyWrongFace, noResolution };

// The case name ("matchedButNotInjected"), as the "scan outcome=" log line writes it.
std::string_view scanOutcomeName(ScanOutcome outcome);

}  // namespace orvanta
