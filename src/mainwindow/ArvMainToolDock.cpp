/*
 * Docks forms side by side in a splitter, each wrapped in a bordered container, with one free area
 * kept last to take up the spare width. Sizes flow both ways: when a container is resized, the
 * event filter on its inner panel fits the form to it, and when a form changes its own width, the
 * timer makes the container follow. The resizing flag keeps the second from setting off the first.
 */
#include "mainwindow/ArvMainToolDock.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int Border = 1;
constexpr int SpacerWidth = 2;

}   // namespace

TMyContainerPanel::TMyContainerPanel(QWidget* aParent) : QFrame(aParent)
{
    setObjectName("ContainerPanel");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(Border);
    QPalette border = palette();
    border.setColor(QPalette::WindowText, QColor(145, 155, 156));
    setPalette(border);
    inner = new QWidget(this);
    inner->setObjectName("InnerPanel");
    inner->setAutoFillBackground(true);
    inner->setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);   // the frame is the border
    layout->addWidget(inner);
    inner->installEventFilter(this);
}

void TMyContainerPanel::SetForm(QWidget* aForm)
{
    form = aForm;
    aForm->setParent(inner);
    aForm->move(0, 0);
    // The container has to hold the frame on both sides as well: a form 300 wide needs 302.
    SetWidth(aForm->width() + 2 * Border);
    aForm->resize(aForm->width(), inner->height());
    aForm->show();
}

bool TMyContainerPanel::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == inner && aEvent->type() == QEvent::Resize)
        InnerResize();
    return QFrame::eventFilter(aWatched, aEvent);
}

void TMyContainerPanel::InnerResize()
{
    if (!form || resizing)
        return;
    resizing = true;
    form->setGeometry(inner->rect());
    resizing = false;
}

void TMyContainerPanel::FollowFormWidth()
{
    if (!form || form->width() == inner->width())
        return;
    // While this is set, InnerResize leaves the form alone, so the form's new width is not
    // overwritten while the container catches up.
    resizing = true;
    SetWidth(form->width() + 2 * Border);
    resizing = false;
}

void TMyContainerPanel::SetWidth(int aWidth)
{
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    if (!splitter) {
        resize(aWidth, height());
        return;
    }
    // The free area behind the containers gives or takes the difference.
    QList<int> sizes = splitter->sizes();
    const int i = splitter->indexOf(this);
    // The difference is taken before sizes[i] is overwritten, and the sum stays the same: with
    // sizes 200 and 400, a width of 250 leaves 350 for the free area.
    sizes.back() -= aWidth - sizes[i];
    sizes[i] = aWidth;
    splitter->setSizes(sizes);
    if (!splitter->isVisible())
        resize(aWidth, height());
}

TArvMainToolDockPanel::TArvMainToolDockPanel(QWidget* aParent) : QWidget(aParent)
{
    setObjectName("ToolDockPanel");
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    // The thin spacers on the left and at the bottom.
    layout->setContentsMargins(SpacerWidth, 0, 0, SpacerWidth);
    layout->addWidget(splitter);
    timer = new QTimer(this);
    timer->setInterval(500);
    connect(timer, &QTimer::timeout, this, &TArvMainToolDockPanel::TimerTick);
    timer->start();
}

QList<TMyContainerPanel*> TArvMainToolDockPanel::Containers() const
{
    QList<TMyContainerPanel*> containers;
    for (int i = 0; i < splitter->count(); ++i)
        if (auto* c = qobject_cast<TMyContainerPanel*>(splitter->widget(i)))
            containers << c;
    return containers;
}

TMyContainerPanel* TArvMainToolDockPanel::ContainerOf(const QWidget* aForm) const
{
    for (TMyContainerPanel* c : Containers())
        if (c->Form() == aForm)
            return c;
    return nullptr;
}

void TArvMainToolDockPanel::Dock(QWidget* aForm)
{
    if (!aForm || IsDocked(aForm))
        return;
    if (!freeArea) {
        freeArea = new QWidget(splitter);
        freeArea->setObjectName("FreeArea");
        splitter->addWidget(freeArea);
        // Index 0 is the free area while it is the splitter's only widget; the factor stays with
        // it when containers are inserted before it.
        splitter->setStretchFactor(0, 1);   // the free area alone grows and shrinks with the dock
    }
    const int width = std::max(freeArea->width() - 8, 10);
    if (aForm->width() > width)
        aForm->resize(width, aForm->height());
    auto* container = new TMyContainerPanel(splitter);
    // The container takes its place in the splitter before SetForm runs, since SetWidth looks up
    // its index there and treats the last size as the free area's.
    splitter->insertWidget(splitter->indexOf(freeArea), container);
    container->SetForm(aForm);
}

bool TArvMainToolDockPanel::Undock(QWidget* aForm)
{
    // ContainerOf given null would match a container whose form has been destroyed, so null is
    // ruled out first.
    TMyContainerPanel* container = aForm ? ContainerOf(aForm) : nullptr;
    if (!container)
        return false;
    // This must come before the delete, which would otherwise destroy the form as a child of the
    // container.
    aForm->setParent(nullptr);   // a window of its own again, hidden
    aForm->move(aForm->x(), -1000);
    delete container;
    return true;
}

bool TArvMainToolDockPanel::IsEmpty() const { return Containers().isEmpty(); }

bool TArvMainToolDockPanel::IsDocked(const QWidget* aForm) const { return ContainerOf(aForm) != nullptr; }

void TArvMainToolDockPanel::TimerTick()
{
    for (TMyContainerPanel* c : Containers())
        c->FollowFormWidth();
}
