#pragma once
// The places a reader found damaged, named for a reason: "block 7", "blocks 10, 11 and 50",
// "ZOD frames 1 to 13"; runs of three or more are joined, and a long list ends with a count.
#include <cstdint>
#include <string>
#include <vector>

// Numbers must be ascending and distinct. Plural is used for more than one place.
std::string NameDamagedPlaces(const std::string& aSingular, const std::string& aPlural,
                              const std::vector<int64_t>& aNumbers);
