/*
 * Steps the crank and reel and derives the points to draw from the crank position alone, plus the
 * direction for the drops.
 */
#include "controls/HandmanCrank.h"

void THandManCrank::Reset()
{
    p = 12;
    d = 1;
    frame = 0;
}

void THandManCrank::Advance()
{
    // From 14 upwards the step reaches 15 and turns; from 1 downwards it reaches 0 and turns.
    p += d;
    if (p > 14)
        d = -1;
    else if (p < 1)
        d = 1;
    if (p % 2 != 0)
        frame = (frame + 1) % 4;
}

std::vector<THandManCrank::TPoint> THandManCrank::Drops() const
{
    std::vector<TPoint> drops;
    if (p >= 12 || d <= 0)
        return drops;
    // At p = 6 the heights are 3, 5 and 8, at x = 45 and 65.
    const int heights[] = {p * p / 6 - p + 3, p * p / 5 - p + 4, p * p / 4 - p + 5};
    for (const int x : {51 - p, p + 59})
        for (const int y : heights)
            drops.emplace_back(x, y);
    return drops;
}

std::array<THandManCrank::TPoint, 10> THandManCrank::CrankLine() const
{
    return {{{35, 17},
             {39, 17},
             {39, p + 10},
             {46, p + 10},
             {46, p + 9},
             {51, p / 3 + 15},
             {51, p / 3 + 17},
             {46, p + 11},
             {46, p + 10},
             {51, p / 3 + 16}}};
}
