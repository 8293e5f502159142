// The --smallest switch every benchmark program takes: with it each part (a
// timing with its repetitions, a search over many photos, a clip set, whole
// unlocks) runs once on the fewest inputs that still take it through all of
// its code. That checks that the program still runs (ctest does so, label
// `bench`); the figures it prints then mean nothing.
//
//   int main(int argc, char** argv) {
//       const bool smallest = orvanta::takeSmallestSwitch(argc, argv);
//       benchmark::Initialize(&argc, argv);   // sees the other arguments only
//       ...
//   }
#pragma once

#include <cstring>

namespace orvanta {

inline constexpr const char* smallestSwitch = "--smallest";

// Whether the arguments hold --smallest; removes it from them.
inline bool takeSmallestSwitch(int& argc, char** argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], smallestSwitch) == 0) {
            found = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    if (kept < argc) argv[kept] = nullptr;
    argc = kept;
    return found;
}

}  // namespace orvanta
