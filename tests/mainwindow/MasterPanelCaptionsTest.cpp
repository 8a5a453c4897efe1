// The master panel's buttons show their whole captions in either language: its usual width is
// half a column for each, and a caption cut to "Plug-ir" or "Anzeig" names nothing.
#include "mainwindow/MainForm.h"

#include "mainwindow/MainFormFixture.h"

#include "controls/VclxToolBarButton.h"
#include "support/Patience.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>

TEST_F(MainFormFixture, TheMasterPanelsButtonsShowTheirWholeCaptionsInEitherLanguage)
{
    // The speed block brings its hold-pitch button.
    cfg.MasterPanel = true;
    cfg.SpeedPitch = true;
    for (const int language : {0, 1}) {
        SCOPED_TRACE("language " + std::to_string(language));
        cfg.Language = language;
        Save();
        TMainForm form;
        Start(form);
        const QWidget* panel = form.findChild<QWidget*>("MasterPanel");
        ASSERT_TRUE(panel && QTest::qWaitFor([&] { return panel->isVisible(); }, PatienceMs)) << "the panel shows";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        std::set<QString> measured;
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            QString caption = button->text();
            caption.remove('&');
            SCOPED_TRACE(button->objectName().toStdString() + " \"" + caption.toStdString() + "\"");
            EXPECT_FALSE(caption.startsWith('#')) << "the caption is translated";
            // The face keeps 4 pixels free on either side of what it draws.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(caption) + 2 * 4, button->width());
            const QRect place(button->mapTo(panel, QPoint(0, 0)), button->size());
            EXPECT_TRUE(panel->rect().contains(place)) << "the button lies inside the panel";
            measured.insert(button->objectName());
        }
        for (const char* name : {"BtnEffects", "BtnPlugins", "BtnExtraDisplay", "BtnMasterSpeedTranspose"})
            EXPECT_TRUE(measured.contains(name)) << name << " shows in the panel";
        // The panel beside the document area, inside the window.
        EXPECT_TRUE(form.rect().contains(QRect(panel->mapTo(&form, QPoint(0, 0)), panel->size())));
    }
}
