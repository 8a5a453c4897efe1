/*
 * Drives the dialog that picks a driver kind and a device, and checks what it shows from the
 * configuration record and writes back to it. The fixture swaps in a fixed list of two servers, so
 * device 0 is "studio" and device 1 is "stage". A test opens the form through Shown, works its
 * controls and then compares the form's choice or the record.
 */
#include "recorder/ArvPlayBackLoopSelect.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgRecord.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

const bool window = RegisterTxrWindow("TSelectPlaybackLoopDeviceForm",
                                      [] { return std::make_unique<TSelectPlaybackLoopDeviceForm>(nullptr, nullptr); });

// Two low-latency servers stand in for the machine's, so that the lists are known.
class SelectPlaybackLoopDevice : public testing::Test {
protected:
    void SetUp() override
    {
        // The old lister is kept for TearDown. Each swap is followed by a refresh so that the
        // device lists match the lister now in place.
        previous = SetLowLatencyServerLister([] { return std::vector<std::string>{"studio", "stage"}; });
        RefreshAudioDevices();
    }
    void TearDown() override
    {
        SetLowLatencyServerLister(previous);
        RefreshAudioDevices();
    }
    // The form on a record of the given choice, loaded and shown as its callers do.
    TSelectPlaybackLoopDeviceForm& Shown(int aKind, int aDevice)
    {
        cfg.PlaybackLoopDriverMode = uint8_t(aKind);
        cfg.PlaybackLoopDevice = aDevice;
        form = std::make_unique<TSelectPlaybackLoopDeviceForm>(nullptr, &cfg);
        form->LoadSelection();
        form->show();
        return *form;
    }
    TLowLatencyServerLister previous;
    // The form holds a pointer to cfg. Members are destroyed in reverse order, so cfg must stay
    // declared before form.
    TCfg cfg;
    std::unique_ptr<TSelectPlaybackLoopDeviceForm> form;
};

TEST_F(SelectPlaybackLoopDevice, ShowsTheStoredChoiceAndWritesTheNewOneOnOk)
{
    TSelectPlaybackLoopDeviceForm& form = Shown(2, 1);
    EXPECT_TRUE(form.rbAsio->isChecked());
    EXPECT_EQ(form.cbxDevice->currentText(), "stage");
    EXPECT_TRUE(form.BtnOk->isEnabled());

    form.cbxDevice->setCurrentIndex(0);
    EXPECT_EQ(cfg.PlaybackLoopDevice, 1) << "nothing is written before OK";
    form.BtnOk->click();
    EXPECT_EQ(cfg.PlaybackLoopDriverMode, 2);
    EXPECT_EQ(cfg.PlaybackLoopDevice, 0);
}

TEST_F(SelectPlaybackLoopDevice, ChangingTheKindKeepsADeviceOfTheSameNameElseTheFirst)
{
    // Under kind 0 the first entry stands for the default device, so index 0 means device -1;
    // under kind 2 index 0 is device 0.
    TSelectPlaybackLoopDeviceForm& form = Shown(0, -1);
    EXPECT_TRUE(form.rbMMSystem->isChecked());
    EXPECT_EQ(form.cbxDevice->currentIndex(), 0) << "the default device's entry";
    EXPECT_EQ(form.ChosenDevice(), -1);

    form.rbAsio->click();
    EXPECT_EQ(form.ChosenKind(), 2);
    EXPECT_EQ(form.cbxDevice->currentText(), "studio") << "no server of the old name: the first";
    EXPECT_EQ(form.ChosenDevice(), 0);
    form.cbxDevice->setCurrentIndex(1);
    EXPECT_EQ(form.ChosenDevice(), 1);

    form.rbMMSystem->click();
    EXPECT_EQ(form.cbxDevice->currentIndex(), 0) << "an unknown name gives the default device";
    EXPECT_EQ(form.ChosenDevice(), -1);
    form.rbAsio->click();
    form.cbxDevice->setCurrentIndex(1);
    // Clicking the kind that is already chosen must not throw the selection back to "studio".
    form.rbAsio->click();
    EXPECT_EQ(form.cbxDevice->currentText(), "stage") << "the same name is kept";
    form.BtnOk->click();
    EXPECT_EQ(cfg.PlaybackLoopDriverMode, 2);
    EXPECT_EQ(cfg.PlaybackLoopDevice, 1);
}

TEST_F(SelectPlaybackLoopDevice, AStoredDeviceBeyondTheListSelectsNothing)
{
    // Device 5 does not exist among two servers. With no entry selected OK is disabled, so no
    // choice can be confirmed.
    const TSelectPlaybackLoopDeviceForm& form = Shown(2, 5);
    EXPECT_EQ(form.cbxDevice->currentIndex(), -1);
    EXPECT_FALSE(form.BtnOk->isEnabled());
}

}   // namespace
