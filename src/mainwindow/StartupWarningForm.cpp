/*
 * Shows a read-only text with a check box and reports whether it should appear again. The
 * constructor puts the text together from numbered paragraphs of the language file, and
 * ShowStartupWarning runs the form and turns its result and the check box into one answer. Storing
 * that answer is left to the caller.
 */
#include "mainwindow/StartupWarningForm.h"

#include "controls/TxtRscAdapter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TStartupWarningForm::TStartupWarningForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName("StartupWarningForm");
    setWindowTitle("#Caption");
    memo = new QPlainTextEdit(this);
    memo->setObjectName("Memo");
    memo->setReadOnly(true);
    rbDontShowAgain = new QCheckBox("#rbDontShowAgain", this);
    rbDontShowAgain->setObjectName("rbDontShowAgain");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("BtnOk");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addWidget(rbDontShowAgain);
    layout->addWidget(buttons);
    resize(480, 320);

    auto* texts = new TTxtRscAdapter(this, "arvwarning.txr");   // translates the form; the form owns it
    // The paragraphs info1 .. info9, each as far as the language file has it.
    QString text;
    for (int i = 1; i <= 9; ++i) {
        const std::string paragraph = texts->GetText("info" + std::to_string(i));
        // A text starting with "?" is taken as missing, so no real paragraph may begin with that
        // character. A gap does not end the loop: without info3, info4 is still added.
        if (!paragraph.starts_with("?"))
            text += TxtRscToQString(paragraph) + " ";
    }
    memo->setPlainText(text);
}

bool TStartupWarningForm::DontShowAgain() const { return rbDontShowAgain->isChecked(); }

bool ShowStartupWarning(QWidget* aOwner)
{
    TStartupWarningForm form(aOwner);
    // Closing the form without OK drops the tick: the result is true even if the box was checked.
    return form.exec() != QDialog::Accepted || !form.DontShowAgain();
}
