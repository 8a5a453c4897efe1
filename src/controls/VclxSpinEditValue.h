#pragma once
#include "controls/VclxCustomSpinEdit.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

// The value, limits and steps of a spin edit, for an integer or a floating-point value. The
// kind supplies how its text is read and written.
template <class T>
class TVclxSpinEditValue : public TVclxCustomSpinEdit {
public:
    using TVclxCustomSpinEdit::TVclxCustomSpinEdit;

    T Value() const { return ReadValue().value; }
    void SetValue(T aValue)
    {
        if (minValue != maxValue)
            aValue = std::clamp(aValue, std::min(minValue, maxValue), std::max(minValue, maxValue));
        setText(FormatValue(aValue));
    }
    T MinValue() const { return minValue; }
    void SetMinValue(T aValue)
    {
        if (!(Value() >= aValue))
            SetValue(aValue);
        minValue = aValue;
        UpdateColor();
    }
    T MaxValue() const { return maxValue; }
    void SetMaxValue(T aValue)
    {
        if (Value() > aValue)
            SetValue(aValue);
        maxValue = aValue;
        UpdateColor();
    }
    T Increment() const { return increment; }
    void SetIncrement(T aValue) { increment = aValue; }

    bool IsValueValid() const override { return ReadValue().valid; }
    void UpClick() override
    {
        if (!RefuseStep())
            StepBy(increment, +1);
    }
    void DownClick() override
    {
        if (!RefuseStep())
            StepBy(increment, -1);
    }

protected:
    // The number the text holds, or nothing when it holds none.
    virtual std::optional<T> ParseText(const QString& aText) const = 0;
    virtual QString FormatValue(T aValue) const = 0;
    void WriteBackValue() override { SetValue(Value()); }

private:
    struct TRead {
        T value;
        bool valid;
    };
    TRead ReadValue() const
    {
        const std::optional<T> v = ParseText(text());
        if (!v)
            return {minValue, false};
        if (minValue != maxValue) {
            if (!(*v >= minValue))
                return {minValue, false};
            if (*v > maxValue)
                return {maxValue, false};
        }
        return {*v, true};
    }
    void StepBy(T aStep, int aDirection)
    {
        if constexpr (std::is_integral_v<T>) {
            // Integer steps saturate at the ends of the range instead of wrapping round.
            const int64_t v = int64_t(Value()) + aDirection * int64_t(aStep);
            SetValue(T(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())));
        } else {
            SetValue(Value() + aDirection * aStep);
        }
    }

    T minValue = 0, maxValue = 0, increment = 1;
};
