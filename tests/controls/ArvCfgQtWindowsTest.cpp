/*
 * Checks that a form's placement survives saving and reading, and that the settings code sees the
 * screen's work area only while the Qt window system is installed.
 */
#include "controls/ArvCfgQtWindows.h"

#include "foundation/SettingsFileFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

using TQtWindowsTest = TSettingsFileTest;

TEST_F(TQtWindowsTest, FormPlacementIsStoredAsItsFrame)
{
    QWidget form;
    form.setGeometry(40, 50, 300, 200);
    ASSERT_TRUE(SaveFormMDIPlacement("Form", form));
    TMDIPlacement p;
    ASSERT_TRUE(ReadMDIPlacement("Form", p));
    EXPECT_EQ(p, FormPlacement(form));
    // The frame may add borders to the 300 pixels of the form itself.
    EXPECT_GE(p.Width, 300);
}

TEST(ArvCfgQtWindows, SettingsSeeThePrimaryScreensWorkArea)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        GTEST_SKIP() << "the window system offers no screen";
    InstallQtCfgWindowSystem();
    const auto area = ScreenWorkArea();
    // Removed before the first ASSERT, so a failure cannot leave it installed for later tests.
    SetCfgWindowSystem(nullptr);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->Width, screen->availableGeometry().width());
    EXPECT_EQ(area->Height, screen->availableGeometry().height());
    EXPECT_FALSE(ScreenWorkArea()) << "nothing once the window system is removed";
}

}   // namespace
