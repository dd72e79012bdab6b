#pragma once
// The documents the content harness stands in for, in the order of its first input byte.

#include <cstddef>

namespace brindel::fuzz {

inline constexpr const char* kContentNames[] = {"lessons.json",  "coded-registry.json", "conjugations.json",
                                                "geo.json",      "curriculum.json",     "fiches-engine.json",
                                                "fiches.json",   "cm1Exercises.json"};
inline constexpr std::size_t kRequiredDocuments = 7;  // the bank at the end is optional

}  // namespace brindel::fuzz
