#pragma once
// The preview of a filter: ten seconds of the document from a start frame are copied into a store
// of their own, the form's filter runs on that excerpt, and the result plays in a loop on an
// output device while the form is shown modally. The form's Cancel, closing it or StopPreview
// ends it; the document, its range and its store are left as they were.
#include <QString>

#include <cstdint>

class TFilterForm;
class TWavTmp;

class TFilterPreview {
public:
    explicit TFilterPreview(TFilterForm& aForm);

    // Shows the form modally and previews from frame Start on output device Device (-1: the
    // default device); returns when the preview has ended.
    void StartPreview(int64_t aStart, int aDevice);
    void StopPreview() { playing = false; }
    bool Playing() const { return playing; }   // the excerpt plays
    bool Running() const { return running; }   // the excerpt is copied and filtered

private:
    void Run(int64_t aStart, int aDevice);
    bool Copy(TWavTmp& aSource, TWavTmp& aExcerpt, int64_t aStart);
    void Play(int aDevice);

    TFilterForm& form;
    QString text;   // the status shown meanwhile
    bool playing = false;
    bool running = false;
};
