#pragma once
// The filter page of the wave editor (and of the settings dialog): the catalogue's categories as
// five buttons, the filters of the chosen one in a list, and the buttons that set up, apply and
// preview the chosen filter on the editor's document. The page owns the window of the filter
// chosen last; the fade length at the edges of a filtered range is kept in the settings.
#include "filters/base/ArvFilterForm.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QTimer;
class TTxtRscAdapter;
class TVclxButton;
class TVclxSpinEdit;
class TVclxToolBarButton;
struct TWav;

class TDlgFilter : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;

    explicit TDlgFilter(QWidget* aParent);
    ~TDlgFilter() override;   // writes a changed fade length at once

    TWav* Document = nullptr;
    TNotifyEvent OnSelectAll;   // handed to every filter the page runs
    TNotifyEvent OnApply;       // the apply button was pressed

    // Shows category Index (0..4); nothing when it is shown already.
    void SelectCategory(int aIndex);
    // Makes the window of the selected list entry.
    void SelectFilter();
    // Shows the category of the built-in filter Id with its row selected and makes its window;
    // false, with nothing chosen, when the catalogue cannot make that filter.
    bool ChooseFilter(const std::string& aId);
    // The chosen filter's set-up, modally.
    void ConfigureFilter();
    TFilterForm* SelectedForm() const { return selectedForm.get(); }
    // Runs the selected filter on the job its caller has prepared (document, range, channels);
    // false without a filter or without a document in the job.
    bool ExecuteFilter();
    void CancelConfigure();
    bool Executing() const { return executing; }
    bool GetFilterWindowsVisible() const;
    void SetFilterWindowsVisible(bool aValue);
    // The fade at both edges of a filtered range, in milliseconds.
    int FadingMs() const;

    // Components, named as in the layout.
    std::array<TVclxToolBarButton*, 5> CategoryButtons{};
    QListWidget* lBoxFilter;
    TVclxButton* BtnConfig;
    TVclxButton* BtnApply;
    TVclxButton* BtnPreview;
    TVclxSpinEdit* sedFading;
    QCheckBox* cbFilterWindowsVisible;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void Button1Click(int aTag);
    void EnableControls(bool aOn);
    void BtnPreviewClick();
    void FillFilterList(int aCategory);
    void FadingChanged();
    void WriteFading();
    // The document's rate and channels on the selected form.
    void GiveDocumentFormat();

    TTxtRscAdapter* texts;
    std::unique_ptr<TFilterForm> selectedForm;
    QTimer* fadingChangeTimer;
    bool fadingPending = false;
    bool pluginCategory = false;
    int category = -2;
    bool executing = false;
    bool configuring = false;
    bool previewing = false;
};
