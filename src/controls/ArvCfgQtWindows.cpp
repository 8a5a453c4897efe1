/*
 * Gives the settings code, which knows only an abstract window system, its message box and screen
 * size through Qt, and turns a form's frame into a placement that can be saved.
 */
#include "controls/ArvCfgQtWindows.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

bool TQtCfgWindowSystem::AskWarningYesNo(const std::string& aCaption, const std::string& aMessage) const
{
    return QMessageBox::warning(nullptr, QString::fromStdString(aCaption), QString::fromStdString(aMessage),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<TWorkAreaSize> TQtCfgWindowSystem::ScreenWorkArea() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // Leaves out the space taken by task bars and docks.
    const QRect area = screen->availableGeometry();
    return TWorkAreaSize{area.width(), area.height()};
}

void InstallQtCfgWindowSystem()
{
    // Static because its address is handed on and must stay valid after this function returns.
    static const TQtCfgWindowSystem system;
    SetCfgWindowSystem(&system);
}

TMDIPlacement FormPlacement(const QWidget& aForm)
{
    const QRect frame = aForm.frameGeometry();
    return {frame.left(), frame.top(), frame.width(), frame.height()};
}

bool SaveFormMDIPlacement(const std::string& aName, const QWidget& aForm)
{
    return SaveMDIPlacement(aName, FormPlacement(aForm));
}
