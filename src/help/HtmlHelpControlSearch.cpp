#include "help/HtmlHelpControlSearch.h"

#include "help/HtmlHelpContext.h"

#include <QMdiSubWindow>
#include <QWidget>

bool IsNamedControl(const QWidget* aWidget)
{
    const QString name = aWidget->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

namespace {

QWidget* FirstNamedUp(QWidget* aWidget)
{
    for (QWidget* w = aWidget; w; w = w->parentWidget()) {
        if (IsNamedControl(w))
            return w;
    }
    return nullptr;
}

// A window inside the main window's client area is a form to the user like any other: the form
// of a widget is its top-level window, or the sub-window that holds it, or that sub-window's
// content when the sub-window only wraps it.
QWidget* OwningForm(QWidget* aWidget)
{
    for (QWidget* w = aWidget; w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
            return w;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
            sub && sub->widget() == w && !IsNamedControl(sub))
            return w;
    }
    return aWidget;
}

}   // namespace

QWidget* FindControlAtPos(QWidget* aStart, QPoint aScreenPoint)
{
    QWidget* found = aStart;
    for (;;) {
        QWidget* child = found->childAt(found->mapFromGlobal(aScreenPoint));
        if (!child || child == found)
            return found;
        // childAt gives the deepest child already; a top-level child is another window.
        if (child->isWindow())
            return found;
        found = child;
    }
}

QWidget* FindNamedControlAt(QWidget* aWindow, std::optional<QPoint> aScreenPoint)
{
    QWidget* start = FirstNamedUp(aWindow);
    if (!start)
        return nullptr;
    QWidget* deepest = aScreenPoint ? FindControlAtPos(start, *aScreenPoint) : start;
    return FirstNamedUp(deepest);
}

QWidget* GetHelpContextNames(QWidget* aWindow, std::optional<QPoint> aScreenPoint, QString& aFormName,
                             QString& aControlName)
{
    QWidget* named = FindNamedControlAt(aWindow, aScreenPoint);
    if (!named) {
        aFormName = QStringLiteral("mainform");
        aControlName.clear();
        return nullptr;
    }
    QWidget* form = OwningForm(named);
    if (named == form) {
        aFormName = named->objectName();
        aControlName.clear();
    } else {
        aFormName = FormNameWithoutInstance(form->objectName());
        aControlName = named->objectName();
    }
    return named;
}
