#pragma once
// What the save dialog's option panels share: lists whose entries are numbers with a unit
// ("44100 Hz", "128 kbps"), controls that the panel sets itself without running their change
// handlers, and texts from the dialog's table.

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QWidget;
class TTxtRscAbstract;

// Reads Text, lower-cased and trimmed, cut before the lower-cased UnitText where that occurs and
// trimmed again, as an integer; false when it is none.
bool ReadNumberBefore(const QString& aText, const QString& aUnitText, int& aValue);

// The panel setting its own controls: their change handlers do not run meanwhile.
void SetIndexQuietly(QComboBox* aCombo, int aIndex);
void SetCheckedQuietly(QCheckBox* aBox, bool aChecked);
// New entries for a list, keeping the chosen entry's position.
void RefillQuietly(QComboBox* aCombo, const QStringList& aItems);

// The text of Key in Table as a control shows it.
QString TableText(const TTxtRscAbstract& aTable, const char* aKey);

// Places a control of a panel row: at (X, Top), Width wide, as high as it needs but no higher
// than the rows below leave it (RowPitch).
void PlaceInRow(QWidget* aControl, int aX, int aTop, int aWidth, int aRowPitch);
