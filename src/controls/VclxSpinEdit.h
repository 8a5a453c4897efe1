/*
 * Binds the shared spin edit logic to int through overrides for parsing, formatting and the
 * accepted characters.
 */
#pragma once
#include "controls/VclxSpinEditValue.h"

// The spin edit for an integer.
class TVclxSpinEdit : public TVclxSpinEditValue<int> {
    Q_OBJECT
public:
    explicit TVclxSpinEdit(QWidget* aOwner = nullptr);

protected:
    bool IsValidChar(QChar& aKey) const override;
    std::optional<int> ParseText(const QString& aText) const override;
    QString FormatValue(int aValue) const override;
};
