#include "controls/TxtRscAdapter.h"

#include "foundation/ArvCfg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <unordered_set>

namespace {
using TTextMap = std::function<QString(const QString&)>;

// Puts map(get()) in place of a non-empty text when it differs, so untouched texts are never set.
template <typename TGet, typename TSet>
void Apply(const TTextMap& map, TGet get, TSet set)
{
    const QString text = get();
    if (text.isEmpty())
        return;
    const QString mapped = map(text);
    if (mapped != text)
        set(mapped);
}

// Every line on its own; the whole text is set again only when a line changed.
template <typename TEdit>
void ApplyLines(const TTextMap& map, TEdit* edit)
{
    Apply(
        map, [edit] { return edit->toPlainText(); }, [edit](const QString& text) { edit->setPlainText(text); });
}

QString MapLines(const TTextMap& map, const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (!line.isEmpty())
            line = map(line);
    return lines.join(u'\n');
}

void VisitTreeItem(const TTextMap& map, QTreeWidgetItem* item, bool children)
{
    for (int c = 0; c < item->columnCount(); ++c)
        Apply(
            map, [item, c] { return item->text(c); }, [item, c](const QString& t) { item->setText(c, t); });
    if (children)
        for (int i = 0; i < item->childCount(); ++i)
            VisitTreeItem(map, item->child(i), true);
}

void VisitListItem(const TTextMap& map, QListWidgetItem* item)
{
    Apply(
        map, [item] { return item->text(); }, [item](const QString& t) { item->setText(t); });
}

class TTextVisitor {
public:
    explicit TTextVisitor(const TTextMap& map) : map(map) {}

    void Visit(QObject* object, bool recursive)
    {
        if (!object || !seen.insert(object).second)
            return;
        if (qobject_cast<QGuiApplication*>(object))
            Apply(
                map, [] { return QGuiApplication::applicationDisplayName(); },
                [](const QString& t) { QGuiApplication::setApplicationDisplayName(t); });
        else if (auto* action = qobject_cast<QAction*>(object))
            VisitAction(action, recursive);
        else if (auto* widget = qobject_cast<QWidget*>(object))
            VisitWidget(widget, recursive);
        if (recursive)
            for (QObject* child : object->children())
                Visit(child, true);
    }

private:
    void VisitAction(QAction* action, bool recursive)
    {
        // The text first: an unset tool tip follows it.
        Apply(
            map, [action] { return action->text(); }, [action](const QString& t) { action->setText(t); });
        Apply(
            map, [action] { return action->toolTip(); }, [action](const QString& t) { action->setToolTip(t); });
        Apply(
            map, [action] { return action->statusTip(); }, [action](const QString& t) { action->setStatusTip(t); });
        if (recursive && action->menu())
            Visit(action->menu(), true);
    }

    void VisitWidget(QWidget* w, bool recursive)
    {
        Apply(
            map, [w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
        if (w->isWindow())
            Apply(
                map, [w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
        if (auto* label = qobject_cast<QLabel*>(w)) {
            Apply(
                map, [label] { return label->text(); }, [label](const QString& t) { label->setText(t); });
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            Apply(
                map, [group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            Apply(
                map, [button] { return button->text(); }, [button](const QString& t) { button->setText(t); });
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            ApplyLines(lineMap, plain);
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            ApplyLines(lineMap, rich);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                VisitListItem(map, list->item(i));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                Apply(
                    map, [combo, i] { return combo->itemText(i); },
                    [combo, i](const QString& t) { combo->setItemText(i, t); });
            if (combo->isEditable())
                Apply(
                    map, [combo] { return combo->currentText(); },
                    [combo](const QString& t) { combo->setEditText(t); });
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            VisitTabs(tabs->tabBar());
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            VisitTabs(bar);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            if (tree->headerItem())
                VisitTreeItem(map, tree->headerItem(), false);
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                VisitTreeItem(map, tree->topLevelItem(i), true);
        } else if (auto* menu = qobject_cast<QMenu*>(w)) {
            Apply(
                map, [menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            Apply(
                map, [edit] { return edit->text(); }, [edit](const QString& t) { edit->setText(t); });
        }
        // Menu bars, menus and tool bars hold their items as actions.
        for (QAction* action : w->actions())
            Visit(action, recursive);
    }

    void VisitTabs(QTabBar* bar)
    {
        for (int i = 0; i < bar->count(); ++i) {
            Apply(
                map, [bar, i] { return bar->tabText(i); }, [bar, i](const QString& t) { bar->setTabText(i, t); });
            Apply(
                map, [bar, i] { return bar->tabToolTip(i); }, [bar, i](const QString& t) { bar->setTabToolTip(i, t); });
        }
    }

    const TTextMap& map;
    const TTextMap lineMap = [this](const QString& text) { return MapLines(map, text); };
    std::unordered_set<QObject*> seen;
};
}   // namespace

TTxtRscAdapter::TTxtRscAdapter(QObject* owner) : QObject(owner) {}

TTxtRscAdapter::TTxtRscAdapter(QObject* owner, const std::string& unitFileName) : QObject(owner)
{
    SetLanguage(GetAppLanguage());
    SetFileName(GetProgramFolder() + unitFileName);
}

void TTxtRscAdapter::Load()
{
    if (!QCoreApplication::instance())
        return;
    TTxtRsc::Load();
    if (GetCount() > 0 && !ownerTranslated && parent()) {
        ownerTranslated = true;
        TranslateComponent(*this, parent(), true);
    }
}

QString TTxtRscAdapter::Text(const std::string& key) const { return TxtRscToQString(GetText(key)); }

QString TxtRscToQString(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QString TranslateText(const TTxtRscAbstract& table, const QString& text)
{
    if (!text.startsWith(u'#'))
        return text;
    const std::string source = text.toStdString();
    const std::string translated = TranslateText(table, source);
    return translated == source ? text : TxtRscToQString(translated);
}

void TranslateComponent(const TTxtRscAbstract& table, QObject* component, bool recursive)
{
    ForEachComponentText(component, recursive, [&table](const QString& text) { return TranslateText(table, text); });
}

void TranslateItems(const TTxtRscAbstract& table, QTreeWidgetItem* item)
{
    if (item)
        VisitTreeItem([&table](const QString& text) { return TranslateText(table, text); }, item, false);
}

void TranslateItems(const TTxtRscAbstract& table, QListWidgetItem* item)
{
    if (item)
        VisitListItem([&table](const QString& text) { return TranslateText(table, text); }, item);
}

void ForEachComponentText(QObject* component, bool recursive, const std::function<QString(const QString&)>& map)
{
    TTextVisitor(map).Visit(component, recursive);
}
