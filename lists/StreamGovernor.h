// How many long files a list run reads from the disk at once, found by measuring. What the kernel
// says of a disk tells little: a virtual machine's disk claims to rotate and answers fifteen
// reads at once four times faster than one, while a real rotating disk loses to every seek that a
// second stream costs it. So the run tries: it starts with a few streams, doubles them while the
// bytes per second grow, halves them while that loses nothing, and settles where a step either
// way would lose. Settled, it looks again when the speed falls or rises for good (another disk,
// the other end of a network link) and, at longer and longer intervals, tries one step up.
//
// The class only decides; it knows no clock and no thread. The run feeds it one sample per
// stretch of reading at the allowed count (the bytes digested and the seconds they took) and
// lets that many streams read. Deterministic, for the tests.

#pragma once

#include <cstdint>

class StreamGovernor {
public:
    // Most is the count it never passes (the run's threads), Start the count it begins with.
    StreamGovernor(unsigned Most, unsigned Start);

    // allowed is how many streams may read now, 1 to Most.
    unsigned allowed() const { return m_Level; }

    // sample takes the bytes read in Seconds while allowed() streams read, and gives the count
    // allowed from now on. A sample without bytes or time counts for nothing.
    unsigned sample(std::uint64_t Bytes, double Seconds);

    // A step up is kept when it brings at least this much more: less would cost more seeks and
    // memory for what may be noise. One that does not is measured once more before it is given
    // up, the better of its two samples counting: a shared machine's noise at the start would
    // else leave a fast disk with a few streams for the whole run.
    static constexpr double kGain = 1.15;
    // Settled, a speed below this share of the level's own, or above its inverse, in kPatience
    // samples in a row, starts the search again; a single odd sample is noise.
    static constexpr double kFall = 0.75;
    static constexpr unsigned kPatience = 2;
    // Settled, the samples before the next step up is tried; doubled after each that failed.
    static constexpr unsigned kFirstRetry = 8;
    static constexpr unsigned kLongestRetry = 512;

private:
    enum class Search : std::uint8_t { First, Up, Down, Settled };

    void probe(Search Direction, double Rate);
    void settle(unsigned Level, double Rate);
    void onProbe(double Rate);
    void onSettled(double Rate);

    unsigned m_Most;
    unsigned m_Level;
    Search m_Search = Search::First;
    // The level that the probe is weighed against, and its speed (bytes per second).
    unsigned m_Base = 0;
    double m_BaseRate = 0;
    // A step up left the start behind: a step up that fails then ends the search, since the
    // level below is known to be worse.
    bool m_Climbed = false;
    double m_Doubt = 0;        // a step up's first sample, when it brought too little
    unsigned m_Odd = 0;        // settled: the odd samples in a row
    int m_OddSide = 0;         // -1 slower, +1 faster
    unsigned m_SinceProbe = 0; // settled: the samples since the last search
    unsigned m_Retry = kFirstRetry;
    unsigned m_RetryFrom = 0; // the level a periodic step up left, 0 outside one
};
