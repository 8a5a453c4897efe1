#pragma once
// The settings dialog on settings of the test's own, whose folders all exist, shown the way its
// caller shows it and waited for until its opening page is up.
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/DlgSetup.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// A click where the user clicks a button: on the box of a check box or radio button, which
// take clicks on their box and caption only, else in the middle.
inline void ClickButton(QAbstractButton* aButton)
{
    const bool boxed = qobject_cast<QCheckBox*>(aButton) || qobject_cast<QRadioButton*>(aButton);
    QTest::mouseClick(aButton, Qt::LeftButton, {}, boxed ? QPoint(6, aButton->height() / 2) : aButton->rect().center());
}

class DlgSetupFixture : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(ConfigFileName());
        for (std::string* path : {&cfg.PathLoad, &cfg.PathSave, &cfg.PathRecorder, &cfg.PathTemp, &cfg.PathPeak})
            *path = dir.Path().string() + "/";
    }
    void TearDown() override { std::filesystem::remove(ConfigFileName()); }

    // Shows the dialog on cfg; true once the opening page shows.
    bool Open(int aMode = TDlgSetup::omAllPages, bool aAllMainPages = true, bool aAllAudioPages = true)
    {
        dialog = std::make_unique<TDlgSetup>(nullptr);
        dialog->Cfg = cfg;
        dialog->OpenMode = aMode;
        dialog->AllMainPages = aAllMainPages;
        dialog->AllAudioPages = aAllAudioPages;
        dialog->MainPageIndex = mainPageIndex;
        dialog->AudioPageIndex = audioPageIndex;
        dialog->show();
        return QTest::qWaitFor([this] { return dialog->pgcMain->isVisible(); }, 3000);
    }
    template <class T>
    T* Control(const char* aName) const
    {
        T* control = dialog->findChild<T*>(QString::fromLatin1(aName));
        EXPECT_NE(control, nullptr) << aName;
        return control;
    }
    // Presses OK; true when the dialog closed with OK.
    bool PressOk()
    {
        ClickButton(dialog->OKBtn);
        return !dialog->isVisible() && dialog->result() == QDialog::Accepted;
    }

    TTempDir dir;
    TCfg cfg;
    int mainPageIndex = -1, audioPageIndex = -1;
    std::unique_ptr<TDlgSetup> dialog;
};
