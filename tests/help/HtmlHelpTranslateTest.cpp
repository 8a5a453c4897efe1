/*
 * Fills small widget trees with "#key" texts, translates them with the built-in table and checks
 * titles, hints, captions and list items. Language 0 gives German and 1 English. A text whose key
 * is unknown, and a lone "#", must stay as they are.
 */
#include "help/HtmlHelpTranslate.h"

#include "controls/VclxToolBarButton.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

using namespace HtmlHelp;

namespace {

TEST(TranslateHelpComponent, TranslatesHintsCaptionsAndItemsOfTheWholeTree)
{
    QWidget form;
    form.setWindowTitle("#Search");
    auto* refresh = new TVclxToolBarButton(&form);
    refresh->setToolTip("#Refresh");
    auto* home = new TVclxToolBarButton(&form);
    home->setToolTip("#home");
    auto* content = new TVclxToolBarButton(&form);
    content->setText("#BtnContent");
    auto* panel = new QWidget(&form);
    // The label and the list are grandchildren of the form, so they show that the translation goes
    // deeper than direct children.
    auto* label = new QLabel("#Nokey", panel);
    auto* combo = new QComboBox(panel);
    combo->addItems({"#Help", "#"});

    TranslateHelpComponent(*CreateHelpTexts(0), &form, true);
    EXPECT_EQ(form.windowTitle(), "Suchen");
    EXPECT_EQ(refresh->toolTip(), "Neu zeichnen");
    EXPECT_EQ(home->toolTip(), "Startseite");
    EXPECT_EQ(content->text(), "&Inhalt");
    EXPECT_EQ(label->text(), "#Nokey");
    EXPECT_EQ(combo->itemText(0), "Hilfe");
    EXPECT_EQ(combo->itemText(1), "#");
}

TEST(TranslateHelpComponent, WithoutRecurseOnlyTheComponentItself)
{
    QWidget form;
    form.setWindowTitle("#Help");
    auto* label = new QLabel("#Error", &form);
    // With false the child keeps its text, even though it starts with "#" too.
    TranslateHelpComponent(*CreateHelpTexts(1), &form, false);
    EXPECT_EQ(form.windowTitle(), "Help");
    EXPECT_EQ(label->text(), "#Error");
}

}   // namespace
