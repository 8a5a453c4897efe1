#pragma once
// The document area's own handling, put on its viewport: files dropped on it, and the background
// picture behind the document windows ([Files] BkImage, drawn centred with its aspect kept).
#include <QImage>
#include <QObject>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QMdiArea;
struct TCfg;

class TMainClientArea : public QObject {
    Q_OBJECT
public:
    // The area owns the handler. Shown: the picture is wanted now ([Flags] BkImage on and the
    // welcome over).
    TMainClientArea(QMdiArea& aArea, TCfg& aCfg, std::function<bool()> aShown);

    // The local files of a drop, in their order, handed over once the drop is done; folders and
    // remote addresses are left out.
    std::function<void(const std::vector<std::string>&)> OnDropFiles;

    // The picture as loaded: null when none could be.
    const QImage& Picture() const { return picture; }
    // Another picture was chosen, or the picture switched on or off: it is loaded again when shown.
    void PictureChanged();

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    // Loads the picture the first time it is wanted. A missing file falls back to "bkws.jpg",
    // which the settings keep from then on.
    void LoadPicture();
    bool Paint();

    QMdiArea& area;
    TCfg& cfg;
    std::function<bool()> shown;
    QImage picture;
    bool pictureTried = false;
};

// The rectangle of a picture of Size scaled into Area with its aspect kept, centred.
QRect CenteredFit(QSize aSize, const QRect& aArea);
