#include "controls/ArvCfgQtWindows.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

bool TQtCfgWindowSystem::AskWarningYesNo(const std::string& caption, const std::string& message) const
{
    return QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(message),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<TWorkAreaSize> TQtCfgWindowSystem::ScreenWorkArea() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect area = screen->availableGeometry();
    return TWorkAreaSize{area.width(), area.height()};
}

void InstallQtCfgWindowSystem()
{
    static const TQtCfgWindowSystem system;
    SetCfgWindowSystem(&system);
}

TMDIPlacement FormPlacement(const QWidget& form)
{
    const QRect frame = form.frameGeometry();
    return {frame.left(), frame.top(), frame.width(), frame.height()};
}

bool SaveFormMDIPlacement(const std::string& name, const QWidget& form)
{
    return SaveMDIPlacement(name, FormPlacement(form));
}
