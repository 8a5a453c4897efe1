#pragma once
// The dialog in which the user picks, creates, edits or deletes the filter template of a batch
// element: the filters, in running order, each with an optional user profile, that the track
// processor runs over every track of the file. The element supplies the named templates and
// stores the result; the dialog edits one template and the list of names.
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class TCustomIniFile;
class TCustomIniReader;
class TTrackProcessorSelectFilterForm;
class TTxtRscAbstract;

class TTrackProcessorBatchTemplateForm : public QDialog {
    Q_OBJECT
public:
    explicit TTrackProcessorBatchTemplateForm(QWidget* aParent);
    ~TTrackProcessorBatchTemplateForm() override;

    // Translates; the template box gets the three fixed entries and then Names, and Name is
    // chosen. Texts must outlive the dialog.
    void Setup(const TTxtRscAbstract& aTexts, const std::string& aName, const std::vector<std::string>& aNames);
    // The template of Section into the list.
    void LoadTemplate(const TCustomIniReader& aIni, const std::string& aSection);
    // An empty list, and the dialog opens by asking for the new template's name.
    void NewTemplate();
    // The list, in order, as a template into Section: the "(default)" entry for the default
    // chain, nothing for no filter.
    void SaveTemplate(TCustomIniFile& aIni, const std::string& aSection) const;
    // The template box's text, trimmed.
    std::string TemplateName() const;

    // The element fills Template from the named template's section.
    std::function<void(const std::string& aName, TTrackProcessorBatchTemplate& aTemplate)> OnTemplateChosen;
    // The element erases the named template.
    std::function<void(const std::string& aName)> OnTemplateDeleted;

    // Components, named as in the layout.
    QComboBox* coboxTemplate;
    QPushButton* BtnNewTemplate;
    QPushButton* BtnDeleteTemplate;
    QWidget* FilterPanel;
    QListWidget* lboxFilter;
    QPushButton* BtnAddFilter;
    QPushButton* BtnCfgFilter;
    QPushButton* BtnDelFilter;
    QPushButton* BtnUpFilter;
    QPushButton* BtnDownFilter;
    QComboBox* coboxUserProfile;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    enum class TPromptEnd { Accepted, NoName, Refused };

    QString Text(const char* aKey) const;
    std::vector<std::string> FixedEntries() const;
    std::vector<std::string> ListedNames() const;
    bool IsFixedEntry(const QString& aName) const;
    void Error(const QString& aMessage);

    void RunNamePrompt();
    TPromptEnd NamePrompt();
    // The typed name as it may be taken; empty when refused.
    std::string CheckedName(const std::string& aTyped);
    void UpdateTemplateButtons();
    void coboxTemplateChange();
    void FillList();
    void UpdateFilterButtons();
    void lboxFilterClick();
    void FillProfileBox();
    void SetLineProfile(const std::string& aProfile);
    void coboxUserProfileChange();
    void BtnAddFilterClick();
    void BtnCfgFilterClick();
    void BtnDelFilterClick();
    void MoveFilter(int aStep);
    void BtnDeleteTemplateClick();

    const TTxtRscAbstract* texts = nullptr;
    TTrackProcessorBatchTemplate editedTemplate;
    QString fitNoFilter, fitDefault, fitUser;
    QString lastTypedName;
    bool newTemplateMode = false;
    bool duplicatesAccepted = false;
    QPointer<TTrackProcessorSelectFilterForm> selectFilterForm;
    QTimer* promptTimer;
};
