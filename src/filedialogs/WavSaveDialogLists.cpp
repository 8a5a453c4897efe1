/*
 * Small helpers for the option panels: they read numbers out of list texts and change controls
 * with their signals blocked, so that a panel's own updates don't run its change handlers.
 */
#include "filedialogs/WavSaveDialogLists.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/TxtRscAbstract.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

// "128 kbps max" with unit "kbps" is cut to "128" and gives 128; "VBR" gives false and leaves
// aValue as it was.
bool ReadNumberBefore(const QString& aText, const QString& aUnitText, int& aValue)
{
    QString text = aText.toLower().trimmed();
    const QString unit = aUnitText.toLower();
    if (const qsizetype at = unit.isEmpty() ? -1 : text.indexOf(unit); at >= 0)
        text = text.left(at).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        aValue = value;
    return ok;
}

void SetIndexQuietly(QComboBox* aCombo, int aIndex)
{
    const QSignalBlocker quiet(aCombo);
    aCombo->setCurrentIndex(aIndex);
}

void SetCheckedQuietly(QCheckBox* aBox, bool aChecked)
{
    const QSignalBlocker quiet(aBox);
    aBox->setChecked(aChecked);
}

void RefillQuietly(QComboBox* aCombo, const QStringList& aItems)
{
    const QSignalBlocker quiet(aCombo);
    // Read before clear, which loses it. A position beyond the new entries becomes -1, and -1
    // stays -1 instead of the first entry QComboBox would select.
    const int index = aCombo->currentIndex();
    aCombo->clear();
    aCombo->addItems(aItems);
    aCombo->setCurrentIndex(index < aCombo->count() ? index : -1);
}

QString TableText(const TTxtRscAbstract& aTable, const char* aKey) { return TxtRscToQString(aTable.GetText(aKey)); }

void PlaceInRow(QWidget* aControl, int aX, int aTop, int aWidth, int aRowPitch)
{
    aControl->setGeometry(aX, aTop, std::max(aWidth, 0), std::min(aControl->sizeHint().height(), aRowPitch));
}
