/*
 * Puts a question with three answers to the user and does all its work in the constructor. Each
 * button ends the dialog through done() with its own code, which exec() hands back to the caller.
 */
#include "mainwindow/AskSaveDialog.h"

#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAskSaveDialog::TAskSaveDialog(QWidget* aMainForm) : QDialog(aMainForm)
{
    setObjectName("AskSaveDialog");
    setWindowTitle("#CapSaveWaveFile");
    auto* layout = new QVBoxLayout(this);
    for (const char* key : {"#Note", "#HintThatSelectedRegion", "#QueryWhatDoYouWantToDo"}) {
        auto* label = new QLabel(key, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const char* aName, const char* aCaption, int aResult) {
        auto* b = new QPushButton(aCaption, this);
        b->setObjectName(aName);
        // aResult is copied into the slot, because the parameter is gone once addButton returns,
        // long before a click.
        connect(b, &QPushButton::clicked, this, [this, aResult] { done(aResult); });
        buttons->addWidget(b);
        return b;
    };
    // Saving the whole document is the answer that loses nothing, so it has the focus.
    QPushButton* all = addButton("BtnAll", "#BtnSaveAllSamples", SaveAll);
    all->setDefault(true);
    all->setFocus();
    addButton("BtnRegion", "#BtnSaveRegion", SaveRegion);
    addButton("Button3", "#Cancel", Rejected);
    layout->addLayout(buttons);
    new TTxtRscAdapter(this, "arvgeneral.txr");   // translates the dialog; the dialog owns it
    if (aMainForm) {
        // The size has to be settled before rect() is read: a 400 by 200 dialog goes 199 pixels
        // left of the centre and 99 above it.
        adjustSize();
        PlaceWindowOnScreen(*this, aMainForm->geometry().center() - rect().center());
    }
}
