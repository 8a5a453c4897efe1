/*
 * Supplies the German and English texts of the two audio file dialogs as fixed tables. Each class
 * only hands its own table and a language number to TBuiltInTxtRsc, which does the rest.
 * TWavOpenDialog builds its resource anew whenever it applies its texts, so a language change
 * needs no update of an existing object.
 */
#include "filedialogs/WavDialogTexts.h"

namespace {

// Each row holds a key, the German text and the English text, in that order. A text that is the
// same in both languages is still written twice, as with "Stereo". A key ending in "Hint" goes
// with the row of the same key without it: "#mp3LowQuality" names the choice and
// "#mp3LowQualityHint" describes it.
constexpr TBuiltInTxtRow SaveDialogRows[] = {
    {"#Driver", "Treiber", "Driver"},
    {"#AudioFormat", "Audio-Format", "Audio Format"},
    {"#Folders", "Verzeichnisse", "Folders"},
    {"#Details", "Details", "Details"},
    {"#Frequency", "Frequenz", "Frequency"},
    {"#BitsPerSample", "Bits pro Sample", "Bits per sample"},
    {"#Channels", "Kanäle", "Channels"},
    {"#ExtensibleFormat", "Extensible Format", "Extensible Format"},
    {"#Bitrate", "Bitrate", "Bitrate"},
    {"#Quality", "Qualität", "Quality"},
    {"#CBR", "Konstante Bitrate", "Constant Bitrate"},
    {"#VBR", "Variable Bitrate", "Variable Bitrate"},
    {"#mp3NormalQuality", "Normale Qualität", "Normal Quality"},
    {"#mp3NormalQualityHint", "Standard Kodierung", "standard encoding"},
    {"#mp3LowQuality", "Geringe Qualität", "Low Quality"},
    {"#mp3LowQualityHint", "schnelle Kodierung aber geringe Qualität", "fast encoding but poor quality"},
    {"#mp3HighQuality", "Hohe Qualität", "High Quality"},
    {"#mp3HighQualityHint", "langsame Kodierung aber gute Qualität", "slow encoding but good quality"},
    {"#mp3BestQuality", "Beste Qualität", "Best Quality"},
    {"#mp3BestQualityHint", "sehr langsame Kodierung aber bestmögliche Qualität",
     "very slow encoding but best possible encoding"},
    {"#CRC", "CRC Checksumme", "CRC Checksum"},
    {"#Options", "Optionen", "Options"},
    {"#Mono", "Mono", "Mono"},
    {"#Stereo", "Stereo", "Stereo"},
    {"#JointStereo", "Joint Stereo", "Joint Stereo"},
    {"#AutoFrequency", "Zielfrequenz automatisch", "Auto Target Frequency"},
    {"#Error", "Fehler", "Error"},
    {"#ErrMsgAcmFormat",
     "Bitte wählen Sie vor dem Speichern ein gültiges Format für den Audio Compression Manager aus.",
     "Please select a valid Audio Format for the Audio Compression Manager first."},
    {"#AudioOptions", "Audio Optionen", "Audio Options"},
    {"#DitherEnabled", "Dithering benutzen", "Enable Dithering"},
    {"#DitherNoiseShaping", "Noise Shaping", "Noise Shaping"},
    {"#DitherNoiseType", "Rauschmuster", "Noise Type"},
    {"#DitherNoiseTypeWhite", "Weiss", "White"},
    {"#DitherNoiseTypeTriangle", "Dreieckig", "Triangle"},
    {"#AlreadyExist", "gibt es schon", "already exists"},
    {"#Overwrite", "Überschreiben", "Overwrite it"},
};

// "#Folders" and "#AudioFormat" stand in both tables because each resource is given just one of
// them, so a new wording has to be entered twice. "#Folders" carries no colon:
// SetPathHistoryPrompt appends one, and a colon here would show as two. Callers leave out the "#",
// asking for "Folders" or "AutoPlay".
constexpr TBuiltInTxtRow OpenDialogRows[] = {
    {"#ErrLoadFile", "Die Datei konnte nicht geladen werden", "Error loading file"},
    {"#ID3v1Info", "ID3v1 Informationen", "ID3v1 Information"},
    {"#ID3v2Info", "ID3v2 Informationen", "ID3v2 Information"},
    {"#Length", "Länge", "Length"},
    {"#Samples", "Samples", "Samples"},
    {"#Folders", "Verzeichnisse", "Folders"},
    {"#AutoPlay", "Automatische Wiedergabe", "Auto Play"},
    {"#AudioDetails", "Audio-Details", "Audio Details"},
    {"#AudioFormat", "Audio-Format", "Audio Format"},
    {"#Track", "Track", "Track"},
    {"#HintBtnBackward", "Rücklauf", "Rewind"},
    {"#HintBtnForward", "Vorlauf", "Fast Forward"},
    {"#HintBtnNext", "Gehe zum Ende des Titels", "Goto end of track"},
    {"#HintBtnPlay", "Audio-Wiedergabe starten", "Play Audio"},
    {"#HintBtnPrev", "Gehe zum Anfang des Titels", "Rewind to start of track"},
    {"#HintBtnStop", "Stopp", "Stop"},
};

}   // namespace

// The table has static storage, so it outlives every resource object built on it.
TWavSaveDialogTxtRsc::TWavSaveDialogTxtRsc(int aLanguage) : TBuiltInTxtRsc(SaveDialogRows, aLanguage) {}

TWavOpenDialogTxtRsc::TWavOpenDialogTxtRsc(int aLanguage) : TBuiltInTxtRsc(OpenDialogRows, aLanguage) {}
