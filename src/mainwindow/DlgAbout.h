#pragma once
// The about box: the program picture, the version, the system, the credits of the outside
// components and the maker's address, with pages for the package, the news, the contact, the
// plug-in lists and the memory figures. The Help menu shows it modally; at start-up it is the
// splash, without buttons. Either way it frees itself when it closes.
#include <QDialog>

#include <functional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TTxtRscAdapter;

class TDlgAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignedWidth = 640;
    static constexpr int DesignedHeight = 480;

    explicit TDlgAbout(QWidget* aOwner = nullptr);

    // "Version " + version in VersionLabel, the suffix right beside it.
    void SetVersion(const std::string& aVersion, const std::string& aSuffix);
    // Shows or hides the six page buttons.
    void SetButtonsVisible(bool aVisible);
    // The filter plug-ins the plug-in page lists.
    void SetPluginFilterNames(std::vector<std::string> aNames) { pluginFilterNames = std::move(aNames); }
    // Shows one of the page controls over the main panel, filled; none shows the information again.
    void ShowPage(QWidget* aPage);
    QWidget* CurrentPage() const { return currentPage; }
    // Puts the JPEG picture of fileName in place of the program picture; false, and the picture
    // stays, when the file is missing or no JPEG.
    bool LoadProgramPicture(const std::string& aFileName);
    // Lets the desktop open a file of the program folder, when it exists.
    void OpenLinkFile(const QString& aFileName);

    // Raised when the box closes, before it frees itself.
    std::function<void()> OnAboutClose;

    QWidget* TopPanel;
    QLabel* ProgramLogoImage;
    QWidget* PaintBox3;
    QLabel* VersionLabel;
    QLabel* VersionPostFixLabel;
    QLabel* NoticeLabel1;
    QLabel* NoticeLabel2;

    QWidget* NaviPanel;
    QWidget* PaintBox1;
    QPushButton* BtnInfo;
    QPushButton* BtnPackageInfo;
    QPushButton* BtnNews;
    QPushButton* BtnContact;
    QPushButton* BtnPlugins;
    QPushButton* BtnMemory;

    QWidget* MainPanel;
    QWidget* PaintBox2;
    QLabel* ProgrammerLabel;
    QLabel* AddressLabel;
    QLabel* CityLabel;
    QLabel* CountryLabel;
    QLabel* URLLabel;
    QLabel* MailLabel;
    QLabel* morlaneImage;
    QLabel* OSVersionLabel;
    QLabel* lblPlugins;
    QLabel* lblPluginSplash;
    QPushButton* OKBtn;
    QPlainTextEdit* PluginMemo;
    QWidget* PackageInfoPanel;
    QWidget* ContactPanel;
    QWidget* NewsPanel;
    QPlainTextEdit* MemoryInfoMemo;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    // Every way of closing ends here (OK, Enter, Esc, close()).
    void done(int aResult) override;

private:
    void BuildTopPanel();
    void BuildNaviPanel();
    void BuildMainPanel();
    void FillPage(QWidget* aPage);
    void FillWebPage(QWidget* aPanel, const std::string& aFile);
    void FillPluginPage();
    void FillMemoryPage();
    void PaintBox1Click();
    // The address in the program's browser window when that may be used, else on the desktop.
    void OpenAddress(const QString& aUrl, const QString& aTitle);
    void PaintBox(QWidget* aBox);

    TTxtRscAdapter* texts = nullptr;
    QWidget* currentPage = nullptr;
    std::set<QWidget*> webPages;   // the page controls whose web panel is made
    std::vector<std::string> pluginFilterNames;
};
