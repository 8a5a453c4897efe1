/*
 * Keeps the user's list of LV2 effects in lbxVstPlugins, where an item's text is the name and its
 * UriRole data the URI. Entered loads the list once, Add, Remove and Clear edit it in the widget
 * and set changed, and WriteOnOk turns the widget's rows back into a TVSTPluginList, stores it and
 * reloads the registered effects. Selecting a row asks host to describe the effect, and the answer
 * decides whether it can be configured. Entered has to come before any edit, or the first load
 * would replace what was edited.
 */
#include "setup/SetupVstPage.h"

#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "filters/catalogue/ArvFilter.h"
#include "filterengines/vst/ArvFilterPluginVSTEngine.h"
#include "foundation/ArvCfg.h"
#include "platform/Lv2Host.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

constexpr int UriRole = Qt::UserRole;
// Set only on the items of lbxInstalledEffects; UriRole is set on the items of both lists, so
// UriOf serves either.
constexpr int RefusalRole = Qt::UserRole + 1;

std::string UriOf(const QListWidgetItem* aItem) { return aItem->data(UriRole).toString().toStdString(); }

// The last segment of a URI, for an effect whose description names none.
std::string LastSegment(const std::string& aUri)
{
    // For urn:fx:hall the last colon is the cut and hall is returned; a URI with none of the three
    // characters comes back whole.
    const size_t cut = aUri.find_last_of("/#:");
    return cut == std::string::npos ? aUri : aUri.substr(cut + 1);
}

}   // namespace

TSetupVstPage::TSetupVstPage(TCfg& aCopy, QWidget* aParent) : TSetupVstPage(aCopy, aParent, ProgramLv2Host()) {}

TSetupVstPage::TSetupVstPage(TCfg&, QWidget* aParent, const TLv2Host& aHost) : QWidget(aParent), host(aHost)
{
    setObjectName(QStringLiteral("TabVstPlugins"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#AvailableVSTPlugins"), this), "lblAvailableVSTPlugins"),
                    0, 0);
    lbxVstPlugins = NamedComponent(new QListWidget(this), "lbxVstPlugins");
    grid->addWidget(lbxVstPlugins, 1, 0, 5, 1);
    const auto addButton = [this, grid](int aRow, const char* aName, const char* aCaption, const char* aHint) {
        auto* b = NamedComponent(new QPushButton(QString::fromLatin1(aCaption), this), aName);
        b->setToolTip(QString::fromLatin1(aHint));
        grid->addWidget(b, aRow, 1);
        return b;
    };
    BtnVstPluginAdd = addButton(1, "BtnVstPluginAdd", "+", "#HintBtnVstPluginAdd");
    BtnVstPluginRemove = addButton(2, "BtnVstPluginRemove", "-", "#HintBtnVstPluginRemove");
    BtnVstConfig = addButton(3, "BtnVstConfig", "...", "#HintBtnVstConfig");
    BtnVstPluginClear = addButton(4, "BtnVstPluginClear", "x", "#HintBtnVstPluginClear");
    // Stays off until lbxVstPluginsClick has found an effect that host describes without a
    // refusal.
    BtnVstConfig->setEnabled(false);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#Details"), this), "lblDetails"), 6, 0);
    VstPluginDetailsMemo = NamedComponent(new QPlainTextEdit(this), "VstPluginDetailsMemo");
    VstPluginDetailsMemo->setReadOnly(true);
    grid->addWidget(VstPluginDetailsMemo, 7, 0, 1, 2);
    BuildOpenDialog();
    texts = new TTxtRscAdapter(this, "arvsetup.txr");

    // currentRowChanged also fires when code moves the current row, so removing an entry brings up
    // the details of the row that takes over.
    connect(lbxVstPlugins, &QListWidget::currentRowChanged, this, &TSetupVstPage::lbxVstPluginsClick);
    connect(BtnVstPluginAdd, &QPushButton::clicked, this, &TSetupVstPage::BtnVstPluginAddClick);
    connect(BtnVstPluginRemove, &QPushButton::clicked, this, &TSetupVstPage::BtnVstPluginRemoveClick);
    connect(BtnVstPluginClear, &QPushButton::clicked, this, &TSetupVstPage::BtnVstPluginClearClick);
    connect(BtnVstConfig, &QPushButton::clicked, this, &TSetupVstPage::BtnVstConfigClick);
}

// Builds the dialog once; it is kept between uses, and BtnVstPluginAddClick refills its list
// before each showing.
void TSetupVstPage::BuildOpenDialog()
{
    VstPluginOpenDialog = NamedComponent(new QDialog(this), "VstPluginOpenDialog");
    VstPluginOpenDialog->setWindowTitle(QStringLiteral("#VstPluginOpenDialogCaption"));
    auto* layout = new QVBoxLayout(VstPluginOpenDialog);
    lbxInstalledEffects = NamedComponent(new QListWidget(VstPluginOpenDialog), "lbxInstalledEffects");
    lbxInstalledEffects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(lbxInstalledEffects);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, VstPluginOpenDialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, VstPluginOpenDialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, VstPluginOpenDialog, &QDialog::reject);
}

void TSetupVstPage::Entered()
{
    // A second load would replace edits not yet written with the stored list.
    if (!listLoaded)
        LoadVstList();
}

void TSetupVstPage::LoadVstList()
{
    listLoaded = true;
    lbxVstPlugins->clear();
    const TVSTPluginList list = ReadVSTPluginList();
    folder = list.Folder;
    // Names and Files run in parallel, so Names must hold at least as many entries as Files.
    for (size_t i = 0; i < list.Files.size(); ++i)
        AddEntry(list.Names[i], list.Files[i]);
    changed = false;
}

// Appends at the end and leaves changed alone, as loading uses it too; a caller that edits sets
// the flag itself.
void TSetupVstPage::AddEntry(const std::string& aName, const std::string& aUri)
{
    auto* item = new QListWidgetItem(QString::fromStdString(aName), lbxVstPlugins);   // the list owns it
    item->setData(UriRole, QString::fromStdString(aUri));
}

TVSTPluginList TSetupVstPage::ListShown() const
{
    TVSTPluginList list;
    // The folder isn't shown in the list; it is carried over from loading so that writing doesn't
    // lose it.
    list.Folder = folder;
    for (int i = 0; i < lbxVstPlugins->count(); ++i) {
        list.Names.push_back(lbxVstPlugins->item(i)->text().toStdString());
        list.Files.push_back(UriOf(lbxVstPlugins->item(i)));
    }
    return list;
}

// changed isn't reset here, neither after a failure nor after success, so VstListChanged goes on
// reporting true. ReloadRegisteredEffects runs only once the new list is stored.
void TSetupVstPage::WriteOnOk()
{
    if (!changed)
        return;
    // An emptied list is written too: the effects removed must not come back at the next start.
    if (!WriteVSTPluginList(ListShown())) {
        ShowSettingsNotWritten(this, window()->windowTitle(), ConfigFileName());
        return;
    }
    ReloadRegisteredEffects();
}

void TSetupVstPage::lbxVstPluginsClick()
{
    VstPluginDetailsMemo->clear();
    const QListWidgetItem* item = lbxVstPlugins->currentItem();
    BtnVstConfig->setEnabled(false);
    if (!item)
        return;
    const std::string uri = UriOf(item);
    QStringList lines{texts->Text("FileName") + QStringLiteral(": ") + QString::fromStdString(uri), QString()};
    const std::optional<TLv2EffectDetails> details = host.Describe(uri);
    // Both ways to fail end in one text: an unknown URI gets a message made here, an effect that
    // can't be used brings its own Refusal. An empty refusal therefore implies that details holds
    // a value, which the else branch relies on when it dereferences it.
    const std::string refusal = !details ? "no LV2 effect is installed as " + uri : details->Refusal;
    if (!refusal.empty()) {
        lines << texts->Text("Error") + QStringLiteral(": ") + texts->Text("ErrorLoadingVstPlugin")
              << QString::fromStdString(refusal);
    } else {
        for (const std::string* text : {&details->Name, &details->Product, &details->Vendor})
            if (!text->empty())
                lines << QString::fromStdString(*text);
        BtnVstConfig->setEnabled(true);
    }
    VstPluginDetailsMemo->setPlainText(lines.join(u'\n'));
}

void TSetupVstPage::BtnVstPluginAddClick()
{
    lbxInstalledEffects->clear();
    for (const TLv2EffectEntry& effect : host.Effects()) {
        auto* item = new QListWidgetItem(QString::fromStdString(effect.Name), lbxInstalledEffects);
        item->setData(UriRole, QString::fromStdString(effect.Uri));
        item->setData(RefusalRole, QString::fromStdString(effect.Refusal));
        item->setToolTip(QString::fromStdString(effect.Uri));
    }
    if (VstPluginOpenDialog->exec() != QDialog::Accepted)
        return;
    // Walks the rows instead of the selection, so effects are added in the order listed, not in
    // the order clicked.
    for (int i = 0; i < lbxInstalledEffects->count(); ++i) {
        const QListWidgetItem* chosen = lbxInstalledEffects->item(i);
        if (!chosen->isSelected())
            continue;
        const std::string uri = UriOf(chosen);
        if (const QString refusal = chosen->data(RefusalRole).toString(); !refusal.isEmpty()) {
            const auto answer = QMessageBox::critical(this, texts->Text("Error"),
                                                      texts->Text("ErrorLoadingVstPlugin") + QStringLiteral("\n") +
                                                          QString::fromStdString(uri) + QStringLiteral("\n") + refusal,
                                                      QMessageBox::Ok | QMessageBox::Cancel);
            // Cancel ends the whole run but keeps the effects already added; Ok skips just this
            // one.
            if (answer == QMessageBox::Cancel)
                return;
            continue;
        }
        const std::string name = chosen->text().isEmpty() ? LastSegment(uri) : chosen->text().toStdString();
        bool known = false;
        // Only an equal name and an equal URI together count as known, so the same URI under
        // another name is added as a second entry.
        for (int k = 0; k < lbxVstPlugins->count() && !known; ++k)
            known = lbxVstPlugins->item(k)->text().toStdString() == name && UriOf(lbxVstPlugins->item(k)) == uri;
        if (!known) {
            AddEntry(name, uri);
            changed = true;
        }
    }
}

void TSetupVstPage::BtnVstPluginRemoveClick()
{
    const int row = lbxVstPlugins->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item's ownership to the caller, hence the delete.
    delete lbxVstPlugins->takeItem(row);
    changed = true;
}

void TSetupVstPage::BtnVstPluginClearClick()
{
    // Clearing an empty list is no change and must not cause a write.
    if (lbxVstPlugins->count() > 0) {
        lbxVstPlugins->clear();
        changed = true;
    }
    BtnVstConfig->setEnabled(false);
    VstPluginDetailsMemo->clear();
}

void TSetupVstPage::BtnVstConfigClick()
{
    const QListWidgetItem* item = lbxVstPlugins->currentItem();
    if (!item)
        return;
    std::string why;
    // The form lives only for this call: the unique_ptr destroys it when the handler returns.
    const std::unique_ptr<TFilterForm> form = CreatePluginFilterForm(this, UriOf(item), &why);
    if (!form) {
        QMessageBox::critical(this, texts->Text("Error"),
                              texts->Text("ErrorLoadingVstPlugin") + QStringLiteral("\n") +
                                  QString::fromStdString(why));
        return;
    }
    form->Configure();
}
