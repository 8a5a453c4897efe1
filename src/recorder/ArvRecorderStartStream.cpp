/*
 * Lays out a small dialog around one address field and hands back the text without blanks at
 * either end. SetURL fills the field, and Start accepts whatever it holds without a check, so
 * GetURL may return an empty string. Help goes through the F1 key and not through a handler of its
 * own.
 */
#include "recorder/ArvRecorderStartStream.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TArvRecorderStartStreamForm::TArvRecorderStartStreamForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvRecorderStartStreamForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    lblFileName = NamedComponent(new QLabel(QStringLiteral("#URL"), this), "lblFileName");
    edFileName = NamedComponent(new QLineEdit(this), "edFileName");
    edFileName->setMinimumWidth(360);
    BtnStart = NamedComponent(new QPushButton(QStringLiteral("#BtnStart"), this), "BtnStart");
    BtnStart->setDefault(true);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnHelp = NamedComponent(new QPushButton(QStringLiteral("#Help"), this), "BtnHelp");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFileName);
    layout->addWidget(edFileName);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnHelp);
    buttons->addStretch();
    buttons->addWidget(BtnStart);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    // Made after the widgets, because it replaces the "#" keys they were given as captions.
    new TTxtRscAdapter(this, "arvrecorderstartstream.txr");
    connect(BtnStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, &TArvRecorderStartStreamForm::BtnHelpClick);
}

void TArvRecorderStartStreamForm::SetURL(const std::string& aText)
{
    edFileName->setText(QString::fromStdString(aText).trimmed());
}

std::string TArvRecorderStartStreamForm::GetURL() const { return edFileName->text().trimmed().toStdString(); }

void TArvRecorderStartStreamForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // With an address already filled in, Enter starts at once; an empty field gets the focus for
    // typing.
    if (edFileName->text().trimmed().isEmpty())
        edFileName->setFocus();
    else
        BtnStart->setFocus();
}

// The events are posted, so they arrive after the click has been handled, press before release.
void TArvRecorderStartStreamForm::BtnHelpClick()
{
    // The help key of the dialog, as if pressed on it.
    QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    // Qt owns a posted event and deletes it after delivery, which is why both are made with new
    // and not freed here.
    QApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
}
