#include "FuzzInput.h"

#include "foundation/CacheIniFile.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElementSettings.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"

namespace {

// Each template of the file (a few at most): its lists agree with each other and with their
// limit, no entry lacks its filter, and written back, also shortened by one entry over itself,
// it reads as it was written.
std::string TemplateFault(const std::string& aFile, const std::string& aSection)
{
    TTrackProcessorBatchTemplate read;
    read.ReadTemplate(TIniFile(aFile), aSection);
    if (read.FilterNames().size() != read.UserProfiles().size())
        return "the lists of filters and profiles differ in length";
    if (read.Count() > TTrackProcessorBatchTemplate::MaxFilters)
        return std::to_string(read.Count()) + " filters";
    for (const std::string& name : read.FilterNames())
        if (name.empty())
            return "an entry without its filter";
    TTrackProcessorBatchTemplate shorter;
    for (int i = 0; i + 1 < read.Count(); ++i)
        shorter.AddFilter(read.FilterNames()[size_t(i)], read.UserProfiles()[size_t(i)]);
    for (const TTrackProcessorBatchTemplate* written : {&read, &shorter}) {
        {
            TCacheIniFile ini(aFile);
            written->WriteTemplate(ini, aSection);
            if (!ini.UpdateFile())
                return "the template cannot be written back";
        }
        TTrackProcessorBatchTemplate again;
        again.ReadTemplate(TIniFile(aFile), aSection);
        if (again.FilterNames() != written->FilterNames() || again.UserProfiles() != written->UserProfiles())
            return "a template written back reads as another";
    }
    return {};
}

}   // namespace

// Reads the input as a settings file with named filter templates, as the batch wizard lists them.
TFuzzResult FuzzBatchTemplate(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "templates.ini");
    const std::vector<TBatchNamedTemplate> named = ListFilterTemplates(TIniFile(file));
    size_t checked = 0;
    for (const TBatchNamedTemplate& t : named) {
        if (t.Name.empty() || t.Number < 0)
            return FuzzBroken("a template listed without its name or number");
        if (t.Number >= BatchTemplateNumbers)
            continue;
        if (const std::string fault = TemplateFault(file, BatchTemplateSection(t.Number)); !fault.empty())
            return FuzzBroken(t.Name + ": " + fault);
        if (++checked == 4)
            break;
    }
    return FuzzAccepted(std::to_string(named.size()) + " templates");
}
