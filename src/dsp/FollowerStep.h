#pragma once
// One step of a level follower's smoothing with a time constant of Coefficient frames:
// (Coefficient x From + To) / (Coefficient + 1), as a multiply and an add, so that a follower
// run over a block does not wait on a division every sample.
class TFollowerStep {
public:
    TFollowerStep() = default;
    explicit TFollowerStep(float aCoefficient) noexcept
        : keep(aCoefficient / (aCoefficient + 1)), take(1 / (aCoefficient + 1))
    {
    }
    float operator()(float aFrom, float aTo) const noexcept { return aFrom * keep + aTo * take; }
    // The factors of From and To, for a caller that steps several followers at once.
    float Keep() const noexcept { return keep; }
    float Take() const noexcept { return take; }

private:
    float keep = 0, take = 1;
};
