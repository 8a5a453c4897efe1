/*
 * Turns a parsed remote-control line into a plan without touching the program itself, so the same
 * words and the same frame count give the same plan. PlanRemoteCommand matches entry 0, answers
 * the short commands directly and hands EDIT, SHOW, EFFECT and STATUS to planners of their own;
 * EDIT goes on to PlanSelect or PlanProcess. Plans start in Do or Refuse, and the branches then
 * fill in just the fields their action uses, leaving the others at the defaults of TRemotePlan.
 * Nothing is kept between calls except constant word tables.
 */
#include "foundation/ArvRemotePlan.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

const TArvRemoteEntry& Arg(const TArvRemoteStruct& aRemote, int aIndex) { return RemoteArgument(aRemote, aIndex); }

// Converted times count as numbers too, since only the value is tested. RemoteNoValue is the
// largest 32-bit integer, so that one number cannot be given as an argument.
bool IsNumber(const TArvRemoteEntry& aEntry) { return aEntry.Value != RemoteNoValue; }

// Action keeps its default, Refuse, so only the code has to be set. Besides the RemoteCode values
// the planners pass small codes from 1 to 4: the index of the entry that was not accepted, so 3
// means that entry 3 was wrong.
TRemotePlan Refuse(int64_t aCode)
{
    TRemotePlan plan;
    plan.Code = aCode;
    return plan;
}

// Code stays at its default, Done. The selection flag is only passed on here; whether a selection
// exists is checked by whoever carries the plan out.
TRemotePlan Do(TRemoteAction aAction, bool aNeedsSelection = false)
{
    TRemotePlan plan;
    plan.Action = aAction;
    plan.NeedsSelection = aNeedsSelection;
    return plan;
}

// Out-of-range numbers are pulled to the nearest frame and a missing or non-numeric argument means
// the last one: with 200 frames, 500 gives 199, -5 gives 0 and no argument gives 199. An empty
// document gives 0, because last is kept from becoming -1, which would also be an invalid upper
// bound for std::clamp.
int64_t ClampedPosition(const TArvRemoteEntry& aEntry, int64_t aNumSamples)
{
    const int64_t last = std::max<int64_t>(aNumSamples - 1, 0);
    return IsNumber(aEntry) ? std::clamp<int64_t>(aEntry.Value, 0, last) : last;
}

TRemotePlan PlanSelect(const TArvRemoteStruct& aRemote, int64_t aNumSamples)
{
    // Tested before the words are read, so on an empty document even NONE is refused.
    if (aNumSamples <= 0)
        return Refuse(RemoteCode::SelectOnEmpty);
    const TArvRemoteEntry& from = Arg(aRemote, 2);
    const TArvRemoteEntry& to = Arg(aRemote, 3);
    // A lone "0" clears the selection, but "0 100" must go on to the range below, hence the test
    // that the second argument is empty.
    if (from.Text == "NONE" || (from.Text == "0" && to.Text.empty()))
        return Do(TRemoteAction::SelectNone);
    if (from.Text == "ALL" || from.Text.empty())
        return Do(TRemoteAction::SelectAll);
    if (!IsNumber(from) || !IsNumber(to))
        return Refuse(RemoteCode::BadRange);
    // The start is held at the last frame but one, which leaves room for a stop after it. With
    // 1000 frames, "2000 3000" becomes 998 to 999, while "50 20" stays reversed and is refused. A
    // document of one frame gives 0 for both ends, so no range can be selected in it.
    const int64_t start = std::clamp<int64_t>(from.Value, 0, std::max<int64_t>(aNumSamples - 2, 0));
    const int64_t stop = std::min<int64_t>(to.Value, aNumSamples - 1);
    if (start >= stop)
        return Refuse(RemoteCode::BadRange);
    TRemotePlan plan = Do(TRemoteAction::SelectRange);
    plan.Position = start;
    plan.Stop = stop;
    return plan;
}

TRemotePlan PlanProcess(const TArvRemoteStruct& aRemote)
{
    const std::string& operation = Arg(aRemote, 2).Text;
    const TArvRemoteEntry& argument = Arg(aRemote, 3);
    if (operation == "FILTER") {
        if (argument.Text.empty())
            return Refuse(RemoteCode::MissingArgument);
        TRemotePlan plan = Do(TRemoteAction::Filter, true);
        // Built-in names are looked up first. Only a name that is not built in is tested for being
        // a path, and what passes goes on unchanged as a plug-in name for the caller to find.
        plan.Text = RemoteFilterId(argument.Text);
        plan.BuiltIn = !plan.Text.empty();
        if (!plan.BuiltIn) {
            if (RemoteFilterNameIsPath(argument.Text))
                return Refuse(RemoteCode::NoSuchFilter);
            plan.Text = argument.Text;
        }
        return plan;
    }
    // Shared by VOLUME and both fades. An absent percentage gives MissingArgument, while one that
    // is there but is no number gives 3. The percentage is not limited to a range here. The
    // references captured stay valid because the lambda is only called within this function.
    const auto percentOperation = [&](TRemoteAction aAction) {
        if (argument.Text.empty())
            return Refuse(RemoteCode::MissingArgument);
        if (!IsNumber(argument))
            return Refuse(3);
        TRemotePlan plan = Do(aAction, true);
        plan.Percent = argument.Value;
        plan.Logarithmic = Arg(aRemote, 4).Text == "LOG";
        return plan;
    };
    if (operation == "VOLUME")
        return percentOperation(TRemoteAction::Volume);
    if (operation == "FADEIN" || operation == "FADEOUT") {
        // The fades check their option before the percentage, so "FADEIN x y" answers 4 and not 3.
        const std::string& option = Arg(aRemote, 4).Text;
        if (!option.empty() && option != "LOG")
            return Refuse(4);
        return percentOperation(operation == "FADEIN" ? TRemoteAction::FadeIn : TRemoteAction::FadeOut);
    }
    if (operation == "SILENCE")
        return Do(TRemoteAction::Silence, true);
    return Refuse(operation.empty() ? RemoteCode::MissingArgument : 2);
}

TRemotePlan PlanEdit(const TArvRemoteStruct& aRemote, int64_t aNumSamples)
{
    const std::string& sub = Arg(aRemote, 1).Text;
    // The flag beside the action says whether it needs a selection. Paste, undo and opening the
    // editor work without one; copy, cut and delete do not. A bare EDIT gives an empty word and
    // opens the editor just as "1" does.
    static const std::array<std::pair<const char*, std::pair<TRemoteAction, bool>>, 7> simple{{
        {"COPY", {TRemoteAction::Copy, true}},
        {"CUT", {TRemoteAction::Cut, true}},
        {"PASTE", {TRemoteAction::Paste, false}},
        {"DELETE", {TRemoteAction::Delete, true}},
        {"UNDO", {TRemoteAction::Undo, false}},
        {"1", {TRemoteAction::EditorOn, false}},
        {"", {TRemoteAction::EditorOn, false}},
    }};
    for (const auto& [word, action] : simple)
        if (sub == word)
            return Do(action.first, action.second);
    if (sub == "0")
        return Do(TRemoteAction::EditorOff);
    if (sub == "SELECT")
        return PlanSelect(aRemote, aNumSamples);
    if (sub == "PROCESS")
        return PlanProcess(aRemote);
    return Refuse(1);
}

TRemotePlan PlanShow(const TArvRemoteStruct& aRemote)
{
    TRemotePlan plan = Do(TRemoteAction::Show);
    const TArvRemoteEntry& left = Arg(aRemote, 1);
    // SHOW without arguments keeps the default kind, Restore.
    if (left.Text.empty())
        return plan;
    if (left.Text == "MINIMIZED" || left.Text == "MAXIMIZED") {
        plan.ShowKind = left.Text == "MINIMIZED" ? TRemoteShow::Minimized : TRemoteShow::Maximized;
        return plan;
    }
    const TArvRemoteEntry& top = Arg(aRemote, 2);
    const TArvRemoteEntry& width = Arg(aRemote, 3);
    const TArvRemoteEntry& height = Arg(aRemote, 4);
    if (!IsNumber(left))
        return Refuse(1);
    if (!IsNumber(top))
        return Refuse(2);
    // A size needs both numbers or neither: "10 20 300" answers 4 for the missing height. When
    // neither is a number, the plan carries only the place and HasSize stays false.
    if (IsNumber(width) && !IsNumber(height))
        return Refuse(4);
    if (!IsNumber(width) && IsNumber(height))
        return Refuse(3);
    plan.ShowKind = TRemoteShow::Geometry;
    plan.Left = left.Value;
    plan.Top = top.Value;
    plan.HasSize = IsNumber(width);
    plan.Width = plan.HasSize ? width.Value : 0;
    plan.Height = plan.HasSize ? height.Value : 0;
    return plan;
}

TRemotePlan PlanEffect(const TArvRemoteStruct& aRemote)
{
    // The order matters: the first eight rows name distinct menu items, and the last two are
    // further words for the vibrato and tremolo item. The loop for "0" stops after eight rows so
    // that no item is listed twice, so a new effect belongs before the last two and that bound
    // must grow with it.
    static const std::array<std::pair<const char*, const char*>, 10> items{{
        {"EQUALIZER", "MnuToolsEqualizer"},
        {"REVERB", "MnuToolsReverb"},
        {"ECHO", "MnuToolsEcho"},
        {"DYNAMIC", "MnuToolsDynamic"},
        {"STEREOEXPANDER", "MnuToolsStereoExpander"},
        {"VIBRATOTREMOLO", "MnuToolsVibratoTremolo"},
        {"LIMITER", "MnuToolsLimiter"},
        {"FFTDNR", "MnuToolsFFTDNR"},
        {"VIBRATO", "MnuToolsVibratoTremolo"},
        {"TREMOLO", "MnuToolsVibratoTremolo"},
    }};
    TRemotePlan plan = Do(TRemoteAction::Effect);
    const std::string& name = Arg(aRemote, 1).Text;
    if (name == "0") {
        // The switch-off order: every effect once, the shared vibrato and tremolo item included.
        for (size_t k = 0; k < 8; ++k)
            plan.MenuItems.emplace_back(items[k].second);
        plan.AllOff = true;
        return plan;
    }
    for (const auto& [word, item] : items)
        if (name == word)
            plan.MenuItems.emplace_back(item);
    // An empty list means that no word of the table matched, as every row adds an item.
    if (plan.MenuItems.empty())
        return Refuse(1);
    const TArvRemoteEntry& state = Arg(aRemote, 2);
    // Without a numeric state the effect is switched on. "ECHO 0" and negative numbers switch it
    // off, "ECHO 5" switches it on.
    plan.On = !IsNumber(state) || state.Value > 0;
    return plan;
}

TRemotePlan PlanStatus(const TArvRemoteStruct& aRemote)
{
    TRemotePlan plan = Do(TRemoteAction::Status);
    const std::string& what = Arg(aRemote, 1).Text;
    if (what != "PLAY" && what != "RECORD")
        return plan;   // Other: the answer is 0
    // A question that is not in the table leaves Query at Other, so it is not refused.
    plan.Recorder = what == "RECORD";
    static const std::array<std::pair<const char*, TRemoteQuery>, 6> queries{{
        {"", TRemoteQuery::Running},
        {"FILESIZE", TRemoteQuery::FileSize},
        {"TOTALSAMPLES", TRemoteQuery::TotalSamples},
        {"POSITION", TRemoteQuery::Position},
        {"TIME", TRemoteQuery::Time},
        {"TOTALTIME", TRemoteQuery::TotalTime},
    }};
    for (const auto& [word, query] : queries)
        if (Arg(aRemote, 2).Text == word)
            plan.Query = query;
    return plan;
}

}   // namespace

std::string RemoteFilterId(const std::string& aName)
{
    static const std::array<std::pair<const char*, const char*>, 16> filters{{
        {"DECLICK", "fiClickPop"},
        {"GAP", "fiGap"},
        {"FFTNOISE", "fiFFTNoise"},
        {"FFTDNR", "fiFFTDNR"},
        {"DNR", "fiDNR"},
        {"EQUALIZER", "fiEqu"},
        {"LOPASS", "fiLoPass"},
        {"HIPASS", "fiHiPass"},
        {"BANDPASS", "fiBandPass"},
        {"BANDSTOP", "fiBandStop"},
        {"RUMBLE", "fiRumpel"},
        {"NOTCH", "fiNotch"},
        {"STEREOEXPANDER", "fiStereoExpander"},
        {"DYNAMIC", "fiDynamic"},
        {"ECHO", "fiEcho"},
        {"REVERB", "fiReverb"},
    }};
    // The comparison is exact, letter case included; the empty result tells PlanProcess to treat
    // the name as a plug-in.
    for (const auto& [word, id] : filters)
        if (aName == word)
            return id;
    return {};
}

bool RemoteFilterNameIsPath(const std::string& aName)
{
    // A URI names its scheme before the first "/"; a path has none.
    const size_t slash = aName.find('/');
    if (slash == std::string::npos)
        return false;
    const size_t colon = aName.find(':');
    // "dir/name" and "dir/a:b" are paths, since no colon comes before the first slash; "urn:a/b"
    // is not. A colon in first place leaves the scheme empty, so ":/name" counts as a path as
    // well.
    return colon == std::string::npos || colon > slash || colon == 0;
}

TRemotePlan PlanRemoteCommand(const TArvRemoteStruct& aRemote, int64_t aNumSamples)
{
    const std::string& word = aRemote.Entry[0].Text;
    const TArvRemoteEntry& first = Arg(aRemote, 1);
    if (word == "CLOSE")
        return Do(TRemoteAction::Close);
    if (word == "LOAD" || word == "SAVE" || word == "PLAY") {
        TRemotePlan plan = Do(word == "LOAD"   ? TRemoteAction::Load
                              : word == "SAVE" ? TRemoteAction::Save
                                               : TRemoteAction::Play);
        // Only PLAY takes a number as a position; LOAD and SAVE keep it as text, so a file may be
        // named "123". PLAY without an argument leaves Text empty and HasPosition false.
        if (plan.Action == TRemoteAction::Play && IsNumber(first)) {
            plan.HasPosition = true;
            plan.Position = ClampedPosition(first, aNumSamples);
        } else {
            plan.Text = first.Text;
        }
        return plan;
    }
    if (word == "SEEK") {
        TRemotePlan plan = Do(TRemoteAction::Seek);
        plan.Position = ClampedPosition(first, aNumSamples);
        return plan;
    }
    if (word == "RECORD") {
        TRemotePlan plan = Do(TRemoteAction::Record);
        // Other words, and FILE without a name, are not refused: the target stays at Last.
        if (first.Text == "BUFFER") {
            plan.RecordTarget = TRemotePlan::TRecordTarget::Document;
        } else if (first.Text == "FILE" && !Arg(aRemote, 2).Text.empty()) {
            plan.RecordTarget = TRemotePlan::TRecordTarget::File;
            plan.Text = Arg(aRemote, 2).Text;
        }
        return plan;
    }
    static const std::array<std::pair<const char*, TRemoteAction>, 3> plain{{
        {"REWIND", TRemoteAction::Rewind},
        {"STOP", TRemoteAction::Stop},
        {"HIDE", TRemoteAction::Hide},
    }};
    for (const auto& [name, action] : plain)
        if (word == name)
            return Do(action);
    if (word == "EDIT")
        return PlanEdit(aRemote, aNumSamples);
    if (word == "SHOW")
        return PlanShow(aRemote);
    if (word == "EFFECT")
        return PlanEffect(aRemote);
    if (word == "STATUS")
        return PlanStatus(aRemote);
    return Refuse(RemoteCode::UnknownCommand);
}
