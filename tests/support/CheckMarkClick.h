#pragma once
// A click on a check box's mark, where a user clicks. A box laid out wider than its caption takes
// a click on its mark or caption only: a click in its middle may land beside a short caption
// (one language's word is shorter than another's) and change nothing.
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

inline void ClickCheckMark(QCheckBox* aBox)
{
    QStyleOptionButton option;
    option.initFrom(aBox);
    const QRect mark = aBox->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, aBox);
    QTest::mouseClick(aBox, Qt::LeftButton, {}, mark.center());
}
