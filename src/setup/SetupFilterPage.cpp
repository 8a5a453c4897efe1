#include "setup/SetupFilterPage.h"

#include "controls/NamedComponent.h"
#include "controls/VclxButton.h"
#include "filters/catalogue/DlgFilter.h"

#include <QCheckBox>
#include <QVBoxLayout>

TSetupFilterPage::TSetupFilterPage(TCfg& /*aCopy*/, QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("TabAudioFilter"));
    auto* column = new QVBoxLayout(this);
    AudioFilterPanel = NamedComponent(new QWidget(this), "AudioFilterPanel");
    auto* panel = new QVBoxLayout(AudioFilterPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    column->addWidget(AudioFilterPanel);
    document.Stereo = true;
    document.BitsPerSample = 16;
    document.Frequency = 44100;
}

void TSetupFilterPage::Entered()
{
    if (catalogue)
        return;
    catalogue = new TDlgFilter(AudioFilterPanel);
    catalogue->Document = &document;
    // Without a document there is nothing to apply or hear, and no filter window is shown at work.
    for (QWidget* w :
         std::initializer_list<QWidget*>{catalogue->BtnApply, catalogue->BtnPreview, catalogue->cbFilterWindowsVisible})
        w->hide();
    AudioFilterPanel->layout()->addWidget(catalogue);
}

void TSetupFilterPage::Leaving()
{
    if (catalogue)
        catalogue->CancelConfigure();
}

void TSetupFilterPage::Closing()
{
    Leaving();
    if (!catalogue)
        return;
    // A filter given up just now may still be on its way out of its window's event loop.
    catalogue->hide();
    catalogue->deleteLater();
    catalogue = nullptr;
}
