#pragma once
#include "platform/IniFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QTimer;

// The text of an ini file holding Contents, as the writer writes it.
std::string IniText(const TIniContents& aContents);

// Why the latest flush of any TCacheIniFile on this thread failed; empty when it wrote its file.
// For the messages of writers that answer only whether they wrote.
std::string LastIniWriteFailure();

// The one writer of ini files. Changes are kept in memory as pending operations, reads see
// them first and the file second, and the whole file is rewritten when the object is
// flushed (UpdateFile, the optional flush timer, a section listing) or destroyed. Writing a
// value the file already holds is no change, so an object without changes never touches
// the file. Several objects may work on one file: each flush re-reads the file and applies
// only its own changes.
class TCacheIniFile : public TCustomIniFile {
public:
    // autoFlushInterval > 0 flushes every that many milliseconds while the thread's event
    // loop runs.
    TCacheIniFile(const std::string& aFileName, int aAutoFlushInterval = 0);
    ~TCacheIniFile() override;
    TCacheIniFile(const TCacheIniFile&) = delete;
    TCacheIniFile& operator=(const TCacheIniFile&) = delete;

    std::string ReadString(const std::string& aSection, const std::string& aIdent,
                           const std::string& aDefaultValue) const override;
    // The listings flush pending changes first, so they list them too.
    std::vector<std::string> ReadSection(const std::string& aSection) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValues(const std::string& aSection) const override;

    void WriteString(const std::string& aSection, const std::string& aIdent, const std::string& aValue) override;
    void DeleteKey(const std::string& aSection, const std::string& aIdent) override;
    void EraseSection(const std::string& aSection) override;
    // Erases these sections in one pass over the pending changes: many erasures stay linear.
    void EraseSections(std::span<const std::string> aSections);
    // The file with the pending changes written into it (as far as the write succeeded), and
    // the count of its readings that tells when something derived from it is out of date.
    const TIniContents& Contents() const;
    unsigned long long Generation() const { return reader.Generation(); }
    // Writes the pending changes into the file, replacing it in one step. On failure the
    // file stays as it was, the changes stay pending and the result is false.
    bool UpdateFile() override;
    // Why the last flush failed (the file and the system's reason); empty after a good one.
    const std::string& WriteError() const { return writeError; }

    int AutoFlushInterval() const { return autoFlushInterval; }

private:
    enum class TKind : std::uint8_t { Value = 0, DeletedKey = 1, ErasedSection = 2 };
    struct TPending {
        TKind Kind;
        std::string Section, Ident;         // trimmed; Ident empty for an erased section
        std::string Value;                  // the written value
        std::string SectionKey, IdentKey;   // their IniNameKey forms
    };

    bool Flush() const;
    // The entry of that key; an empty identKey finds the erase of the section.
    const TPending* FindPending(const std::string& aSectionKey, const std::string& aIdentKey) const;
    void RemovePending(const std::string& aSectionKey, const std::string& aIdentKey);

    // A flush from a listing changes nothing the object answers, so listings stay const.
    mutable std::vector<TPending> pending;   // oldest first, at most one entry per key
    mutable std::string writeError;
    TIniFile reader;
    int autoFlushInterval;
    std::unique_ptr<QTimer> flushTimer;
};
