/*
 * Keeps the chosen codec format and runs the panel that edits it. ShowChoice enumerates the
 * drivers, fills the driver list and selects what Data describes. A driver change refills the
 * format list and drops the old format, and a format change copies the picked entry into Data.
 * Both end in Changed, which tells the owner only while ready is set. Driver entries carry their
 * index in drivers as item data, because sorting the list by name separates an entry's position
 * from that index.
 */
#include "filedialogs/WavSaveDialogACM.h"

#include "controls/TxtRscAdapter.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr int MaxListLines = 30;

}   // namespace

// Clear runs before the copy, so aFormat must not be this object's own Format. When the codecs
// don't know the format, Format is still kept and DriverDetails stays empty.
void TWavSaveDialogACMData::SetWaveFormat(const TWaveFormat& aFormat)
{
    Clear();
    Format = aFormat;
    if (!ACMFormatDetails(aFormat, FormatDetails))
        return;
    TACMDriverList list;
    list.Enumerate();
    // Formats are compared over the shorter of the two sizes, so a difference in trailing extra
    // bytes that only one side has doesn't prevent a match.
    const size_t size = TWaveFormat::HeaderBytes + aFormat.Extra.size();
    for (int d = 0; d < list.GetCount(); ++d) {
        const TACMFormatList& formats = list.GetItem(d).Formats;
        for (int f = 0; f < formats.GetCount(); ++f)
            if (SameFormatBytes(formats.GetItem(f).Format, aFormat, std::min(size, formats.GetItem(f).Size()))) {
                DriverDetails = list.GetItem(d).Details;
                return;
            }
    }
}

TWavSaveDialogACMForm::TWavSaveDialogACMForm(QWidget* aParent) : QWidget(aParent)
{
    setObjectName("WavSaveDialogACMForm");
    auto label = [this](const char* aName, const char* aText) {
        auto* l = new QLabel(aText, this);
        l->setObjectName(aName);
        return l;
    };
    Label1 = label("Label1", "Driver:");
    Label2 = label("Label2", "Format:");
    Label3 = label("Label3", "Details:");
    Image1 = label("Image1", "");
    Image1->resize(32, 32);
    DetailsLabel = label("DetailsLabel", "");
    DetailsLabel->setWordWrap(true);
    DetailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cbxDriver = new QComboBox(this);
    cbxDriver->setObjectName("cbxDriver");
    cbxFormat = new QComboBox(this);
    cbxFormat->setObjectName("cbxFormat");
    Label1->setBuddy(cbxDriver);
    Label2->setBuddy(cbxFormat);
    connect(cbxDriver, &QComboBox::currentIndexChanged, this, &TWavSaveDialogACMForm::DriverChange);
    connect(cbxFormat, &QComboBox::currentIndexChanged, this, &TWavSaveDialogACMForm::FormatChange);
    setMinimumHeight(120);
    LayoutColumns(0, 80, 240, 240);
}

void TWavSaveDialogACMForm::ShowChoice()
{
    // Keeps the handler calls below from reporting to OnChanged: they only restore a choice, the
    // user has made none.
    ready = false;
    if (Texts) {
        Label1->setText(TxtRscToQString(Texts->GetText("Driver")) + ":");
        Label2->setText(TxtRscToQString(Texts->GetText("AudioFormat")) + ":");
        Label3->setText(TxtRscToQString(Texts->GetText("Details")) + ":");
        for (QLabel* l : {Label1, Label2, Label3})
            l->adjustSize();
    }
    drivers.Enumerate();
    // A copy is needed because DriverChange empties Data.Format before the format entry is looked
    // up.
    const TWavSaveDialogACMData chosen = Data;
    {
        const QSignalBlocker quiet(cbxDriver);
        cbxDriver->clear();
        for (int i = 0; i < drivers.GetCount(); ++i)
            if (drivers.GetItem(i).Formats.GetCount() > 0)
                cbxDriver->addItem(QString::fromStdString(drivers.GetItem(i).Details.LongName), i);
        cbxDriver->model()->sort(0);
        cbxDriver->setMaxVisibleItems(std::min(cbxDriver->count(), MaxListLines));
        // QComboBox selects the first entry added to an empty list; this takes that back.
        cbxDriver->setCurrentIndex(-1);
    }
    // When no driver offers the stored format, the first entry is shown and DriverChange leaves no
    // format chosen. With an empty list the index is -1 and Data stays untouched.
    const int driver = drivers.IndexOfFormat(chosen.Format);
    const int entry = driver < 0 ? 0 : cbxDriver->findData(driver);
    {
        const QSignalBlocker quiet(cbxDriver);
        cbxDriver->setCurrentIndex(cbxDriver->count() > 0 ? entry : -1);
    }
    DriverChange(cbxDriver->currentIndex());
    // DriverChange has just listed this driver's formats in the driver's own order, so the index
    // in Formats is also the list position. The signal is blocked, hence the direct call.
    if (driver >= 0) {
        const QSignalBlocker quiet(cbxFormat);
        cbxFormat->setCurrentIndex(drivers.GetItem(driver).Formats.IndexOfFormat(chosen.Format));
        FormatChange(cbxFormat->currentIndex());
    }
    ready = true;
}

// The details take the height left at the time of the call, so a resized panel needs another call.
// With rows 24 high the step is 28, the details start at 60, and a panel of 120 leaves them 60.
void TWavSaveDialogACMForm::LayoutColumns(int aX0, int aX1, int aDetailsWidth, int aListWidth)
{
    const int rowHeight = cbxDriver->sizeHint().height();
    const int step = rowHeight + 4;
    Label1->move(aX0, 4);
    Label2->move(aX0, step + 4);
    Label3->move(aX0, 2 * step + 4);
    Image1->move(aX0, 2 * step + 4 + Label3->sizeHint().height() + 4);
    cbxDriver->setGeometry(aX1, 0, aListWidth, rowHeight);
    cbxFormat->setGeometry(aX1, step, aListWidth, rowHeight);
    DetailsLabel->setGeometry(aX1, 2 * step + 4, aDetailsWidth, std::max(0, height() - 2 * step - 4));
}

const TACMDriver* TWavSaveDialogACMForm::SelectedDriver() const
{
    // Without a current entry the item data is invalid and the result is null. Otherwise the
    // pointer reaches into drivers and is not meant to outlive the next Enumerate.
    const QVariant index = cbxDriver->currentData();
    return index.isValid() ? &drivers.GetItem(index.toInt()) : nullptr;
}

void TWavSaveDialogACMForm::DriverChange(int aIndex)
{
    if (aIndex < 0)
        return;
    const TACMDriver* driver = SelectedDriver();
    // A format belongs to its driver, so none counts as chosen until the user picks one from the
    // new list.
    Data.Format = {};
    Data.FormatDetails = {};
    {
        const QSignalBlocker quiet(cbxFormat);
        cbxFormat->clear();
        for (int i = 0; i < driver->Formats.GetCount(); ++i)
            cbxFormat->addItem(QString::fromStdString(driver->Formats.GetItem(i).Details.Name));
        cbxFormat->setMaxVisibleItems(std::min(cbxFormat->count(), MaxListLines));
        cbxFormat->setCurrentIndex(-1);
    }
    Data.DriverDetails = driver->Details;
    const TACMDriverDetails& d = driver->Details;
    QStringList lines;
    for (const std::string* line : {&d.LongName, &d.Notice, &d.Features})
        if (!line->empty())
            lines << QString::fromStdString(*line);
    DetailsLabel->setText(lines.join('\n'));
    // The codecs bring no pictures of their own.
    Image1->clear();
    Changed();
}

void TWavSaveDialogACMForm::FormatChange(int aIndex)
{
    const TACMDriver* driver = SelectedDriver();
    // The format list is unsorted, so aIndex addresses the driver's Formats directly.
    if (aIndex < 0 || !driver)
        return;
    const TACMFormat& format = driver->Formats.GetItem(aIndex);
    Data.Format = format.Format;
    Data.FormatDetails = format.Details;
    Changed();
}

void TWavSaveDialogACMForm::Changed()
{
    if (ready && OnChanged)
        OnChanged(this);
}
