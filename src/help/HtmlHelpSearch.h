#pragma once
#include "help/htmlsearch.h"

#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QTextBrowser;
class QUrl;

// The search page of the help window: on first display it indexes the help pages under the
// program's progress window (Cancel or any key stops it), the user picks or types a word, the
// page list shows the pages holding it, and the chosen page is shown with an anchor and a
// picture of the word (white on blue) in place of its first occurrence, scrolled to it. The
// marked page and its picture live in memory only.
class TArvHelpSearchForm : public QWidget {
    Q_OBJECT
public:
    explicit TArvHelpSearchForm(QWidget* aOwner = nullptr);
    ~TArvHelpSearchForm() override;

    // The folder of the help pages; "/" is appended when it lacks one.
    void SetHelpFolder(const std::string& aFolder);
    const std::string& HelpFolder() const { return helpFolder; }
    // The full path of a file of the folder that is not to be searched.
    void SetExcludedFile(const std::string& aFile) { excludedFile = aFile; }
    // The text of the progress window while the index is built ("scanning" until set).
    void SetProgressCaption(const QString& aCaption) { progressCaption = aCaption; }
    QFont ComboBoxFont() const;
    void SetComboBoxFont(const QFont& aFont);

    // Called when the form closes (it is then freed) and with every status text of the browser.
    std::function<void()> OnCloseNotify;
    std::function<void(const QString&)> OnStatusText;

    // The index; none until the start timer has built it.
    const THTMLSearchIndex* Index() const { return index.get(); }

    QWidget* Panel2;
    QLabel* SearchLabel;
    QComboBox* IndexList;
    QLabel* ReferenceLabel;
    QComboBox* RefList;
    QLabel* Image1;
    QTextBrowser* Browser;
    QTimer* SearchChangeTimer;
    QTimer* BrowseTimer;
    QTimer* RefChangeTimer;
    QTimer* ResizePanelTimer;
    QTimer* StartupTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void StartupTimerTimer();
    void ResizePanelTimerTimer();
    void IndexListChange(const QString& aText);
    void IndexListConfirm();
    void SelectNearestWord();
    void SearchChangeTimerTimer();
    void RefChangeTimerTimer();
    void BrowseTimerTimer();
    // A link of the shown page: a web page goes to the desktop's browser, a page of the help
    // folder is shown, anything else is refused.
    void LinkClicked(const QUrl& aLink);
    QString MakeWordPicture(const std::string& aWord);

    std::unique_ptr<THTMLSearchIndex> index;
    std::string helpFolder, excludedFile;
    QString progressCaption = QStringLiteral("scanning");
    std::vector<THTMLSearchIndex::TPageHit> pageHits;   // the pages RefList lists by their titles
    QString pendingPage;                                // the marked page the browse timer shows next
    QImage pendingPicture;                              // and the picture of its word
    bool confirmed = false;
};
