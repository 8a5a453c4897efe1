#pragma once
// The gain a recirculating loop (an echo line, a reverb room's path back to its input) is given
// for its feedback setting. A loop whose gain reaches one never dies away, and fed on it grows
// without bound; so the setting is taken as it stands up to FeedbackEaseFrom and, above it, eased
// in a straight line to the top gain the loop allows: the highest setting rings longest and
// still decays.

inline constexpr double FeedbackEaseFrom = 0.9;
// The loop's own gain at the top setting: a minute of ringing is still heard to fall.
inline constexpr double TopLoopGain = 0.99;

// Setting 0..1 to the gain the loop is given; Top is that gain at the setting 1 (above 1 counts
// as 1: no easing).
double EasedFeedback(double aSetting, double aTop) noexcept;
