/*
 * Checks that the language files hold the texts the program asks for and that no window shows a
 * bare key. Test files fill two lists through the Register functions while static objects are
 * being set up, and the tests walk these lists later. The tests of keys and files open a table for
 * one language directly, while the window test switches the application's language and builds the
 * window anew for each.
 */
#include "support/TxrCoverage.h"

#include "foundation/ArvCfg.h"
#include "controls/TxtRscAdapter.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
struct TKeys {
    std::string File;
    std::vector<std::string> Keys;
};
struct TWindow {
    std::string Name;
    std::function<std::unique_ptr<QWidget>()> Create;
};

std::vector<TKeys>& RegisteredKeys()
{
    // Created at the first call: registrations run from static initialisers of other source files,
    // whose order against this one is not fixed, so a plain global might not exist yet.
    static std::vector<TKeys> keys;
    return keys;
}

std::vector<TWindow>& RegisteredWindows()
{
    static std::vector<TWindow> windows;
    return windows;
}

constexpr int LanguageCount = 2;   // German and English

// Runs body in each language of the program, the language of the program restored afterwards.
template <typename TBody>
void InEveryLanguage(TBody aBody)
{
    // Stored back after the loop, so that later tests in the same process find the language they
    // started with.
    const int saved = GetAppLanguage();
    for (int language = 0; language < LanguageCount; ++language) {
        StoreAppLanguage(language);
        SCOPED_TRACE("language " + std::to_string(language));
        aBody(language);
    }
    StoreAppLanguage(saved);
}

// Bytes of a UTF-8 two-byte sequence: what a German text saved as UTF-8 shows in the code page.
bool LooksLikeUtf8(const std::string& aBytes)
{
    // An umlaut u saved as UTF-8 is the byte pair C3 BC, which matches; in Windows-1252 it is the
    // single byte FC, which lies above the lead range. Writing the bound as i + 1 also keeps an
    // empty text from wrapping round to a huge number.
    for (size_t i = 0; i + 1 < aBytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(aBytes[i]);
        const auto next = static_cast<unsigned char>(aBytes[i + 1]);
        if (lead >= 0xC2 && lead <= 0xDF && next >= 0x80 && next <= 0xBF)
            return true;
    }
    return false;
}
}   // namespace

bool RegisterTxrKeys(const std::string& aTxrFile, std::vector<std::string> aKeys)
{
    RegisteredKeys().push_back({aTxrFile, std::move(aKeys)});
    // The result carries no news; it lets a registration stand as the initialiser of a static
    // constant.
    return true;
}

bool RegisterTxrWindow(const std::string& aName, std::function<std::unique_ptr<QWidget>()> aCreate)
{
    RegisteredWindows().push_back({aName, std::move(aCreate)});
    return true;
}

std::vector<std::string> UntranslatedTexts(QObject* aRoot)
{
    std::vector<std::string> found;
    ForEachComponentText(aRoot, true, [&found](const QString& aText) {
        // "# Name #" is how a profile list shows a built-in preset, not a key.
        const bool preset =
            aText.size() > 4 && aText.startsWith(QStringLiteral("# ")) && aText.endsWith(QStringLiteral(" #"));
        // The length test above matters for short texts: "# #" both starts with "# " and ends with
        // " #", yet with 3 characters it is no preset and is reported.
        if ((aText.startsWith(u'#') && !preset) || aText.contains(QStringLiteral("?(")))
            found.push_back(aText.toStdString());
        return aText;
    });
    return found;
}

TEST(TxrCoverage, RegisteredKeysExistInBothLanguages)
{
    for (const auto& entry : RegisteredKeys()) {
        SCOPED_TRACE(entry.File);
        for (int language = 0; language < LanguageCount; ++language) {
            const TTxtRsc table(language, GetProgramFolder() + entry.File);
            // An assertion rather than an expectation: with an empty table the keys below would
            // just repeat the same failure.
            ASSERT_GT(table.GetCount(), 0) << "language file missing from the program folder";
            // A missing text comes back starting with "?(", so position 0 means failure and npos
            // success.
            for (const auto& key : entry.Keys)
                EXPECT_EQ(table.GetText(key).rfind("?(", 0), std::string::npos) << key << " in language " << language;
        }
    }
}

TEST(TxrCoverage, RegisteredWindowsShowNoKeys)
{
    for (const auto& window : RegisteredWindows()) {
        SCOPED_TRACE(window.Name);
        InEveryLanguage([&window](int) {
            // Built inside the language loop, so that the texts it loads while being created are
            // those of the current language.
            const std::unique_ptr<QWidget> form = window.Create();
            for (const auto& text : UntranslatedTexts(form.get()))
                ADD_FAILURE() << "shows \"" << text << "\"";
        });
    }
}

TEST(TxrCoverage, LanguageFilesAreCompleteInTheCodePage)
{
    namespace fs = std::filesystem;
    for (const auto& item : fs::directory_iterator(GetProgramFolder())) {
        if (item.path().extension() != ".txr")
            continue;
        const std::string name = item.path().string();
        SCOPED_TRACE(name);
        std::ifstream file(name, std::ios::binary);
        EXPECT_FALSE(LooksLikeUtf8(std::string(std::istreambuf_iterator<char>(file), {})))
            << "saved as UTF-8; language files are Windows-1252";
        for (int language = 0; language < LanguageCount; ++language) {
            const TTxtRsc table(language, name);
            // A table without entries has no texts to compare.
            if (table.GetCount() == 0)
                continue;
            EXPECT_GE(table.GetLanguageCount(), LanguageCount) << "a key lacks a text in some language";
            // Entries are counted from 1, so the last index is the count itself.
            for (int i = 1; i <= table.GetCount(); ++i)
                EXPECT_EQ(table.GetTextByIndex(i).rfind("?(", 0), std::string::npos)
                    << table.GetName(i) << " not translated in language " << language;
        }
    }
}
