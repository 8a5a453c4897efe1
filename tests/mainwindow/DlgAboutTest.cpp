/*
 * Tests the text builders behind the about box and the box itself. The AboutPages tests compare
 * whole pages line by line with fixed input, without a window. The DlgAbout tests drive a real box
 * through clicks and keys and look at its pages, its result and whether it freed itself. They
 * change state shared by the whole process, namely the application language, the browser
 * permission and the codec plug-in list, and put it back through destructors, so a test that stops
 * early leaves nothing behind for the next.
 */
#include "mainwindow/AboutPages.h"
#include "mainwindow/DlgAbout.h"

#include "audiofiles/ArvPluginManager.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/Txtrsc.h"
#include "help/ArvWebBrowser.h"
#include "help/SimpleWebBrowser.h"
#include "help/WebBrowserControl.h"
#include "support/ModalAnswers.h"
#include "support/OutsideUrls.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// These two constants exist for their initialisers: the registrations run while this file's
// globals are set up, in the order written, and nothing here reads the results.
const bool keys = RegisterTxrKeys(
    "arvabout.txr", {"Country", "PluginFilter", "VstPluginFilter", "PluginCodec", "Enabled", "Disabled",
                     "MemoryAurivestra", "GlobMemTotalPhys", "GlobMemAvailPhys", "GlobMemTotalPageFile",
                     "GlobMemAvailPageFile", "GlobMemTotalVirtual", "GlobMemAvailVirtual", "AppMemWorkingSetSize",
                     "AppMemPeakWorkingSetSize", "AppMemPagefileUsage", "AppMemPeakPagefileUsage"});
// The factory hands out a new box per call, owned by the caller, unlike the fixture's box, which
// frees itself on closing.
const bool window = RegisterTxrWindow("TDlgAbout", [] { return std::make_unique<TDlgAbout>(); });

const std::string Indent(9, ' ');

TTxtRsc Texts(int aLanguage) { return TTxtRsc(aLanguage, GetProgramFolder() + "arvabout.txr"); }

// The program in one language while it lives.
class TLanguage {
public:
    // The initialiser list runs before the body, so the old language is read before the new one is
    // stored.
    explicit TLanguage(int aLanguage) : saved(GetAppLanguage()) { StoreAppLanguage(aLanguage); }
    ~TLanguage() { StoreAppLanguage(saved); }
    // A copy would store the saved language a second time when it is destroyed, perhaps in the
    // middle of another test.
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

private:
    int saved;
};

// A left click as the mouse gives it, also on a widget that takes no clicks of its own.
void Click(QWidget* aWidget)
{
    const QPointF at(2, 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event: left is still down for the press,
        // none is down for the release.
        QMouseEvent event(type, at, aWidget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent returns after the handlers have run. A box that closes on the press is only
        // marked for deletion, so the widget still exists for the release.
        QCoreApplication::sendEvent(aWidget, &event);
    }
}

TEST(AboutPages, LanguageNumberGoesBeforeTheExtension)
{
    struct TCase {
        const char* File;
        int Language;
        const char* Expected;
    };
    // The number has at least two digits and goes before the last dot of the file name, as
    // x.tar12.gz shows. A dot in a folder name does not count: a.b/news becomes a.b/news00.
    for (const TCase c :
         {TCase{"news.htm", 1, "news01.htm"}, TCase{"news.htm", 0, "news00.htm"}, TCase{"Help", 1, "Help01"},
          TCase{"a.b/news", 0, "a.b/news00"}, TCase{"x.tar.gz", 12, "x.tar12.gz"}})
        EXPECT_EQ(InsertLanguageNumber(c.File, c.Language), c.Expected) << c.File;
}

TEST(AboutPages, PluginPageNumbersAndPadsItsLists)
{
    TVSTPluginList vst;
    // The second path has a letter outside ASCII, to show that the name column is padded by
    // characters and not by bytes.
    vst.Files = {"/usr/lib/lv2/delay.so", "/opt/fx/äq.so"};
    vst.Names = {"Delay", "Equaliser"};
    const std::string rule(52, '-');
    // A filter keeps its place in the input as its number: the vst: entry is left out, so Hum
    // filter is 3 and not 2. Codecs are split by their flag and each list counts from 1. The paths
    // have 21 and 13 characters, so the shorter one gets 8 spaces more than the gap of 3.
    const std::vector<std::string> expected = {rule,
                                               "Filter plug-ins",
                                               rule,
                                               "  1 : Declicker",
                                               "  3 : Hum filter",
                                               "",
                                               "",
                                               rule,
                                               "Effect plug-ins",
                                               rule,
                                               "  1 : /usr/lib/lv2/delay.so   Delay",
                                               "  2 : /opt/fx/äq.so" + std::string(8 + 3, ' ') + "Equaliser",
                                               "",
                                               "",
                                               rule,
                                               "Codec plug-ins (enabled)",
                                               rule,
                                               "  1 : FLAC",
                                               "  2 : Ogg",
                                               "",
                                               "",
                                               rule,
                                               "Codec plug-ins (disabled)",
                                               rule,
                                               "  1 : Opus"};
    EXPECT_EQ(PluginPageLines({"Declicker", "vst:Reverb", "Hum filter"}, vst,
                              {{"FLAC", true}, {"Opus", false}, {"Ogg", true}}, Texts(1)),
              expected);

    // Numbers of two digits stay right-aligned in three places.
    const std::vector<std::string> ten = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    const std::vector<std::string> lines = PluginPageLines(ten, {}, {}, Texts(1));
    // Two rules with the heading between them take indexes 0 to 2, so item n stands at index n + 2
    // and F10 at 12.
    EXPECT_EQ(lines[3], "  1 : F1");
    EXPECT_EQ(lines[12], " 10 : F10");
}

TEST(AboutPages, MemoryPageShowsWholeMegabytesRightAligned)
{
    TMemoryStatusEx status;
    status.TotalPhys = uint64_t(2) << 30;
    // One byte short of 1024 MB must show as 1023, which proves that the figure is cut down and
    // not rounded.
    status.AvailPhys = (uint64_t(1) << 30) - 1;
    // The page shows the free share, 100 - 37 = 63 %.
    status.MemoryLoad = 37;
    status.TotalPageFile = uint64_t(6) << 30;
    status.AvailPageFile = uint64_t(5) << 30;
    status.TotalVirtual = uint64_t(1) << 47;
    // 2^47 bytes are 2^27 = 134217728 MB; 300 MB less gives 134217428. Both have nine digits and
    // so outgrow the seven places that the smaller figures are aligned in.
    status.AvailVirtual = (uint64_t(1) << 47) - (uint64_t(300) << 20);
    // Builds a line with the colon at column 9 + 53 = 62. The padding counts bytes, which fits
    // because the labels passed in are plain ASCII.
    const auto value = [](const std::string& aLabel, const std::string& aValue) {
        return Indent + aLabel + std::string(53 - aLabel.size(), ' ') + ":" + aValue;
    };
    const std::vector<std::string> machine = {"",
                                              "",
                                              "",
                                              "",
                                              value("Physical memory, total", "   2048 MB"),
                                              value("Physical memory, available", "   1023 MB"),
                                              Indent + std::string(53, ' ') + " " + "     63 % ",
                                              "",
                                              value("Committable memory, total (RAM and swap)", "   6144 MB"),
                                              value("Committable memory, available", "   5120 MB"),
                                              "",
                                              value("Address space of the program, total", "134217728 MB"),
                                              value("Address space of the program, free", "134217428 MB")};
    EXPECT_EQ(MemoryPageLines(status, std::nullopt, Texts(1)), machine);

    // Filled by position: in use, its peak, committed, and the peak of the address space, shown in
    // that order as 50, 80, 120 and 900 MB.
    TProcessMemoryCounters process{uint64_t(50) << 20, uint64_t(80) << 20, uint64_t(120) << 20, uint64_t(900) << 20};
    const std::vector<std::string> own = {"",
                                          "",
                                          Indent + "--- Memory of Aurivestra ------------",
                                          "",
                                          value("Physical memory in use", "     50 MB"),
                                          value("Physical memory in use, peak", "     80 MB"),
                                          "",
                                          value("Committed private memory", "    120 MB"),
                                          value("Address space, peak", "    900 MB")};
    std::vector<std::string> both = machine;
    both.insert(both.end(), own.begin(), own.end());
    EXPECT_EQ(MemoryPageLines(status, process, Texts(1)), both);
    // Four empty strings, the same blank lines that the machine's part begins with; they stay when
    // its figures are missing.
    std::vector<std::string> ownOnly(4);   // the machine's figures could not be read
    ownOnly.insert(ownOnly.end(), own.begin(), own.end());
    EXPECT_EQ(MemoryPageLines(std::nullopt, process, Texts(1)), ownOnly);

    // Labels with umlauts are padded by characters, so the colons stay in one column.
    for (const std::string& line : MemoryPageLines(status, process, Texts(0))) {
        // Skips the blank lines, the heading and the percentage, which have no colon to line up.
        if (line.ends_with("MB")) {
            // QString counts an umlaut as one character where std::string would count two bytes,
            // so indexOf gives the column as seen.
            EXPECT_EQ(QString::fromStdString(line).indexOf(':'), 9 + 53) << line;
        }
    }
}

// A box made as the main window makes it; it frees itself when it closes.
class DlgAbout : public testing::Test {
protected:
    ~DlgAbout() override
    {
        // A box that closed and freed itself has already set the QPointer to null, and deleting
        // null does nothing; a box still open is freed here.
        delete box.data();
        SetWebBrowserAllowed(true);
    }
    void Show(bool aSplash)
    {
        // The callback holds the fixture's this pointer, which is valid because the fixture's
        // destructor deletes any box that is left. It is set here and not in Renew, so a renewed
        // box counts its closing only after Show.
        box->OnAboutClose = [this] { ++closed; };
        if (aSplash) {
            box->SetButtonsVisible(false);
            box->OKBtn->hide();
        }
        box->show();
    }
    template <typename T = QWidget>
    T* Find(const char* aName)
    {
        T* found = box->findChild<T*>(aName);
        // ASSERT cannot be used in a function that returns a value, so a missing child is recorded
        // as a failure and null is returned.
        EXPECT_NE(found, nullptr) << aName;
        return found;
    }
    // A fresh box in place of the last one.
    void Renew()
    {
        delete box.data();
        box = new TDlgAbout;
        closed = 0;
    }
    // Runs the deletion the closed box asked for.
    static void FreeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The first box is made with the fixture, before the test body runs, so a test that switches
    // the language or the browser permission for its pages calls Renew afterwards.
    QPointer<TDlgAbout> box = new TDlgAbout;
    int closed = 0;
};

// With the buttons hidden, one click on any of the four must close the box exactly once; with them
// visible, the same click must leave it open and alive.
TEST_F(DlgAbout, SplashClosesOnAClickOnItsPaintBoxesAndCredits)
{
    for (const bool splash : {true, false})
        for (const char* name : {"PaintBox1", "PaintBox2", "PaintBox3", "lblPluginSplash"}) {
            SCOPED_TRACE(std::string(name) + (splash ? " splash" : " modal use"));
            Renew();
            Show(splash);
            QWidget* target = Find(name);
            // The credits label is hidden while no plug-in has credits, so it is shown by hand to
            // be clickable in any setup.
            target->show();
            Click(target);
            // Closing only posts the deletion. Without this step the QPointer would still be set,
            // and the splash case would fail.
            FreeClosed();
            EXPECT_EQ(closed, splash ? 1 : 0);
            EXPECT_EQ(box.isNull(), splash) << "the box frees itself when closed";
        }
}

// Return and Enter must accept and Esc must reject, wherever the key arrives: at the form, at the
// OK button or in a memo, which might otherwise keep the key for itself.
TEST_F(DlgAbout, EnterAndEscCloseFromTheFormAndItsMemos)
{
    struct TCase {
        const char* Target;   // the box itself when empty
        int Key;
        int Result;
    };
    for (const TCase c :
         {TCase{"", Qt::Key_Return, QDialog::Accepted}, TCase{"", Qt::Key_Escape, QDialog::Rejected},
          TCase{"OKBtn", Qt::Key_Escape, QDialog::Rejected}, TCase{"MemoryInfoMemo", Qt::Key_Enter, QDialog::Accepted},
          TCase{"PluginMemo", Qt::Key_Escape, QDialog::Rejected}}) {
        SCOPED_TRACE(std::string(c.Target) + " " + std::to_string(c.Key));
        Renew();
        Show(false);
        QWidget* target = *c.Target ? Find(c.Target) : box.data();
        // A memo sits on a page of its own, so that page is brought up before the key is sent to
        // it.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
            box->ShowPage(memo);
        QSignalSpy finished(box.data(), &QDialog::finished);
        QTest::keyClick(target, Qt::Key(c.Key));
        // ASSERT, because the next line reads the first entry of the spy, which must exist.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toInt(), c.Result);
        EXPECT_EQ(closed, 1);
        FreeClosed();
        EXPECT_TRUE(box.isNull());
    }
}

TEST_F(DlgAbout, OnlyAJpegBesideTheProgramReplacesTheDesignedPicture)
{
    // A top.jpg beside the program would replace the picture that the following lines take for the
    // designed one.
    ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(GetProgramBaseName() + "top.jpg")));
    QLabel* logo = box->ProgramLogoImage;
    // The cache key changes when the label gets another pixmap, so an equal key means that the
    // picture was left alone.
    const qint64 designed = logo->pixmap().cacheKey();
    ASSERT_FALSE(logo->pixmap().isNull());
    Show(false);
    EXPECT_EQ(logo->pixmap().cacheKey(), designed);

    TTempDir dir;
    // The extension is right but the content is not an image, so the loader must reject it by
    // content and keep the old picture.
    WriteFileBytes(dir.File("junk.jpg"), "no picture");
    QImage red(40, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(dir.File("top.jpg")), "JPG"));
    EXPECT_FALSE(box->LoadProgramPicture(dir.File("missing.jpg")));
    EXPECT_FALSE(box->LoadProgramPicture(dir.File("junk.jpg")));
    EXPECT_EQ(logo->pixmap().cacheKey(), designed);
    EXPECT_TRUE(box->LoadProgramPicture(dir.File("top.jpg")));
    EXPECT_EQ(logo->pixmap().size(), QSize(40, 10));
    // JPEG is lossy, so the middle pixel of the 40 by 10 image is only required to be strongly
    // red, not exactly 255.
    EXPECT_GT(qRed(logo->pixmap().toImage().pixel(20, 5)), 200);
}

TEST_F(DlgAbout, CodecPluginCreditsShowOnlyWhenAPluginHasThem)
{
    // The plug-in manager is shared by the process. This guard is declared before the loop, so it
    // runs after the last temporary folder is gone, also when an ASSERT leaves the test early, and
    // scans the usual plug-ins again.
    struct TRescan {
        ~TRescan()
        {
            CodecPluginManager().Clear();
            CodecPluginManager().Scan();
        }
    } rescan;
    struct TCase {
        std::vector<const char*> Splashes;   // one plug-in each
        const char* Shown;                   // none: both labels hidden
    };
    // No plug-in and a plug-in with an empty Splash both hide the labels. With three plug-ins the
    // empty one adds no blank line: the result is two credits with one line break between them.
    for (const TCase& c :
         {TCase{{}, nullptr}, TCase{{""}, nullptr}, TCase{{"A by Anna", "", "C by Carl"}, "A by Anna\nC by Carl"}}) {
        SCOPED_TRACE(c.Splashes.size());
        TTempDir dir;
        CodecPluginManager().Clear();
        for (size_t i = 0; i < c.Splashes.size(); ++i) {
            // One folder each, so the list keeps this order.
            const std::string folder = dir.File(std::to_string(i)) + "/";
            std::filesystem::create_directory(folder);
            WriteFileBytes(folder + "p.plu", "[Info]\nDescription=P" + std::to_string(i) + "\nFileExtension=p" +
                                                 std::to_string(i) + "\nSplash=" + c.Splashes[i] + "\n");
            CodecPluginManager().ScanFolder(folder);
        }
        ASSERT_EQ(CodecPluginManager().GetCount(), int(c.Splashes.size()));
        // A box of its own, made after the scan, since the fixture's box was built before these
        // plug-ins were listed.
        TDlgAbout about;
        // The box is not shown, so isVisible would be false for every child; isHidden tells
        // whether the label itself was hidden.
        EXPECT_EQ(about.lblPlugins->isHidden(), !c.Shown);
        EXPECT_EQ(about.lblPluginSplash->isHidden(), !c.Shown);
        if (c.Shown) {
            EXPECT_EQ(about.lblPluginSplash->text(), c.Shown);
        }
    }
}

// Clicks each of the three page buttons in both languages and checks that the page offers one
// button that opens the right local file, then repeats the news page with the browser control
// allowed.
TEST_F(DlgAbout, WithoutTheBrowserControlThePagesOfferTheirFileOnAButton)
{
    SetWebBrowserAllowed(false);
    // Collects the file addresses that would go to the desktop, so the test can compare them and
    // no outside program starts.
    TOutsideUrls files({"file"});
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const TLanguage inLanguage(language);
        Renew();
        Show(false);
        const std::string ll = language ? "01" : "00";
        struct TCase {
            const char* Button;
            QWidget* Page;
            std::string File;
        };
        // The cases hold pointers to panels of the current box, so they are built anew after each
        // Renew.
        for (const TCase& c : {TCase{"BtnPackageInfo", box->PackageInfoPanel, "Help" + ll + "/overview5.htm"},
                               TCase{"BtnContact", box->ContactPanel, "Help" + ll + "/contact.htm"},
                               TCase{"BtnNews", box->NewsPanel, "news" + ll + ".htm"}}) {
            SCOPED_TRACE(c.Button);
            const QString file = QString::fromStdString(GetProgramFolder() + c.File);
            EXPECT_TRUE(QFileInfo::exists(file));
            Find<QPushButton>(c.Button)->click();
            Find<QPushButton>(c.Button)->click();   // the page is made once
            EXPECT_EQ(box->CurrentPage(), c.Page);
            EXPECT_TRUE(c.Page->isVisible());
            EXPECT_FALSE(box->NoticeLabel1->isVisible());
            const auto buttons = c.Page->findChildren<QPushButton*>("WebPanelButton");
            // The second click above must not add another button to the page; the ASSERT also
            // guards the index below.
            ASSERT_EQ(buttons.size(), 1);
            // The list keeps growing from click to click, so it is emptied before the one address
            // that counts.
            files.Urls.clear();
            buttons[0]->click();
            EXPECT_EQ(files.Urls, QList<QUrl>{QUrl::fromLocalFile(file)});
            EXPECT_TRUE(UntranslatedTexts(c.Page).empty());
        }
        box->BtnInfo->click();
        // No current page stands for the start view, where the notice is visible again and the
        // pages are hidden.
        EXPECT_EQ(box->CurrentPage(), nullptr);
        EXPECT_FALSE(box->NewsPanel->isVisible());
        EXPECT_TRUE(box->NoticeLabel1->isVisible());
    }

    // With the control the page itself is shown.
    SetWebBrowserAllowed(true);
    Renew();
    Show(false);
    box->BtnNews->click();
    auto* browser = box->NewsPanel->findChild<TWebBrowserControl*>();
    ASSERT_NE(browser, nullptr);
    // The page may arrive only after the click has returned, so the test waits for text, up to
    // PatienceMs, before it reads the address.
    EXPECT_TRUE(QTest::qWaitFor([browser] { return !browser->toPlainText().isEmpty(); }, PatienceMs));
    EXPECT_EQ(browser->LocationURL().fileName(), QString(GetAppLanguage() ? "news01.htm" : "news00.htm"));
}

TEST_F(DlgAbout, AddressesOpenInTheBrowserWindowOrOnTheDesktop)
{
    TOutsideUrls urls({"https", "mailto"});
    Show(false);
    // Without the browser control, web addresses go to the desktop like the mail address, in the
    // order of the clicks.
    SetWebBrowserAllowed(false);
    Click(box->URLLabel);
    Click(box->MailLabel);
    Click(box->morlaneImage);
    EXPECT_EQ(urls.Urls,
              (QList<QUrl>{QUrl("https://www.morlane.example/aurivestra/"), QUrl("mailto:aurivestra@morlane.example"),
                           QUrl("https://www.morlane.example/")}));

    SetWebBrowserAllowed(true);
    urls.Urls.clear();
    for (const auto& [label, title, address] :
         {std::tuple{static_cast<QWidget*>(box->URLLabel), "Aurivestra - Internet Browser",
                     "https://www.morlane.example/aurivestra/"},
          std::tuple{static_cast<QWidget*>(box->morlaneImage), "morlane Homepage", "https://www.morlane.example/"}}) {
        // If no window came up, the checks inside the handler would not run and the test would
        // pass unnoticed; this flag catches that. It also stays false when the window is of
        // another type, because ASSERT only leaves the handler.
        bool offered = false;
        // The handler must be in place before the click, which does not return while the modal
        // window is open; closing the browser in the handler lets it go on.
        AnswerNextModal([&, t = title, a = address](QWidget* aW) {
            auto* browser = qobject_cast<TSimpleWebBrowserForm*>(aW);
            ASSERT_NE(browser, nullptr);
            offered = true;
            EXPECT_EQ(browser->windowTitle(), t);
            EXPECT_EQ(browser->HomeURL, a);
            EXPECT_TRUE(browser->windowState() & Qt::WindowMaximized);
            browser->close();
        });
        Click(label);
        EXPECT_TRUE(offered) << title;
    }
    // Cleared before the loop, so an empty list proves that neither click went to the desktop as
    // well.
    EXPECT_TRUE(urls.Urls.isEmpty());
    EXPECT_EQ(closed, 0);
}

// Walks through each navigation button in both languages and fails on any text left untranslated,
// naming the button that led to it.
TEST_F(DlgAbout, EveryPageIsFilledAndTranslatedInBothLanguages)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        const TLanguage inLanguage(language);
        const TTxtRsc texts = Texts(language);
        Renew();
        box->SetVersion("6.70", "SP2  Beta  ( build 703 )");
        box->SetPluginFilterNames({"Declicker", "VST:Delay"});
        Show(false);
        EXPECT_EQ(box->VersionLabel->text(), "Version 6.70");
        // right() is the last pixel inside the label, so + 1 gives the first one past it and 8 is
        // the gap. A label at x 10 with width 100 has right() 109, which puts the postfix at 118.
        EXPECT_EQ(box->VersionPostFixLabel->x(), box->VersionLabel->geometry().right() + 1 + 8);
        EXPECT_EQ(box->CountryLabel->text(), QString::fromStdString(texts.GetText("Country")));
        const QString system = box->OSVersionLabel->text();
        // Exactly one, so a system name that is repeated in the text fails as well as a missing
        // one.
        EXPECT_EQ(system.count(QSysInfo::prettyProductName()), 1) << system.toStdString();
        EXPECT_TRUE(system.contains("\nVersion " + QSysInfo::productVersion() + " [build " + QSysInfo::kernelVersion()))
            << system.toStdString();
        KeepPicture(box->grab(), "about" + std::to_string(language));
        for (QPushButton* b : box->NaviPanel->findChildren<QPushButton*>()) {
            b->click();
            for (const auto& text : UntranslatedTexts(box.data()))
                ADD_FAILURE() << b->objectName().toStdString() << " shows \"" << text << "\"";
            KeepPicture(box->grab(), "about" + std::to_string(language) + b->objectName().toStdString());
        }
        const QString plugins = box->PluginMemo->toPlainText();
        EXPECT_TRUE(plugins.contains("  1 : Declicker"));
        // The prefix is in capitals here and in small letters in the page test above; both
        // spellings must keep the entry off the filter list.
        EXPECT_FALSE(plugins.contains("Delay")) << "effect plug-ins come from their own list";
        const QString memory = box->MemoryInfoMemo->toPlainText();
        EXPECT_TRUE(memory.contains(QString::fromStdString(texts.GetText("AppMemWorkingSetSize"))))
            << "this process's figures are readable here";
    }
}

}   // namespace
