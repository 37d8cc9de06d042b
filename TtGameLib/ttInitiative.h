// Initiative keys of a combat round, as every client and the game service
// step through them. A key is a single-precision real per participant (the
// "initiative" value plus the tie-break value divided by 10000); the marker
// names the key whose turn it is and travels as "%f" text, so keys and
// markers are compared within half a tie-break step rather than exactly.
// Stepping uses two sentinels: 0 (no lower key; a forward step never lands
// on a key of 0 or below) and 1000 (no higher key; a backward step never
// lands on a key of 1000 or above). Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

constexpr double kInitiativeNoLowerKey = 0;
constexpr double kInitiativeNoHigherKey = 1000;

// Whether two keys (or a key and a marker read back from its text) name the
// same turn.
bool ttSameInitiative(double a, double b);

// The key of a participant whose "initiative" value is value: its real value,
// plus secondary / 10000 when the integer value is above 0 and a tie-break
// value is given.
float ttInitiativeKey(const char* value, std::optional<int32_t> secondary);

// One step from the marker: forward, the greatest key below the marker (0
// when there is none); backward, the smallest key above it (1000 when there
// is none). Keys equal to the marker are not below or above it.
double ttNextInitiative(const std::vector<float>& keys, double marker, bool forward);

// The wrap of a round from x (0 or 1000): forward the greatest of x and all
// keys, backward the smallest of x and all keys.
double ttWrapInitiative(const std::vector<float>& keys, double x, bool forward);

// Whether a step ended without a key, so that the round wraps.
bool ttInitiativeWraps(double x);

// The marker after one Next (forward) or Previous step from marker: the
// step, or the wrap when the step found no key (or the marker was 0); wraps
// is set to whether the round changes.
double ttStepInitiative(const std::vector<float>& keys, double marker, bool forward, bool& wraps);
