#pragma once
// What a remote-control command line asks for, decided from its words alone: either a refusal
// code or one action with its checked arguments. The main window carries the action out and adds
// the checks only it can make (a selection, a filter that exists, a menu item that is there).
#include "foundation/ArvCmdLine.h"

#include <cstdint>
#include <string>
#include <vector>

// The result codes of remote commands.
namespace RemoteCode {
inline constexpr int64_t Done = 100;
inline constexpr int64_t UnknownCommand = 101;
inline constexpr int64_t MissingArgument = 102;
inline constexpr int64_t LoadFailed = 111;
inline constexpr int64_t SaveFailed = 112;
// The code with which SAVE refuses an empty document, answered by PLAY for one as well.
inline constexpr int64_t EmptyDocument = SaveFailed;
inline constexpr int64_t NoSelection = 121;
inline constexpr int64_t SelectOnEmpty = 122;
inline constexpr int64_t BadRange = 123;
inline constexpr int64_t NoSuchFilter = 124;
}   // namespace RemoteCode

enum class TRemoteAction {
    Refuse,   // Code says why
    Close,
    Load,   // Text: the file
    Save,   // Text: the file; empty: the document's own
    Play,   // Text non-empty: load it first; HasPosition: seek to Position first
    Seek,   // Position
    Rewind,
    Stop,
    Record,
    EditorOn,
    EditorOff,
    Copy,
    Cut,
    Paste,
    Delete,
    Undo,
    SelectNone,
    SelectAll,
    SelectRange,   // Position to Stop
    Filter,        // BuiltIn: Text is a built-in filter's id; else a plug-in's name
    Volume,        // Percent
    FadeIn,        // Percent, Logarithmic
    FadeOut,
    Silence,
    Hide,
    Show,     // ShowKind, and Left, Top (Width, Height when HasSize) for Geometry
    Effect,   // MenuItems with the wanted state On; AllOff: every effect, then the rack closes
    Status,   // Recorder, Query
};

enum class TRemoteShow { Restore, Minimized, Maximized, Geometry };
enum class TRemoteQuery { Running, FileSize, TotalSamples, Position, Time, TotalTime, Other };

struct TRemotePlan {
    TRemoteAction Action = TRemoteAction::Refuse;
    int64_t Code = RemoteCode::Done;
    std::string Text;
    bool HasPosition = false;
    int64_t Position = 0;
    int64_t Stop = 0;
    int32_t Percent = 0;
    bool Logarithmic = false;
    bool BuiltIn = false;
    // The command works on the selection: without one it answers NoSelection.
    bool NeedsSelection = false;
    TRemoteShow ShowKind = TRemoteShow::Restore;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool HasSize = false;
    std::vector<std::string> MenuItems;   // object names of Tools items
    bool On = false;
    bool AllOff = false;
    bool Recorder = false;
    // Record: the target the recording goes into; a file's name is in Text.
    enum class TRecordTarget { Last, Document, File } RecordTarget = TRecordTarget::Last;
    TRemoteQuery Query = TRemoteQuery::Other;
};

// Frames of the current document: positions are checked against them.
TRemotePlan PlanRemoteCommand(const TArvRemoteStruct& aRemote, int64_t aNumSamples);

// The built-in filter id a remote filter name stands for; empty for none.
std::string RemoteFilterId(const std::string& aName);
// A plug-in name that is a path (not a URI): the remote never loads a library by its path.
bool RemoteFilterNameIsPath(const std::string& aName);
