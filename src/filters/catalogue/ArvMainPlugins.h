#pragma once
// The plug-in list: the plug-ins that run live, each switched on and off for playback with its
// check box. Every entry that is on has the live engine the main window's play loop runs on each
// block, made with no window in the settings stored for the plug-in; the plug-in's window, which
// edits that engine, is made when the user first opens the entry's set-up and goes when the
// entry is switched off. The list also gives the main window's Tools menu a switch per plug-in
// and a sub-menu that opens a plug-in's live set-up. It keeps its place in the settings file and
// frees itself when closed.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TFilterForm;
class TLiveEngine;
class TPluginFilterForm;
class TTxtRscAdapter;
class TWavTmp;

class TPluginListForm : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;

    explicit TPluginListForm(QWidget* aParent);
    ~TPluginListForm() override;   // frees the plug-in windows; keeps the place unless closed

    // Puts a switch per entry, a separator and the set-up sub-menu under Item.
    void AttachMenu(QMenu* aItem);
    // The current document, handed to every live plug-in window now and later.
    void SetFrequency(int32_t aRate);
    void SetStereo(bool aValue);
    void SetWavTmp(TWavTmp* aStore);
    void SetWaveLength(int64_t aFrames);
    // The frames by which all live plug-ins together delay the sound.
    int32_t GetSampleDelay() const;

    int Count() const { return int(paths.size()); }
    // The window of entry Index, none while the entry is off or its set-up was not opened yet.
    TPluginFilterForm* Form(int aIndex) const;
    // The engine playback runs for entry Index while it is on; none while it is off.
    const std::shared_ptr<TLiveEngine>& Engine(int aIndex) const { return engines.at(size_t(aIndex)); }
    const std::string& Path(int aIndex) const { return paths.at(size_t(aIndex)); }
    bool Closed() const { return closed; }

    TNotifyEvent OnChange;   // an entry was switched
    TNotifyEvent OnClose;    // the window was closed
    // An entry could not be switched on: its plug-in did not load, for the reason given.
    std::function<void(const std::string& aWhy)> OnFailure;
    // Opens the set-up the program keeps for the live plug-in Plugin, loaded from Path, in place
    // of the plug-in's own; false when it keeps none for it, and the plug-in's own opens.
    std::function<bool(const TPluginFilterForm& aPlugin, const std::string& aPath)> OnSetup;

    // Components, named as in the layout.
    QListWidget* PluginCheckListBox;
    std::vector<QAction*> ToggleItems;
    std::vector<QAction*> ConfigItems;
    QAction* Separator;
    QMenu* ConfigMenu;

    // Opens the live set-up of entry Index, switching it on first when it is off.
    void OpenSetup(int aIndex);

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void PluginCheckListBoxClickCheck(QListWidgetItem* aItem);
    // Makes entry Index's engine follow its check box.
    void SwitchEntry(int aIndex);
    // Entry Index's window, made now to edit its running engine when it has none; none while the
    // entry is off or when the window cannot be made (told through OnFailure).
    TPluginFilterForm* OpenForm(int aIndex);
    void SetCheck(int aIndex, bool aOn);
    // Entry Index's engine and window, where there are, take the current document.
    void GiveDocument(int aIndex) const;
    void GiveDocumentToAll() const;
    bool WriteRect() const;

    TTxtRscAdapter* texts;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<TFilterForm>> forms;
    std::vector<std::shared_ptr<TLiveEngine>> engines;
    TWavTmp* store = nullptr;
    int32_t sampleRate = 44100;
    bool stereo = true;
    int64_t documentLength = 0;
    bool closed = false;
};
