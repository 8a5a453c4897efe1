/*
 * Checks that texts beginning with "#" are looked up in a text file and replaced, in one
 * component, one item or a whole window. SmallForm writes the file into a temporary folder and
 * builds a dialog full of such keys; its tests translate it, directly with a table of one language
 * or through the adapter, and read the widgets back. With the adapter the order of calls matters:
 * it translates once, as soon as it has texts to do so. The last test uses the program's own
 * folder and language setting instead of the fixture.
 */
#include "controls/TxtRscAdapter.h"

#include "foundation/ArvCfg.h"
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Three lines for each text: the key, then the text for language 0 and the one for language 1.
// Umlauts are single bytes here, so \xD6 must come out as the UTF-8 pair C3 96. A backslash
// followed by n in the file becomes a line break in the label. The literal is split after \xFC
// because the letters f and e of "fen" would otherwise be read as further hex digits.
const char* const Texts = "#Title\nTitel\nTitle\n"
                          "#Label\nBeschriftung\\nZweite Zeile\nLabel\n"
                          "#Open\n\xD6&ffnen\n&Open\n"
                          "#Hint\nHinweis\nHint\n"
                          "#Group\nGruppe\nGroup\n"
                          "#Radio\nRadio\nRadio\n"
                          "#Check\nPr\xFC"
                          "fen\nCheck\n"
                          "#Item\nEintrag\nItem\n"
                          "#Edit\nEingabe\nInput\n"
                          "#Tab\nReiter\nTab\n"
                          "#File\n&Datei\n&File\n"
                          "#Status\nStatus\nStatus\n"
                          "#Column\nSpalte\nColumn\n"
                          "#Node\nKnoten\nNode\n"
                          "#Line\nZeile\nLine\n"
                          "#Ok\nOK\nOK\n"
                          "#Tool\nWerkzeug\nTool\n"
                          "#Hello\nHallo\nHello\n";

// A window with one of every kind of text; "#Nokey" has no text in the file.
class SmallForm : public testing::Test {
protected:
    SmallForm()
    {
        WriteFileBytes(dir.File("form.txr"), Texts);
        form.setWindowTitle("#Title");
        label = new QLabel("#Label", &form);
        // The & inside the key is ignored in the lookup, so this finds "#Open"; the translation
        // brings its own &.
        open = new QPushButton("#&Open", &form);
        open->setToolTip("#Hint");
        group = new QGroupBox("#Group", &form);
        radio = new QRadioButton("#Radio", group);
        check = new QCheckBox("#Check", &form);
        combo = new QComboBox(&form);
        // Three cases: a key, a text that is no key and must stay as it is, and a key the file
        // lacks.
        combo->addItems({"#Item", "plain", "#Nokey"});
        editableCombo = new QComboBox(&form);
        editableCombo->setEditable(true);
        // Text in the edit field that is not among the items, so translating the item list alone
        // would miss it.
        editableCombo->setEditText("#Edit");
        list = new QListWidget(&form);
        list->addItems({"#Item", "#Edit"});
        edit = new QLineEdit("#Edit", &form);
        memo = new QPlainTextEdit("#Line\nplain\n#Edit", &form);
        tabs = new QTabWidget(&form);
        // The tab widget takes ownership of the page.
        tabs->addTab(new QWidget, "#Tab");
        tabs->setTabToolTip(0, "#Hint");
        auto* bar = new QMenuBar(&form);
        menu = bar->addMenu("#File");
        action = menu->addAction("#Open");
        action->setStatusTip("#Status");
        tree = new QTreeWidget(&form);
        tree->setHeaderLabels({"#Column", "plain"});
        auto* node = new QTreeWidgetItem(tree, QStringList{"#Node", "#Item"});
        child = new QTreeWidgetItem(node, QStringList{"#Node"});
        vclx = new TVclxButton(&form);
        vclx->setText("#Ok");
        tool = new TVclxToolBarButton(&form);
        tool->setText("#Tool");
        tool->setToolTip("#Nokey");
    }
    // Makes a new table at each call; 0 picks the first text of an entry, 1 the second. The
    // constructor has written the file by then.
    TTxtRsc Table(int aLanguage) { return TTxtRsc(aLanguage, dir.File("form.txr")); }

    TTempDir dir;
    QDialog form;
    // These pointers own nothing: the widgets belong to form or to one of its children, and the
    // tree item to its tree, so all go with form.
    QLabel* label;
    QPushButton* open;
    QGroupBox* group;
    QRadioButton* radio;
    QCheckBox* check;
    QComboBox* combo;
    QComboBox* editableCombo;
    QListWidget* list;
    QLineEdit* edit;
    QPlainTextEdit* memo;
    QTabWidget* tabs;
    QMenu* menu;
    QAction* action;
    QTreeWidget* tree;
    QTreeWidgetItem* child;
    TVclxButton* vclx;
    TVclxToolBarButton* tool;
};

TEST_F(SmallForm, TranslatesEveryKindOfText)
{
    TranslateComponent(Table(0), &form, true);
    EXPECT_EQ(form.windowTitle(), "Titel");
    EXPECT_EQ(label->text(), "Beschriftung\nZweite Zeile");
    EXPECT_EQ(open->text(), QString::fromUtf8("\xC3\x96&ffnen"));
    EXPECT_EQ(open->toolTip(), "Hinweis");
    EXPECT_EQ(group->title(), "Gruppe");
    EXPECT_EQ(radio->text(), "Radio");
    EXPECT_EQ(check->text(), QString::fromUtf8("Pr\xC3\xBC"
                                               "fen"));
    EXPECT_EQ(combo->itemText(0), "Eintrag");
    EXPECT_EQ(combo->itemText(1), "plain");
    EXPECT_EQ(editableCombo->currentText(), "Eingabe");
    EXPECT_EQ(list->item(0)->text(), "Eintrag");
    EXPECT_EQ(list->item(1)->text(), "Eingabe");
    EXPECT_EQ(edit->text(), "Eingabe");
    EXPECT_EQ(memo->toPlainText(), "Zeile\nplain\nEingabe");
    EXPECT_EQ(tabs->tabText(0), "Reiter");
    EXPECT_EQ(tabs->tabToolTip(0), "Hinweis");
    EXPECT_EQ(menu->title(), "&Datei");
    EXPECT_EQ(action->text(), QString::fromUtf8("\xC3\x96&ffnen"));
    EXPECT_EQ(action->statusTip(), "Status");
    EXPECT_EQ(tree->headerItem()->text(0), "Spalte");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "Eintrag");
    EXPECT_EQ(child->text(0), "Knoten");
    EXPECT_EQ(vclx->text(), "OK");
    EXPECT_EQ(tool->text(), "Werkzeug");
    // Only the missing keys stay visible, with their "#".
    EXPECT_EQ(UntranslatedTexts(&form), (std::vector<std::string>{"#Nokey", "#Nokey"}));
}

TEST_F(SmallForm, WithoutRecursionOnlyTheComponentItself)
{
    TranslateComponent(Table(1), &form, false);
    EXPECT_EQ(form.windowTitle(), "Title");
    EXPECT_EQ(label->text(), "#Label");
    TranslateComponent(Table(1), combo, false);
    EXPECT_EQ(combo->itemText(0), "Item");
    // Only the item passed in changes: its parent node holds the same key in column 0 and keeps
    // it.
    TranslateItems(Table(1), child);
    EXPECT_EQ(child->text(0), "Node");
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "#Node");
    TranslateItems(Table(1), list->item(1));
    EXPECT_EQ(list->item(1)->text(), "Input");
    EXPECT_EQ(list->item(0)->text(), "#Item");
}

TEST_F(SmallForm, AdapterTranslatesItsOwnerOnce)
{
    auto* adapter = new TTxtRscAdapter(&form);
    adapter->SetLanguage(0);
    EXPECT_EQ(form.windowTitle(), "#Title");   // no file yet: nothing to translate with
    adapter->SetFileName(dir.File("form.txr"));
    EXPECT_EQ(form.windowTitle(), "Titel");
    EXPECT_EQ(adapter->Text("Label"), "Beschriftung\nZweite Zeile");
    // Set after the one translation, with a key the file does hold, so it stays only if
    // SetLanguage leaves the window alone. The adapter's own table does change, as Text shows.
    label->setText("#Hello");
    adapter->SetLanguage(1);
    EXPECT_EQ(adapter->Text("Hello"), "Hello");
    EXPECT_EQ(label->text(), "#Hello");   // a reload does not translate again
}

TEST_F(SmallForm, AdapterWaitsForTextsBeforeTranslating)
{
    auto* adapter = new TTxtRscAdapter(&form);
    // A file that is not there must not use up the single translation; the next SetFileName still
    // performs it.
    adapter->SetFileName(dir.File("missing.txr"));
    EXPECT_EQ(form.windowTitle(), "#Title");
    adapter->SetFileName(dir.File("form.txr"));
    EXPECT_EQ(form.windowTitle(), "Titel");
}

TEST(TxtRscAdapter, WindowTranslatesItselfFromTheProgramFolder)
{
    // The language setting outlives this test, so it is put back at the end. The checks are
    // EXPECT, which do not leave the test early, so a mismatch does not skip the restoring.
    const int saved = GetAppLanguage();
    const char* expected[] = {"Abbrechen", "Cancel"};
    for (int language = 0; language < 2; ++language) {
        StoreAppLanguage(language);
        QWidget window;
        auto* button = new TVclxButton(&window);
        button->setText("#Cancel");
        // The adapter translates while it is being constructed, so the button must already carry
        // its key. The language comes from the stored setting, as SetLanguage is not called here.
        const auto* texts = new TTxtRscAdapter(&window, "arvgeneral.txr");
        EXPECT_EQ(button->text(), expected[language]);
        EXPECT_EQ(texts->FileName(), GetProgramFolder() + "arvgeneral.txr");
    }
    StoreAppLanguage(saved);
}
}   // namespace
