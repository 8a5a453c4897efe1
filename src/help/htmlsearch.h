#pragma once
#include "platform/TaskProgress.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The full-text index of the help pages, built in memory when the search page first opens:
// every word of the pages' bodies, upper-cased and with its umlauts written out (Ärger becomes
// AERGER), with the pages it occurs in and the byte offset of its first occurrence in each.
// Words are made of ASCII letters, digits, "-", "&", ";" and the German umlauts and sharp s;
// tags and every other character separate them, and entities in them are decoded. A word must
// have two characters or more and begin with a letter.
class THTMLSearchIndex {
public:
    struct TPageHit {
        std::string Page;   // file name only, as found in the folder
        int64_t Offset;     // of the word's first byte in the page, from 0
        bool operator==(const TPageHit&) const = default;
    };

    // Reads every file matching Mask (a folder and a name pattern) except ExcludeFile (its full
    // path), reporting to Sink (when given) after every 4096 bytes read and while it lists the
    // words, with Caption as the text. When the sink answers false, the page being read ends
    // there and later pages are not read; the words found so far stay in the index.
    THTMLSearchIndex(const std::string& aMask, const std::string& aExcludeFile, const std::string& aCaption,
                     TProgressSink* aSink);

    bool Cancelled() const { return cancelled; }

    // Every word, in the order of its upper-cased form (a word before its longer continuations),
    // as shown: the first letter upper-case, the rest lower-case.
    std::vector<std::string> GetWords() const;
    // The pages of a word (any letter case), in the order they were read; none for an unknown word.
    std::vector<TPageHit> GetPages(const std::string& aWord) const;
    // The pages that hold every word of Text (words are separated by blanks), in the order the
    // pages of its first word were read, each with the offset of that first word; a single word
    // gives its pages as GetPages does.
    std::vector<TPageHit> GetPhrasePages(const std::string& aText) const;
    // The offset of Word in Page; 0 when either is not found.
    int64_t GetWordPosition(const std::string& aWord, const std::string& aPage) const;
    // The index in GetWords of the word a typed text comes closest to: the first that begins
    // with it (any letter case), else the first that sorts after it, else the last; -1 when
    // there are no words.
    int NearestWord(const std::string& aText) const;

private:
    class TPageReader;

    void IndexFile(TPageReader& aReader, const std::string& aPage);
    void AddIndexWord(const std::string& aWord, const std::string& aPage, int64_t aOffset);
    bool Report(int64_t aPosition, int aPercent);

    std::map<std::string, std::vector<TPageHit>> words;   // upper-cased word -> its pages
    std::string caption;
    TProgressSink* sink;
    int64_t total = 0, done = 0;
    bool cancelled = false;
};

// A word as the index files it: the umlauts and sharp s written out (Ae, ss, ...), ASCII letters
// upper-cased, blanks and control characters as "!" and every other character past "Z" as "Z".
std::string IndexWordKey(const std::string& aWord);
