#pragma once
#include "controls/VclxSpinEditValue.h"

// The spin edit for an integer.
class TVclxSpinEdit : public TVclxSpinEditValue<int> {
    Q_OBJECT
public:
    explicit TVclxSpinEdit(QWidget* owner = nullptr);

protected:
    bool IsValidChar(QChar& key) const override;
    std::optional<int> ParseText(const QString& text) const override;
    QString FormatValue(int value) const override;
};
