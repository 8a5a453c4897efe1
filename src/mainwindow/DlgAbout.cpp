/*
 * Builds and runs a frameless information box: a picture on top, page buttons on the left, and a
 * main panel whose credits can be covered by one of five pages. The constructor creates the
 * widgets with "#" keys as captions and then has the text adapter translate them. A page button
 * leads to ShowPage, which swaps currentPage and lets FillPage supply the content. Painting of the
 * frames and clicks on links, frames and plug-in credits arrive through eventFilter. However the
 * box is ended, done() closes it and then calls OnAboutClose.
 */
#include "mainwindow/DlgAbout.h"

#include "audiofiles/ArvPluginManager.h"
#include "controls/DrawingRoutines.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/WindowsVersion.h"
#include "help/ArvWebBrowser.h"
#include "help/SimpleWebBrowser.h"
#include "mainwindow/AboutPages.h"
#include "platform/MemoryStatus.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QColor Navy(0, 0, 128);
const QString ProgrammerText = QStringLiteral("morlane audio software");
const QString AddressText = QStringLiteral("Lindenweg 12");
const QString CityText = QStringLiteral("12345 Beispielstadt");
const QString ProductURL = QStringLiteral("https://www.morlane.example/aurivestra/");
const QString ProductMail = QStringLiteral("aurivestra@morlane.example");
const QString MakerURL = QStringLiteral("https://www.morlane.example/");

constexpr int TopHeight = 120;
constexpr int NaviWidth = 150;

// The designed program picture: a dark blue band with the program's name and a stylised wave
// form, painted here so that the program needs no picture file of its own.
QPixmap DesignedProgramPicture(int aWidth, int aHeight)
{
    // A new pixmap has undefined content, so the gradient has to cover the whole of it before
    // anything else is drawn.
    QPixmap picture(aWidth, aHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, aWidth, aHeight);
    band.setColorAt(0, QColor(12, 27, 64));
    band.setColorAt(0.6, QColor(24, 70, 120));
    band.setColorAt(1, QColor(38, 128, 150));
    p.fillRect(picture.rect(), band);

    // The wave: bars across the right part, loudest in its middle.
    const int waveLeft = aWidth * 2 / 5;
    const int waveWidth = aWidth - 12 - waveLeft;
    const double middle = aHeight * 0.62;   // below the notices at the top right
    p.setPen(Qt::NoPen);
    for (int x = waveLeft; x < waveLeft + waveWidth; x += 4) {
        // t runs from 0 at the left end to just below 1 at the right, so the envelope rises from 0
        // to 1 in the middle and falls again.
        const double t = double(x - waveLeft) / waveWidth;
        const double envelope = std::sin(t * std::numbers::pi);
        // Two oscillations of different speed make the bars uneven, and the base of 0.3 keeps each
        // at 30 percent of the envelope or more. At a height of 120 a bar reaches at most 36
        // pixels up and down from 74.4, so it stays inside the picture. The lower limit of 1 keeps
        // the outermost bars visible.
        const double level = envelope * (0.3 + 0.7 * std::abs(std::sin(t * 23.0) * std::cos(t * 7.0)));
        const double half = std::max(1.0, level * aHeight * 0.3);
        p.setBrush(QColor(150, 220, 235, 70 + int(130 * envelope)));
        p.drawRoundedRect(QRectF(x, middle - half, 2.5, 2 * half), 1, 1);
    }

    QFont title = p.font();
    // The sizes follow the picture's height and are in pixels, so the parts keep their distances
    // on any screen: at 120 the letters are 43 high, their box ends at 74 and the line lies at 80.
    title.setPixelSize(aHeight * 36 / 100);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 0, aWidth - 24, aHeight * 62 / 100), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Aurivestra"));
    p.setPen(QPen(QColor(230, 190, 90), 2));
    p.drawLine(26, aHeight * 67 / 100, 26 + aWidth * 3 / 10, aHeight * 67 / 100);
    return picture;
}

// The maker's sign: its name on a white tile with a navy border.
QPixmap MakerLogo(int aWidth, int aHeight)
{
    QPixmap logo(aWidth, aHeight);
    // The corners outside the rounded tile stay transparent and let the panel's gradient show
    // through.
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Navy, 2));
    p.setBrush(Qt::white);
    // The pen is 2 wide and centred on the edge, so an inset of 1 keeps the whole border inside
    // the pixmap.
    p.drawRoundedRect(QRectF(1, 1, aWidth - 2, aHeight - 2), 6, 6);
    QFont font = p.font();
    font.setPixelSize(aHeight / 2);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("morlane"));
    return logo;
}

QLabel* Label(QWidget* aParent, const char* aName, const QString& aText, const QRect& aPlace)
{
    auto* label = NamedComponent(new QLabel(aText, aParent), aName);
    label->setGeometry(aPlace);
    return label;
}

QLabel* LinkLabel(QWidget* aParent, const char* aName, const QString& aText, const QRect& aPlace)
{
    // This is a plain label that merely looks like a link. A click does something only if the
    // label also has the event filter installed and a branch of its own in eventFilter.
    QLabel* label = Label(aParent, aName, aText, aPlace);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QPlainTextEdit* PageMemo(QWidget* aParent, const char* aName)
{
    auto* memo = NamedComponent(new QPlainTextEdit(aParent), aName);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(7);   // the memory lines are 73 characters wide
    memo->setFont(font);
    // An explicit hide keeps the page hidden when the dialog is shown; ShowPage brings it up.
    memo->hide();
    return memo;
}

QWidget* PagePanel(QWidget* aParent, const char* aName)
{
    auto* panel = NamedComponent(new QWidget(aParent), aName);
    // The panel starts empty and hidden; FillWebPage gives it its content when it is first shown.
    panel->hide();
    return panel;
}

void SetLines(QPlainTextEdit* aMemo, const std::vector<std::string>& aLines)
{
    QStringList text;
    for (const std::string& line : aLines)
        text.append(QString::fromStdString(line));
    // The former text is replaced, so a page that is opened again does not list its lines twice.
    aMemo->setPlainText(text.join(u'\n'));
}

std::string OSVersionText()
{
    const TWindowsVersionInfo info = GetWindowsVersionInfo();
    std::string product = info.Name;
    // An empty part is dropped together with its blank: "Windows 10", "Pro" and no service pack
    // give "Windows 10 Pro".
    for (const std::string& part : {info.Edition, info.ServicePack})
        if (!part.empty())
            product += " " + part;
    std::string text = product + "\nVersion " + info.Version + " [build " + info.Build + "]";
    // Without an edition the short description is the first line over again.
    if (info.ShortDescription != product)
        text += "\n" + info.ShortDescription;
    return text;
}

}   // namespace

TDlgAbout::TDlgAbout(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("DlgAbout"));
    setWindowTitle(QStringLiteral("#AboutAurivestra"));
    // The form frees itself after closing, so it must be created with new and never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(DesignedWidth, DesignedHeight);

    BuildTopPanel();
    BuildMainPanel();   // before the page buttons, which show its pages
    BuildNaviPanel();
    // The build steps above must not use texts, which is set only here. It comes after them
    // because the adapter has to find the captions it translates.
    texts = new TTxtRscAdapter(this, "arvabout.txr");   // translates the form; the form owns it

    // Credits of the codec plug-ins that bring their own.
    lblPlugins->hide();
    lblPluginSplash->hide();
    TArvPluginManager& plugins = CodecPluginManager();
    QStringList credits;
    for (int i = 0; i < plugins.GetCount(); ++i)
        if (const std::string& splash = plugins.GetInfo(i).Splash; !splash.empty())
            credits.append(QString::fromStdString(splash));
    if (!credits.isEmpty()) {
        lblPluginSplash->setText(credits.join(u'\n'));
        lblPlugins->show();
        lblPluginSplash->show();
    }

    // The placeholder goes away, and both labels stay empty until SetVersion is called.
    VersionLabel->clear();
    VersionPostFixLabel->clear();
    OSVersionLabel->setText(QString::fromStdString(OSVersionText()));
}

void TDlgAbout::BuildTopPanel()
{
    TopPanel = NamedComponent(new QWidget(this), "TopPanel");
    TopPanel->setGeometry(0, 0, DesignedWidth, TopHeight);
    ProgramLogoImage = Label(TopPanel, "ProgramLogoImage", {}, TopPanel->rect());
    // A picture loaded later by LoadProgramPicture may have another size; it is stretched to fill
    // the panel.
    ProgramLogoImage->setScaledContents(true);
    ProgramLogoImage->setPixmap(DesignedProgramPicture(DesignedWidth, TopHeight));

    // White text is needed because these labels lie on the dark picture.
    QPalette light = palette();
    light.setColor(QPalette::WindowText, Qt::white);
    VersionLabel = Label(TopPanel, "VersionLabel", QStringLiteral("Version x.xx"), QRect(28, 86, 120, 18));
    VersionPostFixLabel = Label(TopPanel, "VersionPostFixLabel", {}, QRect(156, 86, 300, 18));
    NoticeLabel1 = Label(TopPanel, "NoticeLabel1", QStringLiteral("#NoticeCopyright"), QRect(330, 6, 298, 16));
    NoticeLabel2 = Label(TopPanel, "NoticeLabel2", QStringLiteral("#NoticeWarranty"), QRect(230, 22, 398, 16));
    for (QLabel* label : {VersionLabel, VersionPostFixLabel, NoticeLabel1, NoticeLabel2})
        label->setPalette(light);
    QFont bold = VersionLabel->font();
    bold.setBold(true);
    VersionLabel->setFont(bold);
    for (QLabel* notice : {NoticeLabel1, NoticeLabel2}) {
        notice->setAlignment(Qt::AlignRight | Qt::AlignTop);
        notice->setWordWrap(true);
    }

    // The frame lines lie over the picture and the labels and take their clicks.
    PaintBox3 = NamedComponent(new QWidget(TopPanel), "PaintBox3");
    // It is created last because later siblings are stacked above earlier ones. A label added
    // after it would lie over the frame.
    PaintBox3->setGeometry(TopPanel->rect());
    PaintBox3->installEventFilter(this);
}

void TDlgAbout::BuildNaviPanel()
{
    NaviPanel = NamedComponent(new QWidget(this), "NaviPanel");
    NaviPanel->setGeometry(0, TopHeight, NaviWidth, DesignedHeight - TopHeight);
    PaintBox1 = NamedComponent(new QWidget(NaviPanel), "PaintBox1");
    PaintBox1->setGeometry(NaviPanel->rect());
    PaintBox1->installEventFilter(this);

    const auto button = [this](const char* aName, const char* aCaption, int aRow, QWidget* aPage) {
        auto* b = NamedComponent(new QPushButton(QString::fromLatin1(aCaption), NaviPanel), aName);
        // Rows are 40 apart and start at 20, so row 5 lies at 220.
        b->setGeometry(14, 20 + aRow * 40, NaviWidth - 28, 30);
        // In a dialog an auto-default button with the focus would take over from OK as the default
        // button.
        b->setAutoDefault(false);
        // The page pointer is copied when the button is made, which is why the pages must exist by
        // then.
        connect(b, &QPushButton::clicked, this, [this, aPage] { ShowPage(aPage); });
        return b;
    };
    // The null page stands for the plain main panel: ShowPage then only hides the current page and
    // shows the notices again.
    BtnInfo = button("BtnInfo", "#Info", 0, nullptr);
    BtnPackageInfo = button("BtnPackageInfo", "#PackageInfo", 1, PackageInfoPanel);
    BtnNews = button("BtnNews", "#News", 2, NewsPanel);
    BtnContact = button("BtnContact", "#Contact", 3, ContactPanel);
    BtnPlugins = button("BtnPlugins", "#Plugins", 4, PluginMemo);
    BtnMemory = button("BtnMemory", "#Memory", 5, MemoryInfoMemo);
}

void TDlgAbout::BuildMainPanel()
{
    MainPanel = NamedComponent(new QWidget(this), "MainPanel");
    MainPanel->setGeometry(NaviWidth, TopHeight, DesignedWidth - NaviWidth, DesignedHeight - TopHeight);
    PaintBox2 = NamedComponent(new QWidget(MainPanel), "PaintBox2");
    // Being the first child, this box lies beneath the labels and supplies the panel's background.
    PaintBox2->setGeometry(MainPanel->rect());
    PaintBox2->installEventFilter(this);

    const int width = MainPanel->width() - 40;
    // The address labels start empty and get their text in showEvent.
    ProgrammerLabel = Label(MainPanel, "ProgrammerLabel", {}, QRect(20, 14, 300, 18));
    QFont bold = ProgrammerLabel->font();
    bold.setBold(true);
    ProgrammerLabel->setFont(bold);
    AddressLabel = Label(MainPanel, "AddressLabel", {}, QRect(20, 32, 300, 16));
    CityLabel = Label(MainPanel, "CityLabel", {}, QRect(20, 48, 300, 16));
    CountryLabel = Label(MainPanel, "CountryLabel", {}, QRect(20, 64, 300, 16));
    morlaneImage = Label(MainPanel, "morlaneImage", {}, QRect(MainPanel->width() - 150, 14, 130, 50));
    morlaneImage->setPixmap(MakerLogo(130, 50));
    // The tool tip is also the address that eventFilter opens on a click, so changing it changes
    // the target.
    morlaneImage->setToolTip(MakerURL);
    morlaneImage->setCursor(Qt::PointingHandCursor);

    Label(MainPanel, "URLCaptionLabel", QStringLiteral("URL:"), QRect(20, 92, 50, 16));
    // The label's text doubles as the address to open; it must remain a complete one.
    URLLabel = LinkLabel(MainPanel, "URLLabel", ProductURL, QRect(72, 92, width - 52, 16));
    Label(MainPanel, "MailCaptionLabel", QStringLiteral("Email:"), QRect(20, 108, 50, 16));
    MailLabel = LinkLabel(MainPanel, "MailLabel", ProductMail, QRect(72, 108, width - 52, 16));

    Label(MainPanel, "IncludeFreeModulesLabel", QStringLiteral("#IncludeFreeModules"), QRect(20, 134, width, 16))
        ->setFont(bold);
    // The five rows start at 152 and end at 232. A sixth would reach 248 and run into the system
    // version at 244.
    int y = 152;
    for (const auto& [name, key] :
         {std::pair{"MP3EncoderLabel", "#CreditMP3Encoder"}, std::pair{"MP3DecoderLabel", "#CreditMP3Decoder"},
          std::pair{"LowLatencyLabel", "#CreditLowLatency"}, std::pair{"PluginHostLabel", "#CreditPluginHost"},
          std::pair{"TimeStretchLabel", "#CreditTimeStretch"}}) {
        Label(MainPanel, name, QString::fromLatin1(key), QRect(20, y, width, 16));
        y += 16;
    }

    OSVersionLabel = Label(MainPanel, "OSVersionLabel", {}, QRect(20, 244, width, 48));
    OSVersionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPlugins = Label(MainPanel, "lblPlugins", QStringLiteral("#PluginCredits"), QRect(20, 296, 106, 16));
    lblPluginSplash = Label(MainPanel, "lblPluginSplash", {}, QRect(130, 296, 240, 56));
    lblPluginSplash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPluginSplash->setWordWrap(true);
    // The label covers part of the frame box, so its clicks are caught too and treated like clicks
    // on the box.
    lblPluginSplash->installEventFilter(this);

    OKBtn = NamedComponent(new QPushButton(QStringLiteral("Ok"), MainPanel), "OKBtn");
    OKBtn->setGeometry(MainPanel->width() - 100, MainPanel->height() - 40, 80, 26);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    PluginMemo = PageMemo(MainPanel, "PluginMemo");
    PackageInfoPanel = PagePanel(MainPanel, "PackageInfoPanel");
    ContactPanel = PagePanel(MainPanel, "ContactPanel");
    NewsPanel = PagePanel(MainPanel, "NewsPanel");
    MemoryInfoMemo = PageMemo(MainPanel, "MemoryInfoMemo");
    // Without the filter these three would show the hand cursor but not react to a click.
    for (QWidget* link :
         {static_cast<QWidget*>(URLLabel), static_cast<QWidget*>(MailLabel), static_cast<QWidget*>(morlaneImage)})
        link->installEventFilter(this);
}

void TDlgAbout::SetVersion(const std::string& aVersion, const std::string& aSuffix)
{
    VersionLabel->setText(QString::fromStdString("Version " + aVersion));
    // The label must take its new width before its right edge is used below. At x 28 and 70 wide,
    // right() is 97, so the suffix starts at 106, leaving a gap of 8.
    VersionLabel->adjustSize();
    VersionPostFixLabel->setText(QString::fromStdString(aSuffix));
    VersionPostFixLabel->adjustSize();
    VersionPostFixLabel->move(VersionLabel->geometry().right() + 1 + 8, VersionLabel->y());
}

void TDlgAbout::SetButtonsVisible(bool aVisible)
{
    // Only the page buttons change here; OK is left alone, and a page already open stays open.
    for (QPushButton* b : {BtnInfo, BtnPackageInfo, BtnNews, BtnContact, BtnPlugins, BtnMemory})
        b->setVisible(aVisible);
}

void TDlgAbout::ShowPage(QWidget* aPage)
{
    // Choosing the open page again hides it, shows it and fills it once more, which refreshes the
    // memory figures.
    if (currentPage)
        currentPage->hide();
    NoticeLabel1->setVisible(!aPage);
    NoticeLabel2->setVisible(!aPage);
    currentPage = aPage;
    if (!aPage)
        return;
    // The page covers the labels but leaves OK within reach: with the button at 300 the page is
    // 292 high, starts at 4 and ends at 296.
    aPage->setGeometry(4, 4, MainPanel->width() - 8, OKBtn->y() - 8);
    aPage->show();
    aPage->raise();
    // Filling comes last, so content created now finds the page at its final size.
    FillPage(aPage);
}

void TDlgAbout::FillPage(QWidget* aPage)
{
    const int language = GetAppLanguage();
    const std::string help = GetProgramFolder() + InsertLanguageNumber("Help", language) + "/";
    if (aPage == PackageInfoPanel)
        FillWebPage(aPage, help + "overview5.htm");
    else if (aPage == ContactPanel)
        FillWebPage(aPage, help + "contact.htm");
    else if (aPage == NewsPanel)
        FillWebPage(aPage, GetProgramFolder() + InsertLanguageNumber("news.htm", language));
    else if (aPage == PluginMemo)
        FillPluginPage();
    else if (aPage == MemoryInfoMemo)
        FillMemoryPage();
}

void TDlgAbout::FillWebPage(QWidget* aPanel, const std::string& aFile)
{
    // insert() reports false for a panel that is already known, so each panel gets its viewer
    // once. It therefore keeps the file of its first showing, even if FillPage later passes
    // another name.
    if (!webPages.insert(aPanel).second)
        return;
    const QString file = QString::fromStdString(aFile);
    // The fallback's button shows the address in lower case; the file is opened by its real name.
    CreateWebPanel(aPanel, file, [this, file] { OpenLinkFile(file); });
}

void TDlgAbout::OpenLinkFile(const QString& aFileName)
{
    // A file that does not exist is passed over without a message.
    if (QFileInfo::exists(aFileName))
        QDesktopServices::openUrl(QUrl::fromLocalFile(aFileName));
}

void TDlgAbout::FillPluginPage()
{
    TArvPluginManager& plugins = CodecPluginManager();
    std::vector<TCodecPluginLine> codecs;
    // Disabled plug-ins are listed as well, each with its state, and the list is read anew
    // whenever the page is shown.
    for (int i = 0; i < plugins.GetCount(); ++i)
        codecs.push_back({plugins.GetInfo(i).Description, plugins.GetInfo(i).GetEnabled()});
    SetLines(PluginMemo, PluginPageLines(pluginFilterNames, ReadVSTPluginList(), codecs, *texts));
}

void TDlgAbout::FillMemoryPage()
{
    // Figures that cannot be read are left out rather than shown as naught.
    TMemoryStatusEx status;
    TProcessMemoryCounters process;
    // Each condition fills its structure before the chosen branch copies it. The two readings fail
    // independently, so one can be missing while the other is still handed on.
    SetLines(MemoryInfoMemo,
             MemoryPageLines(GetMemoryStatusEx(status) ? std::optional(status) : std::nullopt,
                             GetProcessMemoryCounters(process) ? std::optional(process) : std::nullopt, *texts));
}

bool TDlgAbout::LoadProgramPicture(const std::string& aFileName)
{
    QImage picture;
    // The file is read as JPEG whatever its name. On failure the present picture stays in place.
    if (!picture.load(QString::fromStdString(aFileName), "JPG"))
        return false;
    ProgramLogoImage->setPixmap(QPixmap::fromImage(picture));
    return true;
}

void TDlgAbout::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    ProgrammerLabel->setText(ProgrammerText);
    AddressLabel->setText(AddressText);
    CityLabel->setText(CityText);
    CountryLabel->setText(texts->Text("Country"));
    // The result is not needed: without a loadable file the picture painted in the constructor
    // remains.
    LoadProgramPicture(GetProgramBaseName() + "top.jpg");
}

void TDlgAbout::keyPressEvent(QKeyEvent* aEvent)
{
    switch (aEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting directly, not by way of the default button, lets Enter close the box even
        // while OK is hidden.
        accept();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        QDialog::keyPressEvent(aEvent);
    }
}

void TDlgAbout::done(int aResult)
{
    QDialog::done(aResult);             // closes; the form is freed once control is back in the event loop
    // accept() and reject() both end in this method, so the owner is told once for either way out.
    // The copy keeps the function alive if the callback clears or replaces OnAboutClose while it
    // runs.
    const auto notify = OnAboutClose;   // the owner may drop the box from inside
    if (notify)
        notify();
}

void TDlgAbout::PaintBox1Click()
{
    // With OK hidden, a click on the frame takes its place; with OK shown, such a click does
    // nothing. isHidden() asks whether the button itself was hidden, not whether it is on the
    // screen at the moment.
    if (OKBtn->isHidden())
        OKBtn->click();
}

void TDlgAbout::OpenAddress(const QString& aUrl, const QString& aTitle)
{
    // Where the built-in browser is not allowed, the address goes to the system's own handler.
    if (!WebBrowserAllowed()) {
        QDesktopServices::openUrl(QUrl(aUrl));
        return;
    }
    // On the heap: the splash timer may close and free this box while the browser is open.
    auto* browser = new TSimpleWebBrowserForm(this);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle(aTitle);
    browser->HomeURL = aUrl;
    browser->setWindowState(Qt::WindowMaximized);
    // exec() runs an event loop in which this box can be freed, so nothing after the call may
    // touch a member.
    browser->exec();
}

void TDlgAbout::PaintBox(QWidget* aBox)
{
    QPainter p(aBox);
    const int right = aBox->width() - 1, bottom = aBox->height() - 1;
    // The top box gets no background, or it would cover the picture and labels beneath it.
    if (aBox != PaintBox3)
        PaintGreyGradient(p, aBox->width(), aBox->height(), 204, 255);
    // The three boxes together draw one outline: the top box its left, top and right edge, the
    // page-button box left and bottom, the main box bottom and right. Edges where two boxes meet
    // are left out, except the side lines that run on.
    p.setPen(Navy);
    if (aBox != PaintBox2)
        p.drawLine(0, 0, 0, bottom);   // left
    if (aBox == PaintBox3)
        p.drawLine(0, 0, right, 0);   // top
    if (aBox != PaintBox3)
        p.drawLine(0, bottom, right, bottom);   // bottom
    if (aBox != PaintBox1)
        p.drawLine(right, 0, right, bottom);   // right
}

bool TDlgAbout::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    const bool paintBox = aWatched == PaintBox1 || aWatched == PaintBox2 || aWatched == PaintBox3;
    // Returning true stops the box's own painting, so what PaintBox draws is all it shows.
    if (aEvent->type() == QEvent::Paint && paintBox) {
        PaintBox(static_cast<QWidget*>(aWatched));
        return true;
    }
    // The type is tested first, since only then may the event be read as a mouse event. Acting on
    // the left button's release leaves every other event to the normal handling.
    if (aEvent->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(aEvent)->button() != Qt::LeftButton)
        return QDialog::eventFilter(aWatched, aEvent);
    if (paintBox || aWatched == lblPluginSplash)
        PaintBox1Click();
    else if (aWatched == URLLabel)
        OpenAddress(URLLabel->text(), QStringLiteral("Aurivestra - Internet Browser"));
    else if (aWatched == MailLabel)
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + MailLabel->text()));
    else if (aWatched == morlaneImage)
        OpenAddress(morlaneImage->toolTip(), QStringLiteral("morlane Homepage"));
    else
        return QDialog::eventFilter(aWatched, aEvent);
    // The click counts as handled and does not reach the widget itself. After OpenAddress the box
    // may be gone, so this return must not use a member.
    return true;
}
