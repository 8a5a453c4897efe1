/*
 * Lets the user choose which port of a low latency audio server serves as left and which as right
 * channel, for capture or for playback. Setup reads the server's ports and the stored choice and
 * builds one row per port with a box in each column. A click clears the rest of its column, and
 * UpdateSelection derives left, right and the state of BtnOk from the boxes. BtnOkClick stores the
 * chosen ports by name. Setup has to run once, before the window is shown, since it appends rows
 * and enlarges the window.
 */
#include "setup/AsioConfigChannelsForm.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "devices/AsioChannelMapper.h"
#include "foundation/ArvCfgDevices.h"
#include "platform/LowLatencyClient.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr int ChannelRowHeight = 18;
constexpr int BoxWidth = 20;
// Shortens only the label; the full port name is what gets stored.
constexpr int MaxNameLength = 32;
constexpr int RightColumn = 256;   // a box's tag: its channel, plus this in the right column

}   // namespace

TAsioConfigChannelsForm::TAsioConfigChannelsForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AsioConfigChannelsForm"));
    AsioDriverLabel = NamedComponent(new QLabel(QStringLiteral("#AsioChannelAssignment"), this), "AsioDriverLabel");
    AsioDriverLabel->setGeometry(8, 8, 304, 18);
    LabelLeft = NamedComponent(new QLabel(QStringLiteral("#Left"), this), "LabelLeft");
    LabelLeft->setGeometry(8, 32, 48, 18);
    LabelRight = NamedComponent(new QLabel(QStringLiteral("#Right"), this), "LabelRight");
    LabelRight->setGeometry(64, 32, 48, 18);
    ReasonLabel = NamedComponent(new QLabel(this), "ReasonLabel");
    // Lies over the two column heads, which ShowReason hides before showing it.
    ReasonLabel->setGeometry(8, 32, 304, 18);
    ReasonLabel->hide();
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#OK"), this), "BtnOk");
    BtnOk->setDefault(true);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    setFixedSize(320, 100);
    BtnOk->setGeometry(152, 64, 76, 26);
    BtnCancel->setGeometry(236, 64, 76, 26);
    connect(BtnOk, &QPushButton::clicked, this, &TAsioConfigChannelsForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Texts = new TTxtRscAdapter(this, "arvasioconfigchannelsform.txr");
}

void TAsioConfigChannelsForm::Setup(int aDriverIndex, bool aInputs)
{
    inputs = aInputs;
    // Stays disabled on each early return below, so without rows the window can only be cancelled.
    BtnOk->setEnabled(false);
    const std::vector<std::string>& servers = LowLatencyServerList();
    if (aDriverIndex < 0 || size_t(aDriverIndex) >= servers.size())
        return;
    server = servers[size_t(aDriverIndex)];
    setWindowTitle(QString::fromStdString(server));
    std::string why;
    // The server's client lives only while the rows are built.
    const std::unique_ptr<TLowLatencyClient> client = TLowLatencyClient::Open(server, "aurivestra_setup", why);
    if (!client) {
        ShowReason(why);
        return;
    }
    ports = client->PhysicalPorts(aInputs ? TSoundDirection::Capture : TSoundDirection::Playback);
    channels = int(ports.size());
    // A stored port the server does not have, or nothing stored, leaves the channel on its own row.
    const TAsioChannelMapper& mapper = AsioChannelMapper();
    // Gives the row to check for channel aN, 0 being left and 1 right. With four ports, a stored
    // name found at index 2 gives row 2. With a single port, row(1) can give 1, which has no box,
    // so the right column stays empty and BtnOk disabled.
    const auto row = [&](int aN) {
        const std::string stored = aInputs ? mapper.ReadInput(server, aN) : mapper.ReadOutput(server, aN);
        const auto found = std::find(ports.begin(), ports.end(), stored);
        return found != ports.end() ? int(found - ports.begin()) : aN;
    };
    const int currentLeft = row(0);
    const int currentRight = row(1);

    const int firstRow = LabelLeft->geometry().bottom() + 1 + 8;
    // The heads end at y 50, so rows start at 58. Two channels give 3 * 18 + 58 - 64 = 48: the
    // window grows from 100 to 148 and the buttons move from 64 to 112, one row height below the
    // last row.
    const int grow = (channels + 1) * ChannelRowHeight + firstRow - BtnOk->y();
    setFixedSize(width(), height() + grow);
    BtnOk->move(BtnOk->x(), BtnOk->y() + grow);
    BtnCancel->move(BtnCancel->x(), BtnCancel->y() + grow);
    for (int i = 0; i < channels; ++i) {
        const int top = firstRow + i * ChannelRowHeight;
        for (const bool isRight : {false, true}) {
            // Channel 3 has tag 3 on the left and 259 on the right, which names the boxes cb0003
            // and cb0103.
            const int tag = i + (isRight ? RightColumn : 0);
            auto* box = new QCheckBox(this);
            box->setObjectName("cb" + QStringLiteral("%1").arg(tag, 4, 16, QChar('0')).toUpper());
            box->setProperty("Tag", tag);
            const QLabel* head = isRight ? LabelRight : LabelLeft;
            box->setGeometry(head->x() + 8, top, BoxWidth, ChannelRowHeight);
            box->setChecked(i == (isRight ? currentRight : currentLeft));
            // clicked comes from the user only, so the setChecked() calls here and in
            // ChannelBoxClick do not start the handler.
            connect(box, &QCheckBox::clicked, this, [this, box] { ChannelBoxClick(box); });
            // The order left, right within each row is what ChannelBox computes its index from.
            boxes.push_back(box);
        }
        auto* name = new QLabel(QString::fromStdString(ports[size_t(i)]).left(MaxNameLength), this);
        name->setGeometry(LabelRight->geometry().right() + 1 + 8, top, width() - LabelRight->geometry().right() - 16,
                          ChannelRowHeight);
    }
    UpdateSelection();
    // Remembered so that BtnOkClick can tell a change. If both columns start on the same row, both
    // values are -1 and any valid choice counts as changed.
    initialLeft = left;
    initialRight = right;
}

QCheckBox* TAsioConfigChannelsForm::ChannelBox(int aChannel, bool aRight) const
{
    if (aChannel < 0 || aChannel >= channels)
        return nullptr;
    // Channel 3 on the right is box 7.
    return boxes[size_t(2 * aChannel + (aRight ? 1 : 0))];
}

// Makes each column behave like radio buttons, except that clicking the checked box clears it and
// leaves the column empty, which disables BtnOk.
void TAsioConfigChannelsForm::ChannelBoxClick(QCheckBox* aBox)
{
    const int tag = aBox->property("Tag").toInt();
    // Tag 259 / 256 is 1, the right column; tag 3 / 256 is 0, the left.
    const bool isRight = tag / RightColumn == 1;
    for (int i = 0; i < channels; ++i) {
        QCheckBox* other = ChannelBox(i, isRight);
        if (other != aBox) {
            const QSignalBlocker quiet(other);
            other->setChecked(false);
        }
    }
    UpdateSelection();
}

void TAsioConfigChannelsForm::UpdateSelection()
{
    left = right = -1;
    for (int i = 0; i < channels; ++i) {
        const bool l = ChannelBox(i, false)->isChecked(), r = ChannelBox(i, true)->isChecked();
        // One port cannot serve both sides. As a column has at most one checked box, left and
        // right are both still -1 on this return.
        if (l && r) {
            BtnOk->setEnabled(false);
            return;
        }
        if (l)
            left = i;
        if (r)
            right = i;
    }
    BtnOk->setEnabled(left >= 0 && right >= 0 && left != right);
}

void TAsioConfigChannelsForm::BtnOkClick()
{
    // BtnOk is enabled only with both sides chosen, so left and right are valid indexes into
    // ports. An unchanged selection is accepted without writing, even where it came from the
    // default rows.
    if (left != initialLeft || right != initialRight) {
        const TAsioChannelMapper& mapper = AsioChannelMapper();
        const std::string& l = ports[size_t(left)];
        const std::string& r = ports[size_t(right)];
        const bool written = inputs ? mapper.WriteInput(server, 0, l) && mapper.WriteInput(server, 1, r)
                                    : mapper.WriteOutput(server, 0, l) && mapper.WriteOutput(server, 1, r);
        // The window stays open and the initial values are kept, so another OK with a changed
        // selection writes both channels again.
        if (!written) {
            QMessageBox::critical(this, windowTitle(),
                                  Texts->Text("WriteFails").replace("%s", QString::fromStdString(mapper.Path())));
            return;
        }
    }
    accept();
}

void TAsioConfigChannelsForm::ShowReason(const std::string& aWhy)
{
    LabelLeft->hide();
    LabelRight->hide();
    ReasonLabel->setText(QString::fromStdString(aWhy));
    ReasonLabel->show();
}
