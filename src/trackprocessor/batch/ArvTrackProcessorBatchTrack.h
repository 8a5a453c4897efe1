#pragma once
// The form of one track of a batch element: the output-name pattern, the song information and,
// above them, the output name the pattern gives. It keeps its track data current on every
// keystroke and reads and writes its own section of the batch session file.
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackFields.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class TCustomIniFile;
class TCustomIniReader;
class TTrackProcessorTrackData;
class TTxtRscAbstract;

class TTrackProcessorBatchTrack : public QWidget {
    Q_OBJECT
public:
    explicit TTrackProcessorBatchTrack(QWidget* aParent);

    // Keeps the session ID for the section name and translates the form with Texts.
    void Setup(const TTxtRscAbstract& aTexts, int aSessionID);

    int TrackNumber() const { return trackNumber; }
    // Renames the section and numbers both tags; the output name follows.
    void SetTrackNumber(int aNumber);
    TTrackProcessorTrackData& TrackData() const { return *trackData; }
    uint8_t TrackFileNameReplaceChar() const { return replaceChar; }
    void SetTrackFileNameReplaceChar(uint8_t aValue);
    const std::string& SectionName() const { return sectionName; }

    // The texts the form shows now.
    TBatchTrackFields Fields() const;
    // Takes the texts of Other whose bits Flags holds (1 pattern, 2 title, 4 artist, 8 album,
    // 16 comment, 32 year, 64 genre); each goes through its change handling.
    void CopyFrom(const TTrackProcessorBatchTrack& aOther, int aFlags);

    // Section "SessionID.TrackNumber": the range (both -1 unless 0 <= start <= stop) into the
    // track data and the texts into the form.
    void ReadSession(const TCustomIniReader& aIni, int aSessionID, int aTrackNumber);
    void WriteSession(TCustomIniFile& aIni) const;

    // The output name of the pattern, into the track data and the label above.
    void BuildFileName();

    // Components, named as in the layout.
    QLabel* FileNameLabel;
    QLineEdit* edFileName;
    QLineEdit* edTitle;
    QLineEdit* edArtist;
    QLineEdit* edAlbum;
    QLineEdit* edComment;
    QLineEdit* edYear;
    QComboBox* coboxGenre;
    QLineEdit* edLabel;   // never shown: the record label the track identifier delivers

private:
    void SetFieldText(TBatchTrackField aField, const std::string& aText);
    void FieldChanged(TBatchTrackField aField);

    TTrackProcessorTrackData* trackData;
    int trackNumber = 0;
    int sessionID = 0;
    std::string sectionName;
    uint8_t replaceChar;
};
