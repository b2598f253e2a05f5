#pragma once
// Dates for the fake clock that no time zone moves to another day.

#include <ctime>

/// A Unix time at noon local time on that day.
inline double local_noon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return double(std::mktime(&t));
}
