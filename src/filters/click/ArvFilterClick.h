#pragma once
// The declicker window: its settings panel, the repair counters, the before/after picture and
// the accept panel that asks before each repair. The work is done by TClickFilterEngine.
#include "filterengines/click/ArvFilterClickEngine.h"
#include "filters/base/ArvFilterForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class TTxtRscAdapter;
class TVclxSpinEditDouble;

class TClickFilter final : public TFilterForm, private TClickFilterObserver {
    Q_OBJECT
public:
    explicit TClickFilter(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "ClickFilter"; }
    void SetSampleRate(int32_t aValue) override;
    bool Configure() override;
    // Click and pop level times ten; 0 switches a detection off.
    void SetQuickSettings(int aA, int aB) override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    const TClickFilterEngine& Engine() const { return engine; }
    // The settings as the controls and detectors hold them.
    TClickFilterSettings SettingsFromControls() const;
    int DetailsTag() const { return detailsTag; }

    // Components, named as in the layout.
    QWidget* ClickStatusPanel;
    QLabel* PosPanel;
    QLabel* ChannelPanel;
    QLabel* ClickCountPanel;
    QLabel* PopCountPanel;
    QWidget* CfgPanel;
    QCheckBox* cbClickDetect;
    TVclxSpinEditDouble* sedClickLevel;
    QCheckBox* cbPopDetect;
    TVclxSpinEditDouble* sedPopLevel;
    QCheckBox* cbMultiPass;
    QCheckBox* cbQuery;
    QCheckBox* cbExtractClicks;
    TVclxButton* CfgBtnOk;
    TVclxButton* CfgBtnCancel;
    TVclxButton* BtnCfgDefault;
    QGroupBox* UserProfilePanel;
    QComboBox* coBoxUserCfg;
    TVclxButton* BtnUserCfgSave;
    TVclxButton* BtnUserCfgDelete;
    QWidget* AcceptPanel;
    TVclxButton* BtnAll;
    TVclxButton* BtnYes;
    TVclxButton* BtnNo;
    TVclxButton* BtnCan;
    TVclxButton* BtnDetails;

protected:
    void InfoPaintBoxPaint() override;

private:
    // The window's part of a run.
    bool PictureWanted() const override;
    void PictureChanged() override;
    void StatisticsChanged(bool aQuerying) override;
    TAnswer AskRepair(int aChannel, int64_t aBufStart) override;

    void BuildStatusPanel();
    void BuildCfgPanel();
    void BuildAcceptPanel();
    void sedClickLevelChange();
    void sedPopLevelChange();
    void BtnDetailsClick();
    void LayoutPicture();
    void ShowStatistics();
    void SetAcceptButtonsEnabled(bool aOn);
    QString PanelText(const QString& aCaption, const QString& aValue) const;

    TClickFilterEngine engine;
    TTxtRscAdapter* Texts;
    QString ChannelText, ClicksText, PopsText, PositionText;
    int detailsTag = 0;
    bool AllPressed = false, YesPressed = false, NoPressed = false;
    uint32_t LastStatsTick = 0;
};
