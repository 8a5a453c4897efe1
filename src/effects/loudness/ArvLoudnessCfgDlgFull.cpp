/*
 * Puts a caption and a row with OK and Cancel around the inherited loudness settings and makes the
 * dialog modal. The buttons only set the dialog's result: changes are in the loudness object by
 * then, so a caller that wants Cancel to bring back the old settings has to keep them.
 */
#include "effects/loudness/ArvLoudnessCfgDlgFull.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

TArvLoudnessConfigDialogFull::TArvLoudnessConfigDialogFull(QWidget* aOwner) : TArvLoudnessConfigDialog(aOwner)
{
    setObjectName(QStringLiteral("ArvLoudnessConfigDialogFull"));
    setWindowTitle(QStringLiteral("#Caption"));
    setModal(true);
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    // Row 0 of this layout holds the panel.
    FormLayout->addLayout(buttons, 1, 0);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The base translated what it built; the caption and buttons came later.
    TranslateComponent(*Texts, this, true);
}
