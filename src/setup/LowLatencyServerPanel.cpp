/*
 * Shows one low-latency server's figures and ports and leads on to its channel assignment and its
 * control program. The constructor lays out empty controls; Setup then takes an index into
 * LowLatencyServerList, opens a short-lived client and copies the rate, period and port names out
 * of it. The index stays in driverIndex, because the channel buttons hand it to a
 * TAsioConfigChannelsForm after that client is gone. The control program button does not use the
 * index.
 */
#include "setup/LowLatencyServerPanel.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "devices/WavOutASIO.h"
#include "foundation/ArvCfgDevices.h"
#include "platform/LowLatencyClient.h"
#include "setup/AsioConfigChannelsForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

TLowLatencyServerPanel::TLowLatencyServerPanel(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("LowLatencyServerPanel"));
    setWindowTitle(QStringLiteral("#Caption"));
    auto* grid = new QGridLayout(this);
    // A figure's prompt goes into column 0 and its value label across columns 1 and 2, the two
    // columns that hold the port lists further down.
    const auto row = [this, grid](int aRow, const char* aPrompt, const char* aName) {
        grid->addWidget(new QLabel(QString("#") + aPrompt, this), aRow, 0);
        auto* label = NamedComponent(new QLabel(this), aName);
        grid->addWidget(label, aRow, 1, 1, 2);
        return label;
    };
    ServerNameLabel = row(0, "Server", "ServerNameLabel");
    SampleRateLabel = row(1, "SampleRate", "SampleRateLabel");
    PeriodLabel = row(2, "Period", "PeriodLabel");
    grid->addWidget(new QLabel(QStringLiteral("#OutputPorts"), this), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("#InputPorts"), this), 3, 2);
    OutputPortList = NamedComponent(new QListWidget(this), "OutputPortList");
    InputPortList = NamedComponent(new QListWidget(this), "InputPortList");
    grid->addWidget(OutputPortList, 4, 1);
    grid->addWidget(InputPortList, 4, 2);
    BtnOutputChannels = NamedComponent(new QPushButton(QStringLiteral("#OutputChannels"), this), "BtnOutputChannels");
    BtnInputChannels = NamedComponent(new QPushButton(QStringLiteral("#InputChannels"), this), "BtnInputChannels");
    grid->addWidget(BtnOutputChannels, 5, 1);
    grid->addWidget(BtnInputChannels, 5, 2);
    auto* buttons = new QHBoxLayout;
    BtnControlProgram = NamedComponent(new QPushButton(QStringLiteral("#ControlProgram"), this), "BtnControlProgram");
    BtnClose = NamedComponent(new QPushButton(QStringLiteral("#Close"), this), "BtnClose");
    buttons->addWidget(BtnControlProgram);
    buttons->addStretch();
    buttons->addWidget(BtnClose);
    grid->addLayout(buttons, 6, 0, 1, 3);
    connect(BtnOutputChannels, &QPushButton::clicked, this, [this] { ChannelsClick(false); });
    connect(BtnInputChannels, &QPushButton::clicked, this, [this] { ChannelsClick(true); });
    connect(BtnControlProgram, &QPushButton::clicked, this, &TLowLatencyServerPanel::BtnControlProgramClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    texts = new TTxtRscAdapter(this, "arvlowlatencyserverpanel.txr");
}

void TLowLatencyServerPanel::Setup(int aDriverIndex)
{
    driverIndex = aDriverIndex;
    const std::vector<std::string>& servers = LowLatencyServerList();
    // The range check comes before the list is indexed: -1, or 2 in a list of two servers, gives
    // false, and then neither Open nor the name label touches the list.
    const bool listed = aDriverIndex >= 0 && size_t(aDriverIndex) < servers.size();
    // Preset for an index outside the list, for which Open is not called. Otherwise the string
    // goes to Open, and what it holds after a failed open is shown in place of the sample rate.
    std::string why = texts->GetText("NoServer");
    // The client lives only while the figures are read.
    const std::unique_ptr<TLowLatencyClient> client =
        listed ? TLowLatencyClient::Open(servers[size_t(aDriverIndex)], "aurivestra_panel", why) : nullptr;
    ServerNameLabel->setText(listed ? QString::fromStdString(servers[size_t(aDriverIndex)]) : QString());
    // Without a client the channel form cannot be reached from here; the control program button
    // stays usable.
    BtnOutputChannels->setEnabled(client != nullptr);
    BtnInputChannels->setEnabled(client != nullptr);
    if (!client) {
        SampleRateLabel->setText(QString::fromStdString(why));
        return;
    }
    SampleRateLabel->setText(QString("%1 Hz").arg(client->SampleRate()));
    PeriodLabel->setText(QString("%1 %2").arg(client->PeriodFrames()).arg(texts->Text("Frames")));
    for (auto [list, direction] :
         {std::pair{OutputPortList, TSoundDirection::Playback}, std::pair{InputPortList, TSoundDirection::Capture}})
        for (const std::string& port : client->PhysicalPorts(direction))
            list->addItem(QString::fromStdString(port));
}

void TLowLatencyServerPanel::ChannelsClick(bool aInputs)
{
    TAsioConfigChannelsForm form(this);
    form.Setup(driverIndex, aInputs);
    form.exec();
}

void TLowLatencyServerPanel::BtnControlProgramClick()
{
    std::string why;
    // The TWavOutASIO is a temporary that lives just for this test. A message appears when the
    // call returns false, with the text left in why.
    if (!TWavOutASIO().ShowControlPanel(why))
        QMessageBox::information(this, windowTitle(), QString::fromStdString(why));
}
