#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QUrl;
class TVclxButton;
class TVclxToolBarButton;
class TWebBrowserControl;

// The help authors' window: while the development kit is on, every help request for a key
// opens it first. The author browses the help pages, perhaps picks an anchor, and confirms;
// the page becomes the key's entry in the user's context file.
class THtmlHelpDevelopmentKitForm : public QDialog {
    Q_OBJECT
public:
    explicit THtmlHelpDevelopmentKitForm(QWidget* aOwner);

    // The content page; its folder is the help folder.
    QString HomeURL;
    // The installed context file and the user's own, where the kit writes.
    void SetContextFiles(const QString& aInstalledFile, const QString& aUserFile);
    // Shows the kit modally for key; true when it was closed with OK.
    bool EditLink(const QString& aKey);

    QLabel* InfoPanel;
    QLabel* ContextPanel;
    QListWidget* LinksListBox;
    QListWidget* AnchorListBox;
    QLabel* URLLabel;
    TVclxToolBarButton* BtnBack;
    TVclxToolBarButton* BtnForward;
    TVclxToolBarButton* BtnHome;
    TWebBrowserControl* Browser;
    TVclxButton* BtnOk;
    TVclxButton* BtnCancel;
    TVclxButton* BtnDelete;

private:
    void Start();
    void NavigateComplete(const QUrl& aAddress);
    void LinkClick();
    void BtnOkClick();
    void BtnDeleteClick();
    QString HelpFolder() const;
    // The page names are stored as the files are spelled: on this system names differ by case.
    QString ChosenPage() const;

    QString installedFile, userFile;
    QStringList knownKeys;
    QString key, storedPage, storedUrl;
};
