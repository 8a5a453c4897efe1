#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;

// No window may show "#Key" or "?(Key)". Every unit registers, in its own test file, the keys it
// asks its language file for and the windows it builds, one line each:
//   static const bool keys = RegisterTxrKeys("arvgeneral.txr", {"Cancel", "saving"});
//   static const bool form = RegisterTxrWindow("TProgressBarForm",
//       [] { return std::make_unique<TProgressBarForm>(nullptr); });
// The tests TxrCoverage.* of that test program then check, in German and in English, every
// registered key, every text of every registered window and every language file of the program
// folder (complete in both languages, written in the 8-bit code page).
bool RegisterTxrKeys(const std::string& aTxrFile, std::vector<std::string> aKeys);
bool RegisterTxrWindow(const std::string& aName, std::function<std::unique_ptr<QWidget>()> aCreate);

// The texts of an object tree that still show a key: beginning with "#" or holding "?(".
std::vector<std::string> UntranslatedTexts(QObject* aRoot);
