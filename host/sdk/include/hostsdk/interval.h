/*
 * Represents the span of host times over which a result holds, and narrows it by intersection.
 * Both ends are inclusive; the pair with both ends at TIME_NegInfinity is reserved to mean no time
 * at all.
 */
#pragma once

#include <climits>

// Host time, in ticks.
typedef int TimeValue;

constexpr TimeValue TIME_NegInfinity = INT_MIN;
constexpr TimeValue TIME_PosInfinity = INT_MAX;

// A closed range of times over which something stays valid.
class Interval {
public:
    // Starts empty, and empty stays empty under &=, so a validity narrowed step by step has to
    // begin as FOREVER.
    constexpr Interval() : start(TIME_NegInfinity), end(TIME_NegInfinity) {}
    constexpr Interval(TimeValue s, TimeValue e) : start(s), end(e) {}

    TimeValue Start() const { return start; }
    TimeValue End() const { return end; }
    void Set(TimeValue s, TimeValue e) {
        start = s;
        end = e;
    }
    void SetInfinite() { Set(TIME_NegInfinity, TIME_PosInfinity); }
    void SetEmpty() { Set(TIME_NegInfinity, TIME_NegInfinity); }
    void SetInstant(TimeValue t) { Set(t, t); }
    // Tests for the reserved pair only: reversed ends such as (10, 5) are not Empty, yet
    // InInterval rejects every time.
    bool Empty() const { return start == TIME_NegInfinity && end == TIME_NegInfinity; }
    bool InInterval(TimeValue t) const { return !Empty() && start <= t && t <= end; }

    // Intersection; disjoint intervals give the empty interval.
    Interval operator&(const Interval& b) const {
        if (Empty() || b.Empty()) return Interval();
        const TimeValue s = start > b.start ? start : b.start;
        const TimeValue e = end < b.end ? end : b.end;
        // [0, 10] and [10, 20] share one tick and give [10, 10], hence <= here.
        return s <= e ? Interval(s, e) : Interval();
    }
    Interval& operator&=(const Interval& b) { return *this = *this & b; }
    bool operator==(const Interval& b) const { return start == b.start && end == b.end; }
    bool operator!=(const Interval& b) const { return !(*this == b); }

private:
    TimeValue start, end;
};

#define FOREVER Interval(TIME_NegInfinity, TIME_PosInfinity)
#define NEVER Interval(TIME_NegInfinity, TIME_NegInfinity)
