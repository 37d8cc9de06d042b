// Initiative keys: comparison, the participant's key and the steps of a round.
#include "TtGameLib/ttInitiative.h"

#include <algorithm>
#include <cmath>

#include "TtGameLib/ttScan.h"

namespace {

// Half of the tie-break's step of 1/10000, well above the rounding of "%f"
// and of a single-precision key below 1000.
constexpr double kTolerance = 0.00005;

}  // namespace

// Half a step still separates neighbouring tie-breaks: 12.0015 and 12.0016 differ by 0.0001 and
// count as two turns.
bool ttSameInitiative(double a, double b)
{
    return std::fabs(a - b) < kTolerance;
}

float ttInitiativeKey(const char* value, std::optional<int32_t> secondary)
{
    float fraction = 0;
    // The integer reading decides whether the tie-break counts: "0.5" scans as 0 and keeps only
    // its real value, while "12" with a tie-break of 15 gives about 12.0015.
    if (ttScanInt(value) > 0 && secondary)
        fraction = float(*secondary) / 10000.0f;
    return float(ttScanDouble(value)) + fraction;
}

double ttNextInitiative(const std::vector<float>& keys, double marker, bool forward)
{
    // Starting from the sentinel makes an empty list, or one without a fitting key, return the
    // sentinel itself.
    double result = forward ? kInitiativeNoLowerKey : kInitiativeNoHigherKey;
    for (const float key : keys) {
        const double k = key;
        if (ttSameInitiative(k, marker) || ttSameInitiative(k, result))
            continue;
        // With keys 15, 12 and 8 and marker 12, forward gives 8 and backward gives 15.
        if (forward ? (k < marker && k > result) : (k > marker && k < result))
            result = k;
    }
    return result;
}

double ttWrapInitiative(const std::vector<float>& keys, double x, bool forward)
{
    for (const float key : keys)
        x = forward ? std::max(x, double(key)) : std::min(x, double(key));
    return x;
}

bool ttInitiativeWraps(double x)
{
    return ttSameInitiative(x, kInitiativeNoLowerKey) ||
           ttSameInitiative(x, kInitiativeNoHigherKey);
}

double ttStepInitiative(const std::vector<float>& keys, double marker, bool forward, bool& wraps)
{
    double x = marker;
    // A marker of 0 skips the search and counts as a wrap, so a forward step from it lands on the
    // highest positive key.
    if (!ttSameInitiative(x, 0))
        x = ttNextInitiative(keys, x, forward);
    wraps = ttInitiativeWraps(x);
    if (wraps)
        x = ttWrapInitiative(keys, x, forward);
    return x;
}
