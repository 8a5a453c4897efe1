#pragma once
// The declicker window: its settings panel, the repair counters, the before/after picture and
// the accept panel that asks before each repair. The work is done by TClickFilterEngine.
#include "filters/click/ArvFilterClickEngine.h"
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
    explicit TClickFilter(QWidget* Owner = nullptr);

    void LoadSettings(const TCustomIniReader& Ini, const std::string& Section) override;
    void SaveSettings(TCustomIniFile& Ini, const std::string& Section) override;
    std::string GetSectionName() const override { return "ClickFilter"; }
    void SetSampleRate(int32_t Value) override;
    bool Configure() override;
    // Click and pop level times ten; 0 switches a detection off.
    void SetQuickSettings(int A, int B) override;
    bool Execute() override;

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
    void StatisticsChanged(bool Querying) override;
    TAnswer AskRepair(int Channel, int64_t BufStart) override;

    void BuildStatusPanel();
    void BuildCfgPanel();
    void BuildAcceptPanel();
    void sedClickLevelChange();
    void sedPopLevelChange();
    void BtnDetailsClick();
    void LayoutPicture();
    void ShowStatistics();
    void SetAcceptButtonsEnabled(bool On);
    QString PanelText(const QString& Caption, const QString& Value) const;

    TClickFilterEngine engine;
    TTxtRscAdapter* Texts;
    QString ChannelText, ClicksText, PopsText, PositionText;
    int detailsTag = 0;
    bool AllPressed = false, YesPressed = false, NoPressed = false;
    uint32_t LastStatsTick = 0;
};
