#include "lists/StreamGovernor.h"

#include <algorithm>

StreamGovernor::StreamGovernor(unsigned Most, unsigned Start)
    : m_Most(std::max(1U, Most)), m_Level(std::clamp(Start, 1U, m_Most))
{}

unsigned StreamGovernor::sample(std::uint64_t Bytes, double Seconds)
{
    if (Bytes == 0 || !(Seconds > 0))
        return m_Level;
    const double Rate = double(Bytes) / Seconds;
    switch (m_Search) {
    case Search::First:
        // Up first: the start is a few streams, and most storage takes more. Only a start at the
        // top looks down at once.
        m_Climbed = false;
        probe(m_Level < m_Most ? Search::Up : Search::Down, Rate);
        break;
    case Search::Up:
    case Search::Down:
        onProbe(Rate);
        break;
    case Search::Settled:
        onSettled(Rate);
        break;
    }
    return m_Level;
}

void StreamGovernor::probe(Search Direction, double Rate)
{
    m_Base = m_Level;
    m_BaseRate = Rate;
    const unsigned Next =
        Direction == Search::Up ? std::min(m_Most, m_Level * 2) : (m_Level + 1) / 2;
    if (Next == m_Level) {
        settle(m_Level, Rate);
        return;
    }
    m_Search = Direction;
    m_Level = Next;
}

void StreamGovernor::onProbe(double Rate)
{
    if (m_Search == Search::Up) {
        const double Best = std::max(Rate, m_Doubt);
        if (Best >= m_BaseRate * kGain) {
            m_Doubt = 0;
            m_Climbed = true;
            probe(Search::Up, Best);
        } else if (m_Doubt == 0) {
            m_Doubt = Rate;
        } else if (!m_Climbed && m_Base > 1) {
            // The first step up from the start lost: the start may be too many already, as on
            // a rotating disk, so the other way is worth a look.
            m_Doubt = 0;
            m_Level = m_Base;
            probe(Search::Down, m_BaseRate);
        } else {
            settle(m_Base, m_BaseRate);
        }
        return;
    }
    // Fewer streams for as many bytes are better: fewer seeks, less memory. A step down that
    // loses, though, costs a virtual disk or busy processors half their speed until the next
    // step up is tried, so it must hold in two samples; a rotating disk gains by far more than
    // the noise.
    if (Rate < m_BaseRate) {
        settle(m_Base, m_BaseRate);
    } else if (m_Doubt == 0) {
        m_Doubt = Rate;
    } else {
        const double Worse = std::min(Rate, m_Doubt);
        m_Doubt = 0;
        probe(Search::Down, Worse);
    }
}

void StreamGovernor::settle(unsigned Level, double Rate)
{
    m_Doubt = 0;
    if (m_RetryFrom != 0)
        m_Retry = Level > m_RetryFrom ? kFirstRetry : std::min(m_Retry * 2, kLongestRetry);
    m_RetryFrom = 0;
    m_Level = Level;
    m_BaseRate = Rate;
    m_Search = Search::Settled;
    m_Odd = 0;
    m_OddSide = 0;
    m_SinceProbe = 0;
}

void StreamGovernor::onSettled(double Rate)
{
    ++m_SinceProbe;
    const int Side = Rate < m_BaseRate * kFall ? -1 : Rate * kFall > m_BaseRate ? 1 : 0;
    if (Side == 0) {
        m_Odd = 0;
        // The level's own speed follows slow drifts, so that only a jump counts as odd.
        m_BaseRate = 0.75 * m_BaseRate + 0.25 * Rate;
        if (m_SinceProbe >= m_Retry && m_Level < m_Most) {
            m_RetryFrom = m_Level;
            m_Climbed = true;
            probe(Search::Up, m_BaseRate);
        }
        return;
    }
    if (Side != m_OddSide)
        m_Odd = 0;
    m_OddSide = Side;
    if (++m_Odd < kPatience)
        return;
    // The speed has moved for good: slower, fewer streams may help (a disk that seeks more, a
    // link that queues); faster, more may pay.
    m_Climbed = Side > 0;
    probe(Side > 0 ? Search::Up : Search::Down, Rate);
}
