/*
 * Takes files dropped on the document area and paints the background picture behind the document
 * windows. The constructor opens the viewport to drops and puts an event filter on it; from there
 * drags and drops go through DroppedFiles and paint events go to Paint. Paint loads the picture on
 * first demand through LoadPicture. The two share picture and pictureTried, which PictureChanged
 * resets together so that the next wanted paint loads again.
 */
#include "mainwindow/MainClientArea.h"

#include "controls/SettingsNotWritten.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/CacheIniFile.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <filesystem>

namespace {

constexpr char DefaultPicture[] = "bkws.jpg";

std::vector<std::string> DroppedFiles(const QMimeData& aData)
{
    std::vector<std::string> files;
    for (const QUrl& url : aData.urls())
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

}   // namespace

// An 800 x 600 picture in a 400 x 400 area becomes 400 x 300 and starts 50 below the area's top.
// An empty picture or area gives an empty rectangle.
QRect CenteredFit(QSize aSize, const QRect& aArea)
{
    if (aSize.isEmpty() || aArea.isEmpty())
        return {};
    const QSize scaled = aSize.scaled(aArea.size(), Qt::KeepAspectRatio);
    return QRect(aArea.left() + (aArea.width() - scaled.width()) / 2,
                 aArea.top() + (aArea.height() - scaled.height()) / 2, scaled.width(), scaled.height());
}

TMainClientArea::TMainClientArea(QMdiArea& aArea, TCfg& aCfg, std::function<bool()> aShown)
    : QObject(&aArea), area(aArea), cfg(aCfg), shown(std::move(aShown))
{
    area.viewport()->setAcceptDrops(true);
    area.viewport()->installEventFilter(this);
}

void TMainClientArea::LoadPicture()
{
    // Set before the load, so that a picture that fails is not tried again at every paint.
    pictureTried = true;
    std::filesystem::path file = cfg.FilesBkImage;
    // A bare file name is looked for in the program's folder; a name with a folder part is used as
    // it stands.
    if (!file.has_parent_path())
        file = std::filesystem::path(GetProgramFolder()) / file;
    // With the error code given, a path that cannot be examined counts as missing instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        cfg.FilesBkImage = DefaultPicture;
        file = std::filesystem::path(GetProgramFolder()) / DefaultPicture;
        if (!ReadOnlyConfig()) {
            TCacheIniFile settings(ConfigFileName());
            settings.WriteString("Files", "BkImage", DefaultPicture);
            if (!settings.UpdateFile())
                ShowSettingsNotWritten(area.window(), area.window()->windowTitle(), ConfigFileName());
        }
    }
    // A picture that cannot be decoded leaves the area plain.
    picture = QImage(QString::fromStdString(file.string()));
}

void TMainClientArea::PictureChanged()
{
    pictureTried = false;
    picture = QImage();
    area.viewport()->update();
}

// True ends the paint event in the filter, so the area's own painting is skipped and the
// background has to be filled here. False leaves the painting to the area.
bool TMainClientArea::Paint()
{
    if (!shown())
        return false;
    if (!pictureTried)
        LoadPicture();
    if (picture.isNull())
        return false;
    QWidget& viewport = *area.viewport();
    QPainter painter(&viewport);
    painter.fillRect(viewport.rect(), area.background());
    // A maximized document window covers the area, so the picture is not scaled and drawn for
    // nothing.
    const QMdiSubWindow* active = area.activeSubWindow();
    if (!active || !active->isMaximized()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(CenteredFit(picture.size(), viewport.rect()), picture);
    }
    return true;
}

bool TMainClientArea::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    switch (aEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events both derive from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(aEvent);
        if (drag->mimeData() && !DroppedFiles(*drag->mimeData()).empty()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(aEvent);
        if (const std::vector<std::string> files =
                drop->mimeData() ? DroppedFiles(*drop->mimeData()) : std::vector<std::string>{};
            !files.empty() && OnDropFiles) {
            drop->acceptProposedAction();
            // The files load once the drop is over, so that the dragging program is not held.
            QTimer::singleShot(0, this, [this, files] { OnDropFiles(files); });
            return true;
        }
        break;
    }
    case QEvent::Resize:
        // A centred picture moves with every size.
        if (cfg.BkImage)
            area.viewport()->update();
        break;
    case QEvent::Paint:
        return Paint();
    default:
        break;
    }
    return QObject::eventFilter(aWatched, aEvent);
}
