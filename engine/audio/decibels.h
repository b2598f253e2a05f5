#pragma once
// Linear levels and decibels.

#include <cmath>
#include <limits>

namespace eng {

/// 20·log10(linear); zero or less gives minus infinity.
inline double linear_to_db(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

/// 10^(db/20); minus infinity gives 0.
inline double db_to_linear(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace eng
