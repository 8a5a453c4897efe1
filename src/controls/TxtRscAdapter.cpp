/*
 * Replaces the texts of Qt objects through a mapping function. A visitor made for one walk goes
 * over an object, its actions and, when recursive, its sub-menus and children; it reads each text,
 * maps it and sets it back only if it changed. Translation is this walk with a map that looks up
 * texts beginning with "#" in a table and returns other texts as they are. The adapter is such a
 * table itself, and its first load that finds entries translates its owner.
 */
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
void Apply(const TTextMap& aMap, TGet aGet, TSet aSet)
{
    const QString text = aGet();
    if (text.isEmpty())
        return;
    const QString mapped = aMap(text);
    if (mapped != text)
        aSet(mapped);
}

// Every line on its own; the whole text is set again only when a line changed.
template <typename TEdit>
void ApplyLines(const TTextMap& aMap, TEdit* aEdit)
{
    // The map given here has to work line by line, as Apply hands it the whole text at once. Plain
    // text is read and written, so a rich text edit loses its formatting when a line changes.
    Apply(
        aMap, [aEdit] { return aEdit->toPlainText(); }, [aEdit](const QString& aText) { aEdit->setPlainText(aText); });
}

QString MapLines(const TTextMap& aMap, const QString& aText)
{
    // Splitting keeps empty parts, so blank lines survive the join: "#A\n\n#B" has "#A" and "#B"
    // mapped and the empty line between them kept.
    QStringList lines = aText.split(u'\n');
    for (QString& line : lines)
        if (!line.isEmpty())
            line = aMap(line);
    return lines.join(u'\n');
}

// Without aChildren only the columns of the item itself are mapped, as for a tree's header.
void VisitTreeItem(const TTextMap& aMap, QTreeWidgetItem* aItem, bool aChildren)
{
    for (int c = 0; c < aItem->columnCount(); ++c)
        Apply(
            aMap, [aItem, c] { return aItem->text(c); }, [aItem, c](const QString& t) { aItem->setText(c, t); });
    if (aChildren)
        for (int i = 0; i < aItem->childCount(); ++i)
            VisitTreeItem(aMap, aItem->child(i), true);
}

void VisitListItem(const TTextMap& aMap, QListWidgetItem* aItem)
{
    Apply(
        aMap, [aItem] { return aItem->text(); }, [aItem](const QString& t) { aItem->setText(t); });
}

class TTextVisitor {
public:
    explicit TTextVisitor(const TTextMap& aMap) : map(aMap) {}

    void Visit(QObject* aObject, bool aRecursive)
    {
        // An action may be reached as a child and from several widgets, a menu from its action and
        // as a child. The set keeps such an object from being visited again and ends cycles
        // between them.
        if (!aObject || !seen.insert(aObject).second)
            return;
        if (qobject_cast<QGuiApplication*>(aObject))
            Apply(
                map, [] { return QGuiApplication::applicationDisplayName(); },
                [](const QString& t) { QGuiApplication::setApplicationDisplayName(t); });
        else if (auto* action = qobject_cast<QAction*>(aObject))
            VisitAction(action, aRecursive);
        else if (auto* widget = qobject_cast<QWidget*>(aObject))
            VisitWidget(widget, aRecursive);
        // This runs over the live list of children, so a mapping function must not create or
        // delete objects of the tree being walked.
        if (aRecursive)
            for (QObject* child : aObject->children())
                Visit(child, true);
    }

private:
    void VisitAction(QAction* aAction, bool aRecursive)
    {
        // The text first: an unset tool tip follows it.
        Apply(
            map, [aAction] { return aAction->text(); }, [aAction](const QString& t) { aAction->setText(t); });
        // Read before the text was mapped, an unset tip would still show the old text, be mapped
        // and set by itself, and no longer follow later changes of the text.
        Apply(
            map, [aAction] { return aAction->toolTip(); }, [aAction](const QString& t) { aAction->setToolTip(t); });
        Apply(
            map, [aAction] { return aAction->statusTip(); }, [aAction](const QString& t) { aAction->setStatusTip(t); });
        // A sub-menu may belong to some other parent, so it is reached through its action and not
        // left to the walk over children.
        if (aRecursive && aAction->menu())
            Visit(aAction->menu(), true);
    }

    void VisitWidget(QWidget* w, bool aRecursive)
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
            // The edit field can hold a text that is none of the items, so it is mapped by itself.
            if (combo->isEditable())
                Apply(
                    map, [combo] { return combo->currentText(); },
                    [combo](const QString& t) { combo->setEditText(t); });
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // The labels of a tab widget belong to its tab bar, so it shares VisitTabs with a bar
            // that stands alone.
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
            Visit(action, aRecursive);
    }

    void VisitTabs(QTabBar* aBar)
    {
        for (int i = 0; i < aBar->count(); ++i) {
            Apply(
                map, [aBar, i] { return aBar->tabText(i); }, [aBar, i](const QString& t) { aBar->setTabText(i, t); });
            Apply(
                map, [aBar, i] { return aBar->tabToolTip(i); },
                [aBar, i](const QString& t) { aBar->setTabToolTip(i, t); });
        }
    }

    // Held by reference: the function has to outlive the visitor, which ForEachComponentText
    // ensures by using the visitor within one expression.
    const TTextMap& map;
    // Captures this, so a copy of the visitor would still call into the one it was copied from;
    // the visitor is used in place and not copied.
    const TTextMap lineMap = [this](const QString& aText) { return MapLines(map, aText); };
    std::unordered_set<QObject*> seen;
};
}   // namespace

TTxtRscAdapter::TTxtRscAdapter(QObject* aOwner) : QObject(aOwner) {}

TTxtRscAdapter::TTxtRscAdapter(QObject* aOwner, const std::string& aUnitFileName) : QObject(aOwner)
{
    SetLanguage(GetAppLanguage());
    SetFileName(GetProgramFolder() + aUnitFileName);
}

void TTxtRscAdapter::Load()
{
    // No widget can exist before the application object, so loading is left to a later call.
    if (!QCoreApplication::instance())
        return;
    TTxtRsc::Load();
    if (GetCount() > 0 && !ownerTranslated && parent()) {
        // Set before the walk, so that a Load reached from inside it does not start a second one.
        // A table without entries leaves the flag unset and a later load can still translate the
        // owner; once set, further loads leave its texts alone.
        ownerTranslated = true;
        TranslateComponent(*this, parent(), true);
    }
}

QString TTxtRscAdapter::Text(const std::string& aKey) const { return TxtRscToQString(GetText(aKey)); }

QString TxtRscToQString(const std::string& aText)
{
    QString s = QString::fromStdString(aText);
    // Qt texts break lines at "\n" alone: "One\r\nTwo" becomes "One\nTwo", while a single "\r"
    // stays.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QString TranslateText(const TTxtRscAbstract& aTable, const QString& aText)
{
    // Only a text with a leading "#" can be a key; the others are spared the conversion and the
    // lookup.
    if (!aText.startsWith(u'#'))
        return aText;
    const std::string source = aText.toStdString();
    const std::string translated = TranslateText(aTable, source);
    // When the lookup gives the source back, the original is returned, so Apply sees no difference
    // and sets nothing.
    return translated == source ? aText : TxtRscToQString(translated);
}

void TranslateComponent(const TTxtRscAbstract& aTable, QObject* aComponent, bool aRecursive)
{
    ForEachComponentText(aComponent, aRecursive,
                         [&aTable](const QString& aText) { return TranslateText(aTable, aText); });
}

// Tree items are not QObjects, so the component walk reaches them only through their tree. This
// translates a single item, for instance one added later, without its child items; null is
// ignored.
void TranslateItems(const TTxtRscAbstract& aTable, QTreeWidgetItem* aItem)
{
    if (aItem)
        VisitTreeItem([&aTable](const QString& aText) { return TranslateText(aTable, aText); }, aItem, false);
}

void TranslateItems(const TTxtRscAbstract& aTable, QListWidgetItem* aItem)
{
    if (aItem)
        VisitListItem([&aTable](const QString& aText) { return TranslateText(aTable, aText); }, aItem);
}

void ForEachComponentText(QObject* aComponent, bool aRecursive, const std::function<QString(const QString&)>& aMap)
{
    // Each call starts with an empty set of seen objects, so a repeated call maps everything anew.
    TTextVisitor(aMap).Visit(aComponent, aRecursive);
}
