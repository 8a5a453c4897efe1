#pragma once
// A settings page alone, on a settings copy of its own, filled as the dialog fills it; and the
// way a test uses one of its controls, found by name.
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

template <class TPage>
class TSetupPageTest : public testing::Test {
protected:
    TPage& Filled()
    {
        page = std::make_unique<TPage>(cfg, nullptr);
        page->Fill();
        return *page;
    }
    // What a page that writes on OK says when the settings file cannot be written: a folder
    // stands where the file belongs.
    QString SaidWhenTheSettingsCannotBeWritten()
    {
        std::filesystem::remove(ConfigFileName());
        std::filesystem::create_directories(ConfigFileName());
        QString said;
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            said = aBox->text();
            aBox->close();
        });
        page->WriteOnOk();
        std::filesystem::remove_all(ConfigFileName());
        return said;
    }
    TCfg cfg;
    std::unique_ptr<TPage> page;
};

// Registers the filled page with the language-file check.
template <class TPage>
bool RegisterFilledPage(const std::string& aName)
{
    return RegisterTxrWindow(aName, [] {
        static TCfg copy;
        auto page = std::make_unique<TPage>(copy, nullptr);
        page->Fill();
        return page;
    });
}

// Clicks the button Name, chooses item Item of the list Name or types Text into the edit Name.
inline void UseControl(QWidget& aPage, const char* aName, int aItem = 0, const char* aText = "")
{
    QWidget* control = aPage.findChild<QWidget*>(QString::fromLatin1(aName));
    ASSERT_NE(control, nullptr) << aName;
    if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(aItem);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(QString::fromLatin1(aText));
    else
        static_cast<QAbstractButton*>(control)->click();
}
