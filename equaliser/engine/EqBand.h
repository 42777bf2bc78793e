#pragma once

// The equaliser's four bands, in the order a stage runs them.
enum class EqBand : int { LowShelf = 0, Mid, HighShelf, HighPass };

inline constexpr int kEqBandCount = 4;
