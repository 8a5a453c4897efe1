#pragma once
// One channel of the time-domain dynamic noise reduction: a signal-dependent low-pass. The level
// of what a smoother leaves over (the residual) is followed with attack and decay; while it stays
// below the trigger level the output is low-passed strongly, and towards the trigger level the
// filter opens until the signal passes unchanged.
#include <cstdint>

class TWavDNRFilter {
public:
    TWavDNRFilter();

    // Stores the four values, derives the attack and decay coefficients and resets.
    void Setup(int32_t aRate, int32_t aDegree, int32_t aAttackTime, int32_t aDecayTime);
    // Each sets up again, only when the value differs.
    void SetRate(int32_t aValue) { SetupIf(aValue != rate, aValue, degree, attackTime, decayTime); }
    void SetDegree(int32_t aValue) { SetupIf(aValue != degree, rate, aValue, attackTime, decayTime); }
    void SetAttack(int32_t aValue) { SetupIf(aValue != attackTime, rate, degree, aValue, decayTime); }
    void SetDecay(int32_t aValue) { SetupIf(aValue != decayTime, rate, degree, attackTime, aValue); }
    // Fraction of full scale.
    void SetTriggerLevel(double aLevel);
    // Forgets both smoothers; the followed level is kept.
    void Reset();
    float Process(float x);

    int32_t Rate() const { return rate; }
    int32_t Degree() const { return degree; }
    int32_t AttackTime() const { return attackTime; }
    int32_t DecayTime() const { return decayTime; }
    double TriggerLevel() const { return triggerLevel; }
    float Envelope() const { return envelope; }

private:
    void SetupIf(bool aChanged, int32_t aRate, int32_t aDegree, int32_t aAttackTime, int32_t aDecayTime)
    {
        if (aChanged)
            Setup(aRate, aDegree, aAttackTime, aDecayTime);
    }

    int32_t rate = 44100;
    int32_t degree = 10;
    int32_t attackTime = 20;   // ms
    int32_t decayTime = 200;   // ms
    double triggerLevel = 3000.0;
    float attackCoef = 0, decayCoef = 0;
    float thresholdLog = 0;
    float output = 0, lowPass = 0, envelope = 0;
};

// The one-pole step every smoother of the filter uses.
inline float SmoothStep(float a, float x, float s) { return (s * a + x) / (a + 1); }
