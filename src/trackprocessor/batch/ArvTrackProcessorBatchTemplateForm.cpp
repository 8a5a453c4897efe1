/*
 * Lets the user pick, name, edit and delete filter templates in a modal dialog. Setup must run
 * before LoadTemplate or NewTemplate, because FillList compares the chosen name with the
 * translated fixed entries that Setup stores. FillList draws editedTemplate as text lines, each a
 * filter name with its profile in brackets; from then on the edits change those lines, not
 * editedTemplate, and SaveTemplate parses the lines back. Many steps block widget signals while
 * they rebuild a list and then call the follow-up handler themselves, so that half-built states
 * trigger nothing.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateForm.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"
#include "filters/catalogue/ArvFilter.h"
#include "trackprocessor/ArvTrackProcessorSelectFilter.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/TrackOptionsChain.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// Used both before the name prompt opens and before the dialog closes itself when no name was
// given.
constexpr int PromptDelayMs = 200;
constexpr int EnableDelayMs = 500;
constexpr int TemplateDropDownLines = 25;
// Stands for "no profile" in the profile box; coboxUserProfileChange turns it into an empty
// profile.
const QString NoProfileLine = QStringLiteral("---");

QPushButton* FilterButton(QWidget* aParent, const char* aName)
{
    auto* button = NamedComponent(new QPushButton(QStringLiteral("#") + QLatin1String(aName), aParent), aName);
    button->setToolTip(QStringLiteral("#Hint") + QLatin1String(aName));
    // Buttons in a QDialog are auto-default, so Enter would click the focused one; switching that
    // off leaves Enter to BtnOk.
    button->setAutoDefault(false);
    return button;
}

}   // namespace

// Widgets get "#" keys as their texts, which stay visible until Setup passes the form to
// TranslateComponent. The signals are connected after the widgets are built, so building them runs
// no handler.
TTrackProcessorBatchTemplateForm::TTrackProcessorBatchTemplateForm(QWidget* aParent)
    : QDialog(aParent), promptTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("TrackProcessorBatchTemplateForm"));
    setWindowTitle(QStringLiteral("#TemplateCaption"));
    setModal(true);
    resize(460, 400);
    auto* templateLabel = NamedComponent(new QLabel(QStringLiteral("#FilterTemplate"), this), "lblTemplate");
    coboxTemplate = NamedComponent(new QComboBox(this), "coboxTemplate");
    BtnNewTemplate = FilterButton(this, "BtnNewTemplate");
    BtnDeleteTemplate = FilterButton(this, "BtnDeleteTemplate");
    BtnDeleteTemplate->setEnabled(false);
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(coboxTemplate, 1);
    templateRow->addWidget(BtnNewTemplate);
    templateRow->addWidget(BtnDeleteTemplate);

    FilterPanel = NamedComponent(new QWidget(this), "FilterPanel");
    auto* listLabel = NamedComponent(new QLabel(QStringLiteral("#FilterList"), FilterPanel), "lblFilterList");
    lboxFilter = NamedComponent(new QListWidget(FilterPanel), "lboxFilter");
    BtnAddFilter = FilterButton(FilterPanel, "BtnAddFilter");
    BtnCfgFilter = FilterButton(FilterPanel, "BtnCfgFilter");
    BtnDelFilter = FilterButton(FilterPanel, "BtnDelFilter");
    BtnUpFilter = FilterButton(FilterPanel, "BtnUpFilter");
    BtnDownFilter = FilterButton(FilterPanel, "BtnDownFilter");
    auto* profileLabel = NamedComponent(new QLabel(QStringLiteral("#UserProfile"), FilterPanel), "lblUserProfile");
    coboxUserProfile = NamedComponent(new QComboBox(FilterPanel), "coboxUserProfile");
    coboxUserProfile->setMaxVisibleItems(TemplateDropDownLines);
    coboxUserProfile->setEnabled(false);
    auto* filterButtons = new QVBoxLayout;
    for (QPushButton* button : {BtnAddFilter, BtnCfgFilter, BtnDelFilter, BtnUpFilter, BtnDownFilter})
        filterButtons->addWidget(button);
    filterButtons->addStretch();
    auto* panelLayout = new QGridLayout(FilterPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(listLabel, 0, 0);
    panelLayout->addWidget(lboxFilter, 1, 0);
    panelLayout->addLayout(filterButtons, 1, 1);
    panelLayout->addWidget(profileLabel, 2, 0);
    panelLayout->addWidget(coboxUserProfile, 3, 0);

    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnOk->setDefault(true);
    // Stays off until a template name is known: UpdateTemplateButtons turns it on some time after
    // showing, after a choice in the box or after an accepted new name.
    BtnOk->setEnabled(false);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(templateLabel);
    layout->addLayout(templateRow);
    layout->addWidget(FilterPanel, 1);
    layout->addLayout(ButtonRow({BtnOk, BtnCancel}));

    promptTimer->setSingleShot(true);
    promptTimer->setInterval(PromptDelayMs);
    connect(promptTimer, &QTimer::timeout, this, &TTrackProcessorBatchTemplateForm::RunNamePrompt);
    connect(coboxTemplate, &QComboBox::currentIndexChanged, this,
            &TTrackProcessorBatchTemplateForm::coboxTemplateChange);
    // Bypasses RunNamePrompt and drops the result, so a cancelled or refused name here leaves the
    // dialog open and does not ask again.
    connect(BtnNewTemplate, &QPushButton::clicked, this, [this] { NamePrompt(); });
    connect(BtnDeleteTemplate, &QPushButton::clicked, this, &TTrackProcessorBatchTemplateForm::BtnDeleteTemplateClick);
    connect(lboxFilter, &QListWidget::currentRowChanged, this, &TTrackProcessorBatchTemplateForm::lboxFilterClick);
    connect(coboxUserProfile, &QComboBox::currentIndexChanged, this,
            &TTrackProcessorBatchTemplateForm::coboxUserProfileChange);
    connect(BtnAddFilter, &QPushButton::clicked, this, &TTrackProcessorBatchTemplateForm::BtnAddFilterClick);
    connect(BtnCfgFilter, &QPushButton::clicked, this, &TTrackProcessorBatchTemplateForm::BtnCfgFilterClick);
    connect(BtnDelFilter, &QPushButton::clicked, this, &TTrackProcessorBatchTemplateForm::BtnDelFilterClick);
    connect(BtnUpFilter, &QPushButton::clicked, this, [this] { MoveFilter(-1); });
    connect(BtnDownFilter, &QPushButton::clicked, this, [this] { MoveFilter(+1); });
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateFilterButtons();
}

TTrackProcessorBatchTemplateForm::~TTrackProcessorBatchTemplateForm() = default;

QString TTrackProcessorBatchTemplateForm::Text(const char* aKey) const
{
    // Before Setup has stored the texts, the key itself is returned.
    return texts ? TxtRscToQString(texts->GetText(aKey)) : QString::fromLatin1(aKey);
}

void TTrackProcessorBatchTemplateForm::Setup(const TTxtRscAbstract& aTexts, const std::string& aName,
                                             const std::vector<std::string>& aNames)
{
    // Just the address is kept, so the texts must outlive the form's use of them.
    texts = &aTexts;
    TranslateComponent(aTexts, this, true);
    fitNoFilter = Text("fitNoFilter");
    fitDefault = Text("fitDefault");
    fitUser = Text("fitUser");
    // Filling the box changes its current index, which would otherwise run coboxTemplateChange and
    // report a choice the user never made.
    const QSignalBlocker quiet(coboxTemplate);
    coboxTemplate->clear();
    coboxTemplate->addItems({fitNoFilter, fitDefault, fitUser});
    for (const std::string& name : aNames)
        coboxTemplate->addItem(QString::fromStdString(name));
    // A name that is not listed gives index -1: nothing is selected, the current text is empty and
    // OK stays disabled. The filter list is not touched here; LoadTemplate or NewTemplate fills
    // it.
    coboxTemplate->setCurrentIndex(coboxTemplate->findText(QString::fromStdString(aName).trimmed()));
}

std::vector<std::string> TTrackProcessorBatchTemplateForm::FixedEntries() const
{
    return {fitNoFilter.toStdString(), fitDefault.toStdString(), fitUser.toStdString()};
}

std::vector<std::string> TTrackProcessorBatchTemplateForm::ListedNames() const
{
    // Includes the three fixed entries, so the duplicate check in CheckedName covers them as well.
    std::vector<std::string> names;
    for (int i = 0; i < coboxTemplate->count(); ++i)
        names.push_back(coboxTemplate->itemText(i).toStdString());
    return names;
}

bool TTrackProcessorBatchTemplateForm::IsFixedEntry(const QString& aName) const
{
    return aName == fitNoFilter || aName == fitDefault || aName == fitUser;
}

void TTrackProcessorBatchTemplateForm::Error(const QString& aMessage)
{
    QMessageBox::critical(this, Text("Error"), aMessage);
}

// Call after Setup has selected the name: if that is one of the two entries without a list,
// FillList shows its explanation instead of the filters read here.
void TTrackProcessorBatchTemplateForm::LoadTemplate(const TCustomIniReader& aIni, const std::string& aSection)
{
    editedTemplate.ReadTemplate(aIni, aSection);
    FillList();
}

void TTrackProcessorBatchTemplateForm::NewTemplate()
{
    editedTemplate.Clear();
    // Read by showEvent, so it must be set before the dialog is shown to bring up the name prompt.
    newTemplateMode = true;
    FillList();
}

std::string TTrackProcessorBatchTemplateForm::TemplateName() const
{
    return coboxTemplate->currentText().trimmed().toStdString();
}

// Saves what the dialog shows, not editedTemplate, which does not hold the user's edits to the
// lines. The "no filter" entry leaves the template empty, so a count of 0 is written.
void TTrackProcessorBatchTemplateForm::SaveTemplate(TCustomIniFile& aIni, const std::string& aSection) const
{
    TTrackProcessorBatchTemplate saved;
    const QString name = coboxTemplate->currentText();
    if (name == fitDefault) {
        // The language-independent constant is stored instead of the translated text, so
        // KeepsDefaultChain recognises the section whatever language the dialog ran in.
        saved.AddFilter(TTrackProcessorBatchTemplate::DefaultEntry, TTrackProcessorBatchTemplate::DefaultEntry);
    } else if (name != fitNoFilter) {
        for (int i = 0; i < lboxFilter->count(); ++i) {
            const std::string line = lboxFilter->item(i)->text().toStdString();
            const std::string display = TextBeforeBracket(line);
            const std::string id = FilterIdFromName(display);
            // A filter without a known ID is saved under its displayed name; ReadTemplate would
            // drop an entry with an empty name.
            saved.AddFilter(id.empty() ? display : id, TextInBrackets(line));
        }
    }
    saved.WriteTemplate(aIni, aSection);
}

// A new template asks for its name shortly after the dialog is up. An existing one gets its OK and
// Delete buttons after half a second, with no prompt.
void TTrackProcessorBatchTemplateForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    if (newTemplateMode)
        promptTimer->start();
    else
        QTimer::singleShot(EnableDelayMs, this, &TTrackProcessorBatchTemplateForm::UpdateTemplateButtons);
}

// A refused name brings the prompt back, again through the timer. If the user gives no name while
// OK is still disabled, there is nothing to save under and the dialog closes; if a name was
// already in place, it stays open.
void TTrackProcessorBatchTemplateForm::RunNamePrompt()
{
    const TPromptEnd end = NamePrompt();
    if (end == TPromptEnd::Refused)
        promptTimer->start();
    else if (end == TPromptEnd::NoName && !BtnOk->isEnabled())
        QTimer::singleShot(PromptDelayMs, this, &QDialog::reject);
}

TTrackProcessorBatchTemplateForm::TPromptEnd TTrackProcessorBatchTemplateForm::NamePrompt()
{
    QInputDialog prompt(this);
    prompt.setObjectName(QStringLiteral("TemplateNamePrompt"));
    prompt.setWindowTitle(Text("EnterNewFilterTemplateName"));
    prompt.setLabelText(Text("Name"));
    prompt.setTextValue(lastTypedName);
    // Cancelling and accepting a blank text count as the same answer.
    if (prompt.exec() != QDialog::Accepted || prompt.textValue().trimmed().isEmpty())
        return TPromptEnd::NoName;
    // Kept before the check, so that after a refusal the next prompt starts with the text the user
    // typed and can be corrected.
    lastTypedName = prompt.textValue();
    const std::string name = CheckedName(lastTypedName.toStdString());
    if (name.empty())
        return TPromptEnd::Refused;
    {
        // A signal here would run coboxTemplateChange, which reports the new name as a chosen
        // template and redraws the list, losing the filters that are meant to go with it.
        const QSignalBlocker quiet(coboxTemplate);
        coboxTemplate->addItem(QString::fromStdString(name));
        coboxTemplate->setCurrentIndex(coboxTemplate->count() - 1);
    }
    lastTypedName = QString::fromStdString(name);
    // The filters already listed go with the new name; only an explanation gives way to a list.
    if (!FilterPanel->isEnabled())
        FillList();
    UpdateTemplateButtons();
    return TPromptEnd::Accepted;
}

// Returns the name to use, or an empty string after a refusal. The order matters: reserved names
// are caught as typed, then the name is cleaned and the user confirms any change, and the
// duplicate test comes last because it must see the name that will really be listed.
std::string TTrackProcessorBatchTemplateForm::CheckedName(const std::string& aTyped)
{
    const std::vector<std::string> fixed = FixedEntries();
    const QString typed = QString::fromStdString(aTyped).trimmed();
    if (IsReservedTemplateName(typed.toStdString(), fixed)) {
        Error(Text("ErrorFilterNameReserved"));
        return {};
    }
    const std::string cleaned = CleanTemplateName(aTyped);
    if (cleaned.empty()) {
        Error(Text("ErrorInvalidFilterName"));
        return {};
    }
    if (cleaned != typed.toStdString()) {
        const QString question = Text("ErrorInvalidFilterName") + "\n\n\n" + typed + "\n\n" + Text("CorrectTo") +
                                 "\n\n" + QString::fromStdString(cleaned) + "\n\n\n" +
                                 Text("MsgBoxQueryCorrectFilterName");
        // Any answer but Yes refuses the name, which lets RunNamePrompt ask again.
        if (QMessageBox(QMessageBox::Critical, Text("Error"), question, QMessageBox::Yes | QMessageBox::No, this)
                .exec() != QMessageBox::Yes)
            return {};
        // Cleaning can uncover a reserved name ("(default)." becomes "(default)").
        if (IsReservedTemplateName(cleaned, fixed)) {
            Error(Text("ErrorFilterNameReserved"));
            return {};
        }
    }
    if (TemplateNameListed(cleaned, ListedNames())) {
        Error(Text("ErrorFilterNameAlreadyExists"));
        return {};
    }
    return cleaned;
}

// With no name both buttons are off; a fixed entry can be confirmed but not deleted; any other
// name allows both.
void TTrackProcessorBatchTemplateForm::UpdateTemplateButtons()
{
    const QString name = coboxTemplate->currentText().trimmed();
    BtnOk->setEnabled(!name.isEmpty());
    BtnDeleteTemplate->setEnabled(!name.isEmpty() && !IsFixedEntry(name));
}

void TTrackProcessorBatchTemplateForm::coboxTemplateChange()
{
    // The handler runs before FillList, so the list is drawn from editedTemplate as the handler
    // leaves it. Edits made just in the lines of the previous template are gone after the redraw.
    if (OnTemplateChosen)
        OnTemplateChosen(TemplateName(), editedTemplate);
    FillList();
    UpdateTemplateButtons();
}

// Rebuilds the list from editedTemplate and leaves no filter selected, which is why the profile
// box is emptied and disabled as well.
void TTrackProcessorBatchTemplateForm::FillList()
{
    {
        // Clearing the widgets would otherwise fire their change handlers in the middle of the
        // rebuild.
        const QSignalBlocker quietList(lboxFilter);
        const QSignalBlocker quietProfiles(coboxUserProfile);
        lboxFilter->clear();
        coboxUserProfile->clear();
        coboxUserProfile->setEnabled(false);
        const QString name = coboxTemplate->currentText();
        // The third fixed entry, fitUser, is not among these: its filters are listed and can be
        // edited like those of a named template.
        const bool noList = name == fitNoFilter || name == fitDefault;
        FilterPanel->setEnabled(!noList);
        if (noList) {
            auto* info = new QListWidgetItem(Text(name == fitNoFilter ? "fitNoFilterInfoText" : "fitDefaultInfoText"));
            // Without flags the explanation cannot be selected or edited. SaveTemplate does not
            // read the lines for these two entries, so the text is not taken for a filter.
            info->setFlags(Qt::NoItemFlags);
            lboxFilter->addItem(info);
        } else {
            for (int i = 0; i < editedTemplate.Count(); ++i) {
                const std::string& filter = editedTemplate.FilterNames()[size_t(i)];
                const std::string display = FilterNameFromId(filter);
                // A filter whose ID gives no display name is shown under its stored name, so it
                // stays in the list and survives saving.
                lboxFilter->addItem(QString::fromStdString(
                    TemplateLine(display.empty() ? filter : display, editedTemplate.UserProfiles()[size_t(i)])));
            }
        }
    }
    UpdateFilterButtons();
}

// Must run after each change to the selection, the number of lines or the panel's state. With
// three filters and row 0 selected, Down is on and Up is off; with a single filter both are off.
void TTrackProcessorBatchTemplateForm::UpdateFilterButtons()
{
    const bool panel = FilterPanel->isEnabled();
    const int row = lboxFilter->currentRow();
    const int count = lboxFilter->count();
    const bool selected = panel && row >= 0;
    BtnAddFilter->setEnabled(panel);
    BtnCfgFilter->setEnabled(selected);
    BtnDelFilter->setEnabled(selected);
    BtnUpFilter->setEnabled(selected && count >= 2 && row > 0);
    BtnDownFilter->setEnabled(selected && count >= 2 && row < count - 1);
}

// Runs on a change of the current row, and is called directly by the delete and move steps, which
// block that signal.
void TTrackProcessorBatchTemplateForm::lboxFilterClick()
{
    FillProfileBox();
    UpdateFilterButtons();
}

// Offers the profiles of the selected line's filter and selects the one named in the line. With no
// selection, or a filter for which no form can be created, the box stays empty and disabled.
void TTrackProcessorBatchTemplateForm::FillProfileBox()
{
    // Filling the box with signals on would run coboxUserProfileChange and overwrite the profile
    // in the line that is being read.
    const QSignalBlocker quiet(coboxUserProfile);
    coboxUserProfile->clear();
    if (const QListWidgetItem* item = lboxFilter->currentItem(); item && FilterPanel->isEnabled()) {
        const std::string line = item->text().toStdString();
        // The filter's form is created just to ask for its profile names, is not shown, and is
        // destroyed at the end of this block.
        if (const std::unique_ptr<TFilterForm> form = CreateFilterFormByName(this, TextBeforeBracket(line))) {
            QStringList names;
            for (const std::string& name : form->GetProfileNames(true))
                names << QString::fromStdString(name);
            names.sort(Qt::CaseInsensitive);
            coboxUserProfile->addItem(NoProfileLine);
            coboxUserProfile->addItems(names);
        }
        const QString profile = QString::fromStdString(TextInBrackets(line));
        // For a line with the profile Warm this tries "Warm", then "# Warm #", then the "---"
        // entry. In the last case the line still keeps its profile text, because signals are
        // blocked.
        int index = profile.isEmpty() ? -1 : coboxUserProfile->findText(profile);
        if (index < 0 && !profile.isEmpty())
            index = coboxUserProfile->findText("# " + profile + " #");
        if (index < 0)
            index = coboxUserProfile->findText(NoProfileLine);
        coboxUserProfile->setCurrentIndex(index);
    }
    coboxUserProfile->setEnabled(coboxUserProfile->count() > 0);
}

void TTrackProcessorBatchTemplateForm::SetLineProfile(const std::string& aProfile)
{
    // Rebuilds the whole line from its filter name and the new profile. An empty profile means
    // none; without a selected line nothing happens.
    if (QListWidgetItem* item = lboxFilter->currentItem())
        item->setText(QString::fromStdString(TemplateLine(TextBeforeBracket(item->text().toStdString()), aProfile)));
}

void TTrackProcessorBatchTemplateForm::coboxUserProfileChange()
{
    const QString text = coboxUserProfile->currentText();
    SetLineProfile(text == NoProfileLine ? std::string() : text.toStdString());
}

void TTrackProcessorBatchTemplateForm::BtnAddFilterClick()
{
    // Created on first use as a child of this dialog and reused for later additions.
    if (!selectFilterForm)
        selectFilterForm = new TTrackProcessorSelectFilterForm(this);
    if (selectFilterForm->exec() != QDialog::Accepted || selectFilterForm->FilterName().empty())
        return;
    const std::string name = QString::fromStdString(selectFilterForm->FilterName()).trimmed().toStdString();
    std::vector<std::string> lines;
    for (int i = 0; i < lboxFilter->count(); ++i)
        lines.push_back(lboxFilter->item(i)->text().toStdString());
    // Asked until the user agrees once: a Yes sets duplicatesAccepted, and later duplicates are
    // added without a question. A No leaves the flag unset and adds nothing.
    if (const int present = FindListedFilter(lines, name); present >= 0 && !duplicatesAccepted) {
        const QString question =
            QString::fromStdString(TextBeforeBracket(lines[size_t(present)])) + "\n\n" + Text("ErrFilterAlreadyInList");
        if (QMessageBox::question(this, Text("Error"), question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return;
        duplicatesAccepted = true;
    }
    lboxFilter->addItem(QString::fromStdString(name));
    // Selecting the new last line fires currentRowChanged, and through it lboxFilterClick fills
    // the profile box and updates the buttons.
    lboxFilter->setCurrentRow(lboxFilter->count() - 1);
}

void TTrackProcessorBatchTemplateForm::BtnCfgFilterClick()
{
    const QListWidgetItem* item = lboxFilter->currentItem();
    if (!item)
        return;
    const std::string line = item->text().toStdString();
    const std::unique_ptr<TFilterForm> form = CreateFilterFormByName(this, TextBeforeBracket(line));
    if (!form)
        return;
    const std::string profile = TextInBrackets(line);
    if (!profile.empty())
        form->SetProfileName(profile);
    // If the configuration is not confirmed, the line keeps its old profile.
    if (!form->Configure())
        return;
    // The hashes are stripped before comparing, since the box may list a profile as "# Warm #"
    // while the line holds "Warm". The line is changed first because FillProfileBox reads the
    // profile from it; refilling also picks up the names anew.
    if (const std::string chosen = StripHashes(form->GetProfileName()); chosen != profile) {
        SetLineProfile(chosen);
        FillProfileBox();
    }
}

void TTrackProcessorBatchTemplateForm::BtnDelFilterClick()
{
    const int row = lboxFilter->currentRow();
    if (row < 0)
        return;
    {
        // Taking the item out can move the current row by itself; with signals blocked, the
        // profiles are loaded once, for the final selection.
        const QSignalBlocker quiet(lboxFilter);
        // takeItem hands the item over to the caller, so it must be deleted here.
        delete lboxFilter->takeItem(row);
        // The next filter moves up into the freed row and is selected: of three filters, deleting
        // row 1 selects the former row 2. Deleting the last row leaves nothing selected.
        lboxFilter->setCurrentRow(row < lboxFilter->count() ? row : -1);
    }
    lboxFilterClick();
}

void TTrackProcessorBatchTemplateForm::MoveFilter(int aStep)
{
    const int row = lboxFilter->currentRow();
    const int other = row + aStep;
    // A move past either end does nothing, so the step is checked here as well as by the state of
    // the buttons.
    if (row < 0 || other < 0 || other >= lboxFilter->count())
        return;
    {
        const QSignalBlocker quiet(lboxFilter);
        QListWidgetItem* item = lboxFilter->takeItem(row);
        // The target index counts in the list without the taken item, which suits both directions:
        // moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
        lboxFilter->insertItem(other, item);
        lboxFilter->setCurrentRow(other);
    }
    lboxFilterClick();
}

// Removes the chosen name and leaves no template selected. The filter lines are not cleared, so a
// name entered next through NamePrompt takes them over.
void TTrackProcessorBatchTemplateForm::BtnDeleteTemplateClick()
{
    const QString name = coboxTemplate->currentText();
    if (name.isEmpty() || IsFixedEntry(name))
        return;
    {
        // Removing the current entry would select a neighbour, and its signal would load that
        // template as if the user had chosen it.
        const QSignalBlocker quiet(coboxTemplate);
        coboxTemplate->removeItem(coboxTemplate->currentIndex());
        coboxTemplate->setCurrentIndex(-1);
    }
    // Set by hand, because the blocked signal did not run UpdateTemplateButtons. OK comes back
    // once another template is chosen or a new name is accepted.
    BtnOk->setEnabled(false);
    BtnDeleteTemplate->setEnabled(false);
    // Called last, when the box no longer lists the name; the copy taken at the start is passed
    // on, since the current text is empty by now.
    if (OnTemplateDeleted)
        OnTemplateDeleted(name.trimmed().toStdString());
}
