// The batch element's filter templates and its sections of the batch session file.
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include "controls/WindowOnScreen.h"
#include "controls/VclxSpinEdit.h"
#include "platform/MemIniFile.h"
#include "samplestore/WavTmpText.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateForm.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Manages the element's choice of filter template and stores its settings in the session file. The
// combo box holds fixed entries followed by the named templates kept in namedTemplates, and
// TemplateIniSection turns a name into the ini and section that editing, loading and applying work
// on. Settings gathers the controls into one record, which WriteSession saves. ReadSession goes
// the other way and depends on its order: the file is loaded first, then the track count is set,
// then the controls and the template, and last the data of the tracks and their markers.
constexpr char OwnTemplateSection[] = "FilterTemplate";
// Counts the entries FillTemplateBox adds ahead of the named ones: 0 no filter, 1 default, 2 user,
// 3 new. The first named template is therefore at index 4, and code below relies on these
// positions.
constexpr int FixedTemplateEntries = 4;

// Going through QString lowers letters beyond ASCII as well, which a bytewise conversion of UTF-8
// would miss.
std::string Lower(const std::string& aText) { return QString::fromStdString(aText).toLower().toStdString(); }

// Every key of Section in From replaces the keys of Section in To.
void CopySection(const TCustomIniReader& aFrom, const std::string& aFromSection, TCustomIniFile& aTo,
                 const std::string& aToSection)
{
    aTo.EraseSection(aToSection);
    for (const std::string& ident : aFrom.ReadSection(aFromSection))
        aTo.WriteString(aToSection, ident, aFrom.ReadString(aFromSection, ident, ""));
}

}   // namespace

// Created on first use. WriteSession tests the pointer itself instead of calling this, so saving
// does not create an empty template.
TMemIniFile& TTrackProcessorBatchElement::OwnTemplate()
{
    if (!ownTemplate)
        ownTemplate = std::make_unique<TMemIniFile>("~.~.~.~");
    return *ownTemplate;
}

void TTrackProcessorBatchElement::ListFilterTemplates()
{
    if (!cfg)
        return;
    // The leading colons are needed, as the member of the same name would hide the free function.
    namedTemplates = ::ListFilterTemplates(cfg->IniFile);
    // Until the first show the choice comes from templateIndex; afterwards the text in the box is
    // looked up again, since its index may have shifted.
    FillTemplateBox(!firstShow);
}

void TTrackProcessorBatchElement::FillTemplateBox(bool aChooseAgain)
{
    // Has to be read before clear(), which empties the current text.
    const QString chosen = coboxFilterTemplate->currentText();
    {
        // Clearing and refilling would otherwise raise change signals for passing states; the
        // handler is called once below instead.
        const QSignalBlocker block(coboxFilterTemplate);
        coboxFilterTemplate->clear();
        for (const std::string* text :
             {&templateTexts.NoFilter, &templateTexts.Default, &templateTexts.User, &templateTexts.New})
            coboxFilterTemplate->addItem(QString::fromStdString(*text));
        for (const TBatchNamedTemplate& entry : namedTemplates)
            coboxFilterTemplate->addItem(QString::fromStdString(entry.Name));
        // A name that has left the list gives -1, which means no selection; ChosenTemplateValue
        // then returns the default.
        if (aChooseAgain)
            coboxFilterTemplate->setCurrentIndex(coboxFilterTemplate->findText(chosen));
        else
            coboxFilterTemplate->setCurrentIndex(
                templateIndex < coboxFilterTemplate->count() ? std::max(0, templateIndex) : 0);
    }
    if (aChooseAgain)
        FilterTemplateChange();
}

void TTrackProcessorBatchElement::FilterTemplateChange()
{
    templateIndex = coboxFilterTemplate->currentIndex();
    // Entries 0 and 1, no filter and default, have nothing to edit. Entry 3 creates a template, so
    // the button changes its text for it.
    BtnFilterTemplate->setEnabled(templateIndex > 1);
    BtnFilterTemplate->setText(templateIndex == FixedTemplateEntries - 1 ? Text("CreateTemplate")
                                                                         : Text("EditTemplate"));
}

std::string TTrackProcessorBatchElement::ChosenTemplateValue() const
{
    const std::string text = TrimBlanks(coboxFilterTemplate->currentText().toStdString());
    if (text.empty())
        return TemplateValueDefault;
    // Named templates come back in lower case too, so they have to be compared without regard to
    // case, as SameText does.
    return Lower(TemplateValue(text, templateTexts));
}

std::string TTrackProcessorBatchElement::MissingTemplateName() const
{
    // Comes first because ReadSession shows entry 0 for a template it could not find, and the box
    // alone would then look like a valid choice.
    if (!missingSessionTemplate.empty())
        return missingSessionTemplate;
    if (!cfg)
        return {};
    const std::string value = ChosenTemplateValue();
    if (value == TemplateValueNone || value == TemplateValueDefault || value == TemplateValueUser)
        return {};
    // The list is read afresh from the ini, so a template deleted since namedTemplates was filled
    // is noticed.
    for (const TBatchNamedTemplate& entry : ::ListFilterTemplates(cfg->IniFile))
        if (SameText(entry.Name, value))
            return {};
    // Taken from the box and not from value, to keep the name's own spelling for the message.
    return TrimBlanks(coboxFilterTemplate->currentText().toStdString());
}

// Finds where the template aName is stored. The result has to be kept while Ini is in use, since
// it may own the ini through Fresh. Ini stays null when a listed template has no usable number, so
// callers test it first.
TTrackProcessorBatchElement::TTemplateSection TTrackProcessorBatchElement::TemplateIniSection(const std::string& aName,
                                                                                              bool aAllocate)
{
    TTemplateSection result;
    const std::string name = TrimBlanks(aName);
    if (SameText(name, templateTexts.User)) {
        result.Ini = &OwnTemplate();
        result.Section = OwnTemplateSection;
        return result;
    }
    int index = -1;
    // With aAllocate an unknown name may be added to namedTemplates; without it the list stays as
    // it is and index remains -1.
    if (aAllocate)
        index = FindOrAddTemplate(namedTemplates, name);
    else
        for (size_t i = 0; i < namedTemplates.size(); ++i)
            if (SameText(namedTemplates[i].Name, name))
                index = int(i);
    // An unknown name gets an empty ini in memory, so a caller can read from it without a special
    // case. Whatever is written there is lost with the result.
    if (index < 0) {
        result.Fresh = std::make_unique<TMemIniFile>();
        result.Ini = result.Fresh.get();
        result.Section = OwnTemplateSection;
        return result;
    }
    const int number = namedTemplates[size_t(index)].Number;
    // Usable numbers run from 0 to BatchTemplateNumbers - 1.
    if (number < 0 || number >= BatchTemplateNumbers)
        return result;
    result.Ini = &cfg->IniFile;
    result.Section = BatchTemplateSection(number);
    return result;
}

void TTrackProcessorBatchElement::BtnFilterTemplateClick()
{
    if (templateIndex == FixedTemplateEntries - 1)
        OpenTemplateForm(nonameText.toStdString(), true);
    else
        OpenTemplateForm(coboxFilterTemplate->currentText().toStdString(), false);
}

void TTrackProcessorBatchElement::OpenTemplateForm(const std::string& aName, bool aNew)
{
    TTrackProcessorBatchTemplateForm form(this);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint buttonTop = BtnFilterTemplate->mapToGlobal(QPoint(0, 0));
    form.adjustSize();
    // Centred across the screen's free area and 10 pixels above the button; if that would go past
    // the top, the form is placed at 0.
    PlaceWindowOnScreen(
        form, {area.left() + (area.width() - form.width()) / 2, std::max(0, buttonTop.y() - 10 - form.height())});
    form.OnTemplateChosen = [this](const std::string& aChosen, TTrackProcessorBatchTemplate& aTemplate) {
        LoadNamedTemplate(aChosen, aTemplate);
    };
    form.OnTemplateDeleted = [this](const std::string& aDeleted) { DeleteNamedTemplate(aDeleted); };
    std::vector<std::string> names;
    for (const TBatchNamedTemplate& entry : namedTemplates)
        names.push_back(entry.Name);
    form.Setup(*texts, TrimBlanks(aName), names);
    if (aNew) {
        form.NewTemplate();
    } else {
        const TTemplateSection source = TemplateIniSection(aName, false);
        // Leaves before exec(), so the form does not open on a name that has no section.
        if (!source.Ini)
            return;
        form.LoadTemplate(*source.Ini, source.Section);
    }
    if (form.exec() != QDialog::Accepted)
        return;
    const std::string chosen = form.TemplateName();
    const TTemplateSection target = TemplateIniSection(chosen, true);
    // These are labels of fixed entries and not names to save under. The user entry is missing
    // from the test on purpose of its storage: it has a section of its own in OwnTemplate.
    const bool fixed = SameText(chosen, templateTexts.New) || SameText(chosen, templateTexts.NoFilter) ||
                       SameText(chosen, templateTexts.Default);
    if (target.Ini && !fixed) {
        form.SaveTemplate(*target.Ini, target.Section);
        // Only the numbered sections of the program's ini carry a name; the user template needs
        // none.
        if (target.Ini == &cfg->IniFile)
            target.Ini->WriteString(target.Section, "Name", TrimBlanks(chosen));
    }
    int index = FindText(chosen);
    if (index < 0) {
        coboxFilterTemplate->addItem(QString::fromStdString(TrimBlanks(chosen)));
        // addItem appends, so the new entry is the last one.
        index = coboxFilterTemplate->count() - 1;
    }
    coboxFilterTemplate->setCurrentIndex(index);
    FilterTemplateChange();
}

int TTrackProcessorBatchElement::FindText(const std::string& aText) const
{
    // MatchFixedString ignores case, so "Hiss" finds an entry "hiss" and no second one is added.
    // The result is -1 when nothing matches.
    return coboxFilterTemplate->findText(QString::fromStdString(TrimBlanks(aText)), Qt::MatchFixedString);
}

void TTrackProcessorBatchElement::DeleteNamedTemplate(const std::string& aName)
{
    for (auto entry = namedTemplates.begin(); entry != namedTemplates.end(); ++entry) {
        if (!SameText(entry->Name, TrimBlanks(aName)))
            continue;
        if (entry->Number >= 0 && entry->Number < BatchTemplateNumbers)
            cfg->IniFile.EraseSection(BatchTemplateSection(entry->Number));
        // Looked up before the erase, because entry and its name are gone after it.
        const int index = FindText(entry->Name);
        namedTemplates.erase(entry);
        // Leaves the fixed entries in place even if a template shares one of their labels, and
        // also covers -1 for a name not in the box.
        if (index >= FixedTemplateEntries)
            coboxFilterTemplate->removeItem(index);
        if (coboxFilterTemplate->currentText().isEmpty())
            coboxFilterTemplate->setCurrentIndex(0);
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
    }
}

void TTrackProcessorBatchElement::LoadNamedTemplate(const std::string& aName, TTrackProcessorBatchTemplate& aTemplate)
{
    // An unknown name reads from an empty ini; aTemplate is left untouched only when Ini is null.
    const TTemplateSection source = TemplateIniSection(TrimBlanks(aName), false);
    if (source.Ini)
        aTemplate.ReadTemplate(*source.Ini, source.Section);
}

void TTrackProcessorBatchElement::ApplyTemplate(TTrackProcessorBatchTemplate& aTemplate, const std::string& aValue)
{
    const std::string value = Lower(aValue);
    // Clearing first means filters from an earlier use cannot remain, and for the no-filter value
    // this is already the whole result.
    aTemplate.Clear();
    if (value == TemplateValueNone)
        return;
    if (value == TemplateValueDefault) {
        aTemplate.AddFilter(TemplateValueDefault, TemplateValueDefault);
    } else if (value == TemplateValueUser) {
        // The user template is read directly by its stored value, while TemplateIniSection would
        // expect its label from the box.
        aTemplate.ReadTemplate(OwnTemplate(), OwnTemplateSection);
    } else {
        const TTemplateSection source = TemplateIniSection(aValue, false);
        if (source.Ini)
            aTemplate.ReadTemplate(*source.Ini, source.Section);
    }
}

// Session -----------------------------------------------------------------------------------------

TBatchElementSettings TTrackProcessorBatchElement::Settings() const
{
    TBatchElementSettings settings;
    settings.FileName = fileName;
    settings.NumTracks = NumTracks();
    settings.FirstTrack = FirstTrackNumber();
    settings.ScanMode = scanMode;
    settings.ScanFailMode = failMode;
    settings.SpeedCorrection = speedIndex;
    settings.SpeedFrequency = sedSpeedUserDestination->Value();
    // 0 stands for resampling off. Text that is no number also converts to 0 and so counts as off.
    settings.ResampleFrequency = cbResample->isChecked() ? coBoxResampleFrequency->currentText().toInt() : 0;
    settings.ResampleBits = coboxResampleBits->currentText().toInt();
    settings.ResampleStereo = cbResampleStereo->isChecked();
    settings.AudioFormat = formatIndex;
    settings.Path = TrimBlanks(edTargetDir->text().toStdString());
    settings.FilterTemplate = ChosenTemplateValue();
    return settings;
}

void TTrackProcessorBatchElement::WriteSession(TCustomIniFile& aIni)
{
    const TBatchElementSettings settings = Settings();
    const std::string section = std::to_string(sessionID);
    aIni.WriteString(section, "FileName", settings.FileName);
    aIni.WriteInteger(section, "NumTracks", settings.NumTracks);
    aIni.WriteInteger(section, "FirstTrack", settings.FirstTrack);
    aIni.WriteInteger(section, "TrackScanMode", settings.ScanMode);
    aIni.WriteInteger(section, "TrackScanFailMode", settings.ScanFailMode);
    // Keys that do not apply are deleted and not just skipped, as the section may still hold them
    // from an earlier save and ReadSession would pick them up.
    if (settings.SpeedCorrection > BatchSpeedNone)
        aIni.WriteInteger(section, "SpeedCorrection", settings.SpeedCorrection);
    else
        aIni.DeleteKey(section, "SpeedCorrection");
    if (settings.SpeedCorrection == BatchSpeedUser)
        aIni.WriteInteger(section, "SpeedFrequency", settings.SpeedFrequency);
    else
        aIni.DeleteKey(section, "SpeedFrequency");
    if (settings.ResampleFrequency > 0) {
        aIni.WriteInteger(section, "ResampleFrequency", settings.ResampleFrequency);
        aIni.WriteInteger(section, "ResampleBits", settings.ResampleBits);
        aIni.WriteBool(section, "ResampleStereo", settings.ResampleStereo);
    } else {
        for (const char* key : {"ResampleFrequency", "ResampleBits", "ResampleStereo"})
            aIni.DeleteKey(section, key);
    }
    aIni.WriteInteger(section, "AudioFormat", settings.AudioFormat);
    aIni.WriteString(section, "Path", settings.Path);
    const std::string& value = settings.FilterTemplate;
    // Settings() reports the default for an empty box, but here the key is left out; ReadSession
    // takes a missing key as the default, so both agree.
    if (TrimBlanks(coboxFilterTemplate->currentText().toStdString()).empty())
        aIni.DeleteKey(section, "FilterTemplate");
    else
        aIni.WriteString(section, "FilterTemplate", value);
    // Session 7 keeps its user template in section "7.FilterTemplate". The old copy is erased in
    // every case and written again only while the user entry is chosen.
    const std::string own = section + "." + OwnTemplateSection;
    aIni.EraseSection(own);
    if (value == TemplateValueUser && ownTemplate)
        CopySection(*ownTemplate, OwnTemplateSection, aIni, own);
    for (const TTrackProcessorBatchTrack* track : tracks)
        track->WriteSession(aIni);
}

void TTrackProcessorBatchElement::ReadSession(const TCustomIniReader& aIni, int aSessionID)
{
    sessionID = aSessionID;
    const std::string section = std::to_string(aSessionID);
    // Keeps a damaged or edited count within 0 to 9999; a missing one reads as 1.
    const int count = std::clamp(aIni.ReadInteger(section, "NumTracks", 1), 0, 9999);
    sedFirstTrackNumber->SetValue(aIni.ReadInteger(section, "FirstTrack", 1));
    scanMode = aIni.ReadInteger(section, "TrackScanMode", bsmNone);
    failMode = aIni.ReadInteger(section, "TrackScanFailMode", 1);
    const std::string file = aIni.ReadString(section, "FileName", "");
    // A session with tracks is not left in a mode below bsmScanAnyNumber. Only modes above that
    // one carry a count to expect, so after this raise expectedTracks is 0.
    if (count > 0 && scanMode < bsmScanAnyNumber)
        scanMode = bsmScanAnyNumber;
    expectedTracks = scanMode > bsmScanAnyNumber && count > 0 ? count : 0;

    LoadFile(file, true, false);
    EnsureTrackEditor(true);
    {
        // The session's count stands as read: nothing is asked while reading.
        const int expected = expectedTracks;
        expectedTracks = 0;
        // A file that did not load gets no tracks, whatever count was stored.
        SetNumTracks(fileLoadOk ? count : 0);
        expectedTracks = expected;
    }
    if (trackEditor)
        trackEditor->SetScanButtonVisible(scanMode > bsmNone);

    int speed = aIni.ReadInteger(section, "SpeedCorrection", BatchSpeedNone);
    if (speed < 0 || speed >= BatchSpeedEntries)
        speed = BatchSpeedNone;
    // The frequency is put in place before SpeedChange runs for the user entry.
    if (speed == BatchSpeedUser)
        sedSpeedUserDestination->SetValue(
            aIni.ReadInteger(section, "SpeedFrequency", sedSpeedUserDestination->Value()));
    speedIndex = speed;
    if (speed > BatchSpeedNone) {
        // With signals blocked SpeedChange runs exactly once from here, and it also runs when the
        // index was already the same and no signal would come.
        const QSignalBlocker block(coboxSpeed);
        coboxSpeed->setCurrentIndex(speed);
        SpeedChange();
    }

    const int rate = aIni.ReadInteger(section, "ResampleFrequency", 0);
    // A rate that the box does not list gives -1 and switches resampling off, instead of leaving
    // it on with some other rate.
    const int rateIndex = rate >= 1 ? coBoxResampleFrequency->findText(QString::number(rate)) : -1;
    cbResample->setChecked(rateIndex >= 0);
    if (rateIndex >= 0)
        coBoxResampleFrequency->setCurrentIndex(rateIndex);
    // A bit depth that is not listed falls back to the first entry.
    coboxResampleBits->setCurrentIndex(
        std::max(0, coboxResampleBits->findText(QString::number(aIni.ReadInteger(section, "ResampleBits", 16)))));
    cbResampleStereo->setChecked(aIni.ReadBool(section, "ResampleStereo", true));

    formatIndex = aIni.ReadInteger(section, "AudioFormat", 0);
    if (formatIndex < 0 || formatIndex >= coboxAudioFormat->count())
        formatIndex = 0;
    coboxAudioFormat->setCurrentIndex(formatIndex);
    edTargetDir->setText(QString::fromStdString(aIni.ReadString(section, "Path", cfg->SavePath)));

    std::string value = aIni.ReadString(section, "FilterTemplate", "");
    if (value.empty())
        value = TemplateValueDefault;
    const std::string lower = Lower(value);
    // From here on value holds the label shown in the box and no longer the stored value, since
    // FindText searches the labels. A named template keeps its name.
    if (lower == TemplateValueDefault)
        value = templateTexts.Default;
    else if (lower == TemplateValueNone)
        value = templateTexts.NoFilter;
    else if (lower == TemplateValueUser)
        value = templateTexts.User;
    templateIndex = FindText(value);
    // The name is remembered because the box falls back to entry 0 below; MissingTemplateName then
    // reports it when the file is to be processed.
    missingSessionTemplate = templateIndex < 0 ? value : std::string();
    {
        const QSignalBlocker block(coboxFilterTemplate);
        coboxFilterTemplate->setCurrentIndex(std::max(0, templateIndex));
    }
    const std::string own = section + "." + OwnTemplateSection;
    // A user template left from before is dropped unless the session chose that entry. If it did
    // but has no section for it, the present one stays.
    if (!SameText(value, templateTexts.User))
        ownTemplate.reset();
    else if (aIni.SectionExists(own))
        CopySection(aIni, own, OwnTemplate(), OwnTemplateSection);

    if (fileLoadOk) {
        // The tracks are read before the markers, which take their ranges from them. Track numbers
        // count on from the first number: with 5, index 2 reads as track 7.
        for (size_t i = 0; i < tracks.size(); ++i)
            tracks[i]->ReadSession(aIni, sessionID, FirstTrackNumber() + int(i));
        if (trackEditor) {
            TWavTmpPeaksTrackList& markers = trackEditor->Tracks();
            // Both lengths are checked, as the two lists are separate and need not match.
            for (size_t i = 0; i < tracks.size() && i < markers.size(); ++i)
                markers[i] = {tracks[i]->TrackData().Start, tracks[i]->TrackData().Stop};
            trackEditor->RepaintTracks();
            if (!tracks.empty()) {
                if (trackEditor->ScanForm())
                    trackEditor->ScanForm()->SetResult(true);
                // A negative start means the range is not set, and the editor's position then
                // stays where it is.
                if (tracks.front()->TrackData().Start >= 0)
                    trackEditor->SetPosition(tracks.front()->TrackData().Start);
            }
        }
    }
    // Processing does not depend on the loader staying: StartProcessTimerTick loads the file again
    // when there is none.
    ReleaseLoader();
}
