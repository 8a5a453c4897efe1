/*
 * Shows a search form over an index of help pages that is built once, shortly after the form is
 * first shown. Control runs along a chain of one-shot timers: a pause in typing starts the search,
 * the search fills the page list, the chosen page is read and its hit marked, and the last timer
 * displays it. The steps pass data on through pageHits, pendingPage and pendingPicture, so each
 * relies on the one before it. Row n of the page list stands for pageHits[n], and the two must
 * change together.
 */
#include "help/HtmlHelpSearch.h"

#include "controls/ArvProgressBar.h"
#include "foundation/ArvCfg.h"
#include "help/HtmlHelpContext.h"
#include "help/HtmlHelpSearchHit.h"
#include "help/HtmlUmlCvt.h"
#include "platform/TaskProgress.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTextBrowser>

namespace {

// Joins two places: the tag from MakeWordPicture names this address, and BrowseTimerTimer
// registers the picture under it. Both must use the same value or the picture is not found.
const QUrl WordPictureUrl(QStringLiteral("arvhelpsearch:word"));

// The index build's progress in the program's progress window; its Cancel button, or any key
// pressed meanwhile, stops the build.
class TIndexProgress final : public QObject, public TProgressSink {
public:
    TIndexProgress(QWidget* aOwner, const QString& aCaption) : window(aOwner)
    {
        window.SetCaption(aCaption);
        window.ShowProgress();
        // The filter sits on the application, so a key press counts whichever widget of the
        // program has the focus.
        qApp->installEventFilter(this);
    }
    ~TIndexProgress() override { qApp->removeEventFilter(this); }

    // The build runs on the interface thread, so pending events are handled here; otherwise
    // neither the Cancel click nor a key press would arrive before the build ends. A false result
    // asks the build to stop.
    bool Report(const TTaskProgress& aProgress) override
    {
        window.SetProgress(aProgress.Percent);
        QCoreApplication::processEvents();
        return !keyPressed && !window.Canceled();
    }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::KeyPress) {
            // The flag is not cleared again, so each later report also answers false. The key is
            // swallowed and does not reach the widget it was meant for.
            keyPressed = true;
            return true;
        }
        return QObject::eventFilter(aWatched, aEvent);
    }

private:
    TProgressBarForm window;
    bool keyPressed = false;
};

// Starting a timer that is already running begins its interval anew, so a burst of starts gives a
// single timeout after the last one. The timer belongs to aOwner and is freed with it.
QTimer* OneShot(QWidget* aOwner, const char* aName, int aInterval)
{
    auto* timer = new QTimer(aOwner);
    timer->setObjectName(QString::fromLatin1(aName));
    timer->setSingleShot(true);
    timer->setInterval(aInterval);
    return timer;
}

// A magnifying glass for the corner of the panel.
QPixmap SearchPicture()
{
    QPixmap picture(28, 28);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 160), 3));
    p.drawEllipse(QRectF(3, 3, 15, 15));
    // The thicker pen with round ends lets the handle overlap the rim of the circle without a gap.
    p.setPen(QPen(QColor(0, 0, 160), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 17), QPointF(25, 25));
    return picture;
}

}   // namespace

TArvHelpSearchForm::TArvHelpSearchForm(QWidget* aOwner) : QWidget(aOwner)
{
    setObjectName(QStringLiteral("TArvHelpSearchForm"));
    // Closing frees the form, so it must be created on the heap and not be used after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("#Search"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    resize(620, 421);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    SearchLabel = new QLabel(QStringLiteral("#Search"), Panel2);
    SearchLabel->setObjectName(QStringLiteral("SearchLabel"));
    IndexList = new QComboBox(Panel2);
    IndexList->setObjectName(QStringLiteral("IndexList"));
    IndexList->setEditable(true);
    IndexList->setInsertPolicy(QComboBox::NoInsert);
    IndexList->setMaxVisibleItems(20);
    ReferenceLabel = new QLabel(QStringLiteral("#Reference"), Panel2);
    ReferenceLabel->setObjectName(QStringLiteral("ReferenceLabel"));
    RefList = new QComboBox(Panel2);
    RefList->setObjectName(QStringLiteral("RefList"));
    RefList->setMaxVisibleItems(20);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(28, 28);
    Image1->setPixmap(SearchPicture());
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));

    SearchChangeTimer = OneShot(this, "SearchChangeTimer", 500);
    BrowseTimer = OneShot(this, "BrowseTimer", 110);
    RefChangeTimer = OneShot(this, "RefChangeTimer", 500);
    ResizePanelTimer = OneShot(this, "ResizePanelTimer", 55);
    StartupTimer = OneShot(this, "StartupTimer", 220);
    connect(StartupTimer, &QTimer::timeout, this, &TArvHelpSearchForm::StartupTimerTimer);
    connect(ResizePanelTimer, &QTimer::timeout, this, &TArvHelpSearchForm::ResizePanelTimerTimer);
    connect(SearchChangeTimer, &QTimer::timeout, this, &TArvHelpSearchForm::SearchChangeTimerTimer);
    connect(RefChangeTimer, &QTimer::timeout, this, &TArvHelpSearchForm::RefChangeTimerTimer);
    connect(BrowseTimer, &QTimer::timeout, this, &TArvHelpSearchForm::BrowseTimerTimer);

    connect(IndexList, &QComboBox::editTextChanged, this, &TArvHelpSearchForm::IndexListChange);
    // Choosing a page waits 500 ms before it is read, so stepping quickly through the list loads
    // only the page it stops on.
    connect(RefList, &QComboBox::currentIndexChanged, RefChangeTimer, qOverload<>(&QTimer::start));
    // The browser reports a click but does not follow it; LinkClicked decides where it leads.
    Browser->setOpenLinks(false);
    connect(Browser, &QTextBrowser::anchorClicked, this, &TArvHelpSearchForm::LinkClicked);
    connect(Browser, &QTextBrowser::highlighted, this, [this](const QUrl& aLink) {
        if (OnStatusText)
            OnStatusText(aLink.toString());
    });
    // Both objects are watched because key presses may arrive at either, while the loss of focus
    // is taken from the edit field alone.
    IndexList->installEventFilter(this);
    IndexList->lineEdit()->installEventFilter(this);
    // Enter while the list of words below the field is open reaches the field past its filter.
    connect(IndexList->lineEdit(), &QLineEdit::returnPressed, this, &TArvHelpSearchForm::IndexListConfirm);
}

TArvHelpSearchForm::~TArvHelpSearchForm() = default;

// The file pattern and the page names are appended directly to this string, so it needs its
// closing separator.
void TArvHelpSearchForm::SetHelpFolder(const std::string& aFolder) { helpFolder = AddTrailingBackslash(aFolder); }

QFont TArvHelpSearchForm::ComboBoxFont() const { return IndexList->font(); }

void TArvHelpSearchForm::SetComboBoxFont(const QFont& aFont)
{
    IndexList->setFont(aFont);
    RefList->setFont(aFont);
    // A different font changes the size hints from which the panel's height is worked out.
    ResizePanelTimer->start();
}

void TArvHelpSearchForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // Runs on each showing, but StartupTimerTimer returns at once when the index is already there.
    StartupTimer->start();
    ResizePanelTimer->start();
}

void TArvHelpSearchForm::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    ResizePanelTimer->start();
}

void TArvHelpSearchForm::closeEvent(QCloseEvent* aEvent)
{
    QWidget::closeEvent(aEvent);
    // A close event that was refused sends no notice. The form still exists during the call, as it
    // is freed only after this handler.
    if (aEvent->isAccepted() && OnCloseNotify)
        OnCloseNotify();
}

void TArvHelpSearchForm::StartupTimerTimer()
{
    StartupTimer->stop();
    if (index)
        return;
    {
        // The block ends the progress object before the field gets the focus; while it lives, its
        // filter would swallow everything typed.
        TIndexProgress progress(this, progressCaption);
        index = std::make_unique<THTMLSearchIndex>(helpFolder + "*.htm", excludedFile, progressCaption.toStdString(),
                                                   &progress);
    }
    QStringList words;
    for (const std::string& w : index->GetWords())
        words << QString::fromStdString(w);
    // Filling the box would otherwise report text changes to IndexListChange and start a search
    // nobody asked for. The rows keep the order of GetWords, because SelectNearestWord uses the
    // number from NearestWord as a row.
    const QSignalBlocker quiet(IndexList);
    IndexList->clear();
    IndexList->addItems(words);
    // Adding items to an empty box selects the first one; this undoes it so that the field starts
    // blank.
    IndexList->setCurrentIndex(-1);
    IndexList->clearEditText();
    // Typing shows the words that begin with the text typed so far, below the box.
    auto* completer = new QCompleter(words, IndexList);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    IndexList->setCompleter(completer);
    // A window system that activated the progress window leaves none active once it is gone,
    // and the word would be typed into nothing.
    if (!QApplication::activeWindow())
        activateWindow();
    IndexList->setFocus();
}

void TArvHelpSearchForm::ResizePanelTimerTimer()
{
    ResizePanelTimer->stop();
    const int w = width(), gap = 4;
    // The two columns share what the picture and four gaps leave over. At a width of 620 that is
    // (620 - 28 - 16) / 2 = 288: the columns begin at 4 and 296, and the picture at 588. A very
    // narrow form gives 0, not a negative width.
    const int half = std::max((w - Image1->width() - 4 * gap) / 2, 0);
    SearchLabel->setGeometry(gap, gap, half, SearchLabel->sizeHint().height());
    IndexList->setGeometry(gap, SearchLabel->geometry().bottom() + 2, half, IndexList->sizeHint().height());
    ReferenceLabel->setGeometry(2 * gap + half, gap, half, ReferenceLabel->sizeHint().height());
    RefList->setGeometry(2 * gap + half, ReferenceLabel->geometry().bottom() + 2, half, RefList->sizeHint().height());
    // bottom() is the last row of pixels inside the rectangle, hence the added 1.
    const int panelHeight = IndexList->geometry().bottom() + 1 + gap;
    Panel2->setGeometry(0, 0, w, panelHeight);
    Image1->move(w - Image1->width() - gap, (panelHeight - Image1->height()) / 2);
    Browser->setGeometry(0, panelHeight, w, std::max(height() - panelHeight, 0));
    // An empty list has no row to measure and gives a negative hint, so the font's height serves
    // as the lower limit.
    const int itemHeight = std::max(IndexList->view()->sizeHintForRow(0), QFontMetrics(IndexList->font()).height());
    // Keeps the opened lists about within the browser's area. With 370 pixels and rows of 16, 370
    // / 16 - 1 gives 22 lines; at least one is kept.
    const int lines = std::max(Browser->height() / std::max(itemHeight, 1) - 1, 1);
    IndexList->setMaxVisibleItems(lines);
    RefList->setMaxVisibleItems(lines);
}

void TArvHelpSearchForm::IndexListChange(const QString& aText)
{
    // Edited text is no longer the text confirmed with Enter, so the coming search must not
    // complete the word or open the page list.
    confirmed = false;
    // An emptied field cancels the waiting search and leaves the last results in place.
    if (aText.isEmpty())
        SearchChangeTimer->stop();
    else
        SearchChangeTimer->start();
}

bool TArvHelpSearchForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(aEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Consuming the key keeps it from the edit field, whose returnPressed signal would
            // confirm a second time.
            IndexListConfirm();
            return true;
        }
    } else if (aEvent->type() == QEvent::FocusOut && aWatched == IndexList->lineEdit() && IndexList->currentIndex() < 0)
        SelectNearestWord();
    return QWidget::eventFilter(aWatched, aEvent);
}

// Searches at once instead of after the typing pause; the search itself stops the timer that may
// still be waiting.
void TArvHelpSearchForm::IndexListConfirm()
{
    confirmed = true;
    SearchChangeTimerTimer();
}

// Selects the word the list below the field showed last while the text was typed: the first
// that begins with the longest beginning of the text that a word begins with; only a text that
// no word begins with takes the nearest word in order. A phrase stays as it was typed: its pages
// are those holding all its words.
void TArvHelpSearchForm::SelectNearestWord()
{
    const QString typed = IndexList->currentText();
    if (!index || typed.trimmed().contains(QLatin1Char(' ')))
        return;
    int nearest = -1;
    // Shortens the text from its end until a word fits. If "helpx" begins no word but "help" does,
    // the second round finds it. NearestWord may return a word that merely lies close in order, so
    // its beginning is checked, with both sides in their IndexWordKey form.
    for (qsizetype length = typed.size(); length > 0 && nearest < 0; --length) {
        const std::string beginning = typed.left(length).toStdString();
        const int word = index->NearestWord(beginning);
        if (word >= 0 && IndexWordKey(IndexList->itemText(word).toStdString()).starts_with(IndexWordKey(beginning)))
            nearest = word;
    }
    if (nearest < 0)
        nearest = index->NearestWord(typed.toStdString());
    if (nearest >= 0) {
        // A reported text change would run IndexListChange, which clears confirmed; the search
        // after Enter would then not open the page list.
        const QSignalBlocker quiet(IndexList);
        IndexList->setCurrentIndex(nearest);
    }
}

void TArvHelpSearchForm::SearchChangeTimerTimer()
{
    SearchChangeTimer->stop();
    if (!index)
        return;
    // After a mere pause the text is searched as typed, since replacing it would disturb someone
    // still typing.
    if (confirmed)
        SelectNearestWord();
    {
        // Clearing and refilling change the current row, which would start RefChangeTimer on its
        // own. It is started once below instead, when the list and pageHits agree again.
        const QSignalBlocker quiet(RefList);
        RefList->clear();
        pageHits = index->GetPhrasePages(IndexList->currentText().toStdString());
        for (const THTMLSearchIndex::TPageHit& hit : pageHits) {
            QFile page(QString::fromStdString(helpFolder + hit.Page));
            const std::string title = page.open(QIODevice::ReadOnly) ? PageTitle(page.readAll().toStdString()) : "";
            // A page that cannot be read or has no title is listed by its file name. It still gets
            // a row, which keeps rows and pageHits aligned.
            RefList->addItem(QString::fromStdString(title.empty() ? hit.Page : title));
        }
        RefList->setCurrentIndex(RefList->count() > 0 ? 0 : -1);
    }
    RefChangeTimer->start();
    // Only a confirmed search moves the focus; after a pause in typing the field must keep it.
    if (confirmed) {
        RefList->setFocus();
        RefList->showPopup();
    }
}

void TArvHelpSearchForm::RefChangeTimerTimer()
{
    RefChangeTimer->stop();
    const int chosen = RefList->currentIndex();
    // With no hits the current row is -1, and the page shown before stays.
    if (chosen < 0 || chosen >= int(pageHits.size()))
        return;
    QFile file(QString::fromStdString(helpFolder + pageHits[size_t(chosen)].Page));
    if (file.open(QIODevice::ReadOnly)) {
        // The page stays in bytes until it is split, because the offset is applied to them; in a
        // converted string, characters of several bytes would shift the position.
        const std::string bytes = file.readAll().toStdString();
        const int64_t offset = pageHits[size_t(chosen)].Offset;
        // No word lies at offset 0 (the body comes first): the page is shown as it is.
        pendingPicture = QImage();
        if (offset <= 0)
            pendingPage = QString::fromStdString(bytes);
        else {
            const TSearchHit hit = SplitAtHit(bytes, offset);
            // MakeWordPicture also stores the picture in pendingPicture, so it has to run after
            // that was cleared above.
            pendingPage = QString::fromStdString(MarkHit(hit, MakeWordPicture(hit.Word).toStdString()));
        }
    }
    BrowseTimer->start();
}

void TArvHelpSearchForm::LinkClicked(const QUrl& aLink)
{
    // A link such as "#part" stays within the shown page. Resolved against the folder it would
    // lose that page, whose text was set without an address.
    if (aLink.isRelative() && aLink.path().isEmpty() && aLink.hasFragment()) {
        Browser->scrollToAnchor(aLink.fragment());
        return;
    }
    // The marked page was given as text: its links are relative to the help folder.
    const QString folder = QString::fromStdString(helpFolder);
    // With the folder "/help/", the link "a.htm" becomes "/help/a.htm". Without the closing slash,
    // resolving would replace the folder's own name.
    const QUrl target = QUrl::fromLocalFile(folder).resolved(aLink);
    // The choice rests on the resolved address, so a link with ".." is judged by where it leads.
    switch (HelpLinkTarget(target, folder)) {
    case THelpLinkTarget::Web:
        QDesktopServices::openUrl(target);
        break;
    case THelpLinkTarget::HelpPage:
        Browser->setSource(target);
        break;
    case THelpLinkTarget::Refused:
        if (OnStatusText)
            OnStatusText(tr("This address is not shown here."));
        break;
    }
}

void TArvHelpSearchForm::BrowseTimerTimer()
{
    BrowseTimer->stop();
    if (pendingPage.isEmpty())
        return;
    // Lets relative names in the page, such as those of its pictures, be found in the help folder.
    Browser->setSearchPaths({QString::fromStdString(helpFolder)});
    Browser->setHtml(pendingPage);
    // An unmarked page has no word picture, so nothing is registered for it.
    if (!pendingPicture.isNull())
        Browser->document()->addResource(QTextDocument::ImageResource, WordPictureUrl, pendingPicture);
    Browser->scrollToAnchor(QString::fromLatin1(SearchHitAnchor));
}

// The word's picture, white on blue, which becomes a resource of the browser's page when it is
// shown; the result is the tag that shows it.
QString TArvHelpSearchForm::MakeWordPicture(const std::string& aWord)
{
    // The word comes from the page's HTML, so it is turned into plain text before being measured
    // and drawn.
    const QString text = QString::fromStdString(HtmlToText(aWord));
    const QFont font(QStringLiteral("Arial"), 10);
    const QFontMetrics metrics(font);
    // Leaves 2 pixels on each side: a text 40 wide and 16 high gives a picture of 44 by 20. The
    // baseline below therefore lies at 2 plus the ascent.
    QImage picture(metrics.horizontalAdvance(text) + 4, metrics.height() + 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    {
        // The painter ends with its block, before the finished image is handed on.
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(2, 2 + metrics.ascent(), text);
    }
    pendingPicture = picture;
    // The tag carries the picture's own size, so it is shown unscaled.
    return QStringLiteral("<img SRC=\"%1\" NOSAVE height=%2 width=%3>")
        .arg(WordPictureUrl.toString())
        .arg(picture.height())
        .arg(picture.width());
}
