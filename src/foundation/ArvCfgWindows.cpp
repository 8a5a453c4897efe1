/*
 * Answers the settings code through Qt: a modal warning box, the primary screen's size and a
 * form's frame. The box needs a running QApplication.
 */
#include "foundation/ArvCfgWindows.h"

#include "foundation/ArvCfgKeys.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

bool AskWarningYesNo(const std::string& caption, const std::string& message)
{
    return QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(message),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

std::optional<TWorkAreaSize> ScreenWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // Leaves out space reserved by panels or docks; only the size is passed on, not the area's
    // offset.
    const QRect area = screen->availableGeometry();
    return TWorkAreaSize{area.width(), area.height()};
}

TMDIPlacement FormPlacement(const QWidget& form)
{
    // The frame includes title bar and borders, which geometry() would leave out.
    const QRect frame = form.frameGeometry();
    return {frame.left(), frame.top(), frame.width(), frame.height()};
}
