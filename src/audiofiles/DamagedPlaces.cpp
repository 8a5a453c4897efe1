/*
 * Folds the ascending numbers into runs, spells the runs out as names and joins these behind the
 * singular or plural word.
 */
#include "audiofiles/DamagedPlaces.h"

namespace {

// A reason is read by a person: past this many runs, the rest is a count.
constexpr size_t MaxNamedRuns = 12;

}   // namespace

std::string NameDamagedPlaces(const std::string& aSingular, const std::string& aPlural,
                              const std::vector<int64_t>& aNumbers)
{
    struct TRun {
        int64_t First, Last;
    };
    std::vector<TRun> runs;
    for (const int64_t n : aNumbers)
        if (!runs.empty() && runs.back().Last + 1 == n)
            runs.back().Last = n;
        else
            runs.push_back({n, n});
    std::vector<std::string> names;
    int64_t named = 0;
    for (const TRun& r : runs) {
        if (names.size() == MaxNamedRuns)
            break;
        // Counts numbers, not names: "1 to 13" is one name but 13 places.
        named += r.Last - r.First + 1;
        // A difference of 2 means three numbers: 1, 2, 3 give "1 to 3", while 10 and 11 stay two
        // names.
        if (r.Last - r.First >= 2)
            names.push_back(std::to_string(r.First) + " to " + std::to_string(r.Last));
        else
            for (int64_t n = r.First; n <= r.Last; ++n)
                names.push_back(std::to_string(n));
    }
    if (const int64_t rest = int64_t(aNumbers.size()) - named; rest > 0)
        names.push_back(std::to_string(rest) + " more");
    std::string text = aNumbers.size() == 1 ? aSingular : aPlural;
    // A single name takes the space, not "and"; an empty list leaves the plural word alone.
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? " " : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}
