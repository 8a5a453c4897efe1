#include "help/HtmlHelpControlSearch.h"

#include "help/HtmlHelpContext.h"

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

}  // namespace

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

QWidget* GetHelpContextNames(QWidget* aWindow, std::optional<QPoint> aScreenPoint, QString& aFormName, QString& aControlName)
{
    QWidget* named = FindNamedControlAt(aWindow, aScreenPoint);
    if (!named) {
        aFormName = QStringLiteral("mainform");
        aControlName.clear();
        return nullptr;
    }
    QWidget* form = named->window();
    if (named == form) {
        aFormName = named->objectName();
        aControlName.clear();
    } else {
        aFormName = FormNameWithoutInstance(form->objectName());
        aControlName = named->objectName();
    }
    return named;
}
