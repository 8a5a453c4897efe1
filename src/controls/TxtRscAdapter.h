#pragma once
#include "foundation/Txtrsc.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QListWidgetItem;
class QTreeWidgetItem;

// The language texts of a window: loaded for the window that owns the adapter, which is
// translated once, when the first texts arrive. Every caption, hint, item or title of the
// window that begins with "#" is a key ("#&Open" looks up "Open").
class TTxtRscAdapter : public QObject, public TTxtRsc {
    Q_OBJECT
public:
    explicit TTxtRscAdapter(QObject* aOwner);
    // The way every window translates itself: unitFileName (such as "arvgeneral.txr") from the
    // program folder, in the current language of the program.
    TTxtRscAdapter(QObject* aOwner, const std::string& aUnitFileName);

    // Loads and, the first time any text arrives, translates the owner with all it holds.
    void Load() override;
    // GetText for the window: the text of a key as Qt shows it.
    QString Text(const std::string& aKey) const;

private:
    bool ownerTranslated = false;
};

// A text of the language files as Qt shows it: line breaks as a single "\n".
QString TxtRscToQString(const std::string& aText);

QString TranslateText(const TTxtRscAbstract& aTable, const QString& aText);
// The texts of one component and, when recursive, of every object it holds, depth first:
// hints (tool tips), window titles, labels, buttons, group boxes, the lines of text edits,
// list, combo box, tree and tab items, menus and their actions, and line edits.
void TranslateComponent(const TTxtRscAbstract& aTable, QObject* aComponent, bool aRecursive);
// Every column of one tree node, or one list item.
void TranslateItems(const TTxtRscAbstract& aTable, QTreeWidgetItem* aItem);
void TranslateItems(const TTxtRscAbstract& aTable, QListWidgetItem* aItem);

// Hands every text that TranslateComponent translates to map and puts in its place what map
// returns, where that differs.
void ForEachComponentText(QObject* aComponent, bool aRecursive, const std::function<QString(const QString&)>& aMap);
