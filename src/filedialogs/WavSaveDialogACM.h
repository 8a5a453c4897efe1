#pragma once
// The codec choice of the save dialog: the stored format with its driver, and the panel that
// lists the drivers and their formats.

#include "filedialogs/ACMObjects.h"
#include "foundation/TxtRscAbstract.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

// The chosen codec format with its details and its driver's; a format tag of 0: none chosen.
class TWavSaveDialogACMData {
public:
    TACMDriverDetails DriverDetails;
    TACMFormatDetails FormatDetails;
    TWaveFormat Format;

    void Clear() { *this = {}; }
    // Keeps Format; describes it and finds the first driver that offers it, when the codecs know
    // it.
    void SetWaveFormat(const TWaveFormat& aFormat);
    void Assign(const TWavSaveDialogACMData& aSource) { SetWaveFormat(aSource.Format); }
    bool FormatChosen() const { return Format.FormatTag != 0; }
};

class TWavSaveDialogACMForm : public QWidget {
    Q_OBJECT
public:
    explicit TWavSaveDialogACMForm(QWidget* aParent);

    // The texts of the labels; none keeps them as they are.
    const TTxtRscAbstract* Texts = nullptr;
    // The choice the panel shows and edits.
    TWavSaveDialogACMData Data;
    // After each change of driver or format while the panel is ready.
    std::function<void(TWavSaveDialogACMForm*)> OnChanged;

    const TACMFormatEnumOptions& Options() const { return drivers.Options(); }
    void SetOptions(const TACMFormatEnumOptions& aOptions) { drivers.SetOptions(aOptions); }

    // Lists the drivers and selects the driver and format of Data.
    void ShowChoice();
    // Labels and picture at X0; lists at X1, ListWidth wide; the details at X1, DetailsWidth wide.
    void LayoutColumns(int aX0, int aX1, int aDetailsWidth, int aListWidth);

private:
    void DriverChange(int aIndex);
    void FormatChange(int aIndex);
    void Changed();
    const TACMDriver* SelectedDriver() const;

    TACMDriverList drivers;
    bool ready = false;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Image1;
    QLabel* DetailsLabel;
    QComboBox* cbxDriver;
    QComboBox* cbxFormat;
};
