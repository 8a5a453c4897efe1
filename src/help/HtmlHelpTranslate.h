#pragma once
#include "help/HtmlHelpTxtRsc.h"

class QObject;

namespace HtmlHelp {

// Translates one help window component from the help's own table: its hint, then its captions,
// items, lines or texts, each through TranslateHelpText; with Recurse every object it holds too.
void TranslateHelpComponent(const TTxtRsc& aTable, QObject* aComponent, bool aRecurse);

}   // namespace HtmlHelp
