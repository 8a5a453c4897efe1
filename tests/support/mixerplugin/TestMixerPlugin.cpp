// A sound-system control device of the tests' own: a small mixer with a master, a capture level,
// three recording lines and an enumerated recording source, whose values live in a text file.
// Every process that opens it (the program under test, amixer) shares that file, and a change
// written by one reaches the others as an event through an inotify descriptor on its folder.
// With layout "switches" it is a mixer whose playback lines Line and CD have a switch and no
// level, beside the master's level and switch and the capture level; with layout "capture" one
// with a capture level and switch alone.
//
// Configuration: ctl_type.NAME { lib "<this module>" }
//                ctl.DEV { type NAME file "<state file>" [layout "switches" | "capture"] }
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One mixer element. Its position in the layout serves as its key: the same number picks its line
// in the state file, its row in a TState and its entry in Pending. Max is the highest value, 1 for
// a switch and the last item's index for the enumerated source.
struct TTestControl {
    const char* Name;
    snd_ctl_elem_type_t Type;
    unsigned Channels;
    long Max;
};

// A layout: its controls and what a missing file holds.
struct TTestLayout {
    // DefaultState needs one line for each of these, in the same order, with as many numbers as
    // the control has channels.
    std::vector<TTestControl> Controls;
    const char* DefaultState;
};

// In the default text "80 80" is the left and right master volume, the following 1 its switch, and
// the closing 0 the recording source Line.
const TTestLayout SourceLayout = {{
                                      {"Master Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 100},
                                      {"Master Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 1},
                                      {"Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 100},
                                      {"Capture Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 1},
                                      {"Line Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 100},
                                      {"Mic Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 1, 100},
                                      {"CD Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 100},
                                      {"Capture Source", SND_CTL_ELEM_TYPE_ENUMERATED, 1, 2},
                                  },
                                  "80 80\n1\n60 60\n1\n50 50\n40\n30 30\n0\n"};
// Line and CD switched off.
const TTestLayout SwitchLayout = {{
                                      {"Master Playback Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 100},
                                      {"Master Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 1},
                                      {"Line Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 1},
                                      {"CD Playback Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 1},
                                      {"Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 100},
                                  },
                                  "80 80\n1\n0\n0\n60 60\n"};
// Only a recording side: nothing for playback.
const TTestLayout CaptureLayout = {{
                                       {"Capture Volume", SND_CTL_ELEM_TYPE_INTEGER, 2, 100},
                                       {"Capture Switch", SND_CTL_ELEM_TYPE_BOOLEAN, 1, 1},
                                   },
                                   "60 60\n1\n"};
// The state file stores the index into this list, so the order is part of the file's format: 1
// means Mic.
const std::array<const char*, 3> SourceItems = {"Line", "Mic", "CD"};

using TState = std::vector<std::vector<long>>;

struct TTestMixer {
    // Lives inside the mixer and points back to it through private_data, which is how the
    // callbacks find their state.
    snd_ctl_ext_t Ext{};
    const TTestLayout* Layout = &SourceLayout;
    std::string File;
    std::string FileName;   // without its folder, as inotify names it
    // The inotify descriptor. ALSA is given the same one to poll, so a change in the folder wakes
    // the program that waits for mixer events.
    int Watch = -1;
    bool Subscribed = false;
    // The values as ReadEvent last saw them; a control is reported when the file differs from its
    // row here.
    TState Known;
    std::deque<unsigned> Pending;   // controls whose change is still to be reported
};

// Reads the file afresh on each call, as another process may have changed it, and returns one row
// per control in the layout's order. A file that does not exist yet gives the layout's defaults. A
// value absent from its line stays 0: "80" for a control with two channels reads as 80 and 0.
TState ReadState(const TTestMixer& aMixer)
{
    std::ifstream in(aMixer.File);
    std::stringstream text;
    // Inserting from a file that did not open would set the fail bit of text, and the defaults put
    // into it below could then not be read.
    if (in)
        text << in.rdbuf();
    if (text.str().empty())
        text.str(aMixer.Layout->DefaultState);
    TState state;
    std::string line;
    for (const TTestControl& control : aMixer.Layout->Controls) {
        std::getline(text, line);
        std::istringstream values(line);
        std::vector<long> row(control.Channels, 0);
        for (long& v : row)
            values >> v;
        state.push_back(row);
    }
    return state;
}

// Writes the whole state beside the file and then renames it into place, so a reader in another
// process meets either the old values or the new ones, never half a file. The rename is also what
// the watchers wait for: it arrives as a move to the file's own name, while the closing of the
// temporary file carries another name and is ignored.
void WriteState(const std::string& aFile, const TState& aState)
{
    const std::string temporary = aFile + ".new";
    {
        // The block ends the stream's life, which flushes and closes it before the rename makes
        // the file visible.
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::vector<long>& row : aState) {
            for (std::size_t i = 0; i < row.size(); ++i)
                out << (i ? " " : "") << row[i];
            out << '\n';
        }
    }
    std::rename(temporary.c_str(), aFile.c_str());
}

TTestMixer& Mixer(snd_ctl_ext_t* aExt) { return *static_cast<TTestMixer*>(aExt->private_data); }

// Ends what the open function set up. The descriptor is closed first because its number is kept in
// the object deleted next.
void Close(snd_ctl_ext_t* aExt)
{
    TTestMixer* mixer = &Mixer(aExt);
    close(mixer->Watch);
    delete mixer;
}

const std::vector<TTestControl>& Controls(snd_ctl_ext_t* aExt) { return Mixer(aExt).Layout->Controls; }

int Count(snd_ctl_ext_t* aExt) { return int(Controls(aExt).size()); }

// Names the control at a position; a position past the last one leaves the name as it was.
int List(snd_ctl_ext_t* aExt, unsigned aOffset, snd_ctl_elem_id_t* aId)
{
    snd_ctl_elem_id_set_interface(aId, SND_CTL_ELEM_IFACE_MIXER);
    if (aOffset < Controls(aExt).size())
        snd_ctl_elem_id_set_name(aId, Controls(aExt)[aOffset].Name);
    return 0;
}

// The key handed out is the position in the layout, and the other callbacks use it directly as an
// index.
snd_ctl_ext_key_t Find(snd_ctl_ext_t* aExt, const snd_ctl_elem_id_t* aId)
{
    const char* name = snd_ctl_elem_id_get_name(aId);
    for (std::size_t i = 0; i < Controls(aExt).size(); ++i)
        if (std::strcmp(name, Controls(aExt)[i].Name) == 0)
            return i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

int Attribute(snd_ctl_ext_t* aExt, snd_ctl_ext_key_t aKey, int* aType, unsigned* aAccess, unsigned* aCount)
{
    if (aKey >= Controls(aExt).size())
        return -EINVAL;
    *aType = Controls(aExt)[aKey].Type;
    *aAccess = SND_CTL_EXT_ACCESS_READWRITE;
    *aCount = Controls(aExt)[aKey].Channels;
    return 0;
}

// Serves all controls with whole steps from 0 to Max; a volume here runs from 0 to 100.
int IntegerInfo(snd_ctl_ext_t* aExt, snd_ctl_ext_key_t aKey, long* aMin, long* aMax, long* aStep)
{
    *aMin = 0;
    *aMax = Controls(aExt)[aKey].Max;
    *aStep = 1;
    return 0;
}

int EnumInfo(snd_ctl_ext_t*, snd_ctl_ext_key_t, unsigned* aItems)
{
    *aItems = unsigned(SourceItems.size());
    return 0;
}

int EnumName(snd_ctl_ext_t*, snd_ctl_ext_key_t, unsigned aItem, char* aName, size_t aMax)
{
    if (aItem >= SourceItems.size())
        return -EINVAL;
    // Cuts a name that does not fit and still ends it with a zero.
    snprintf(aName, aMax, "%s", SourceItems[aItem]);
    return 0;
}

// Fills one value per channel, as many as Attribute announced for this control.
int ReadInteger(snd_ctl_ext_t* aExt, snd_ctl_ext_key_t aKey, long* aValues)
{
    const TState state = ReadState(Mixer(aExt));
    for (std::size_t i = 0; i < state[aKey].size(); ++i)
        aValues[i] = state[aKey][i];
    return 0;
}

int ReadEnum(snd_ctl_ext_t* aExt, snd_ctl_ext_key_t aKey, unsigned* aItems)
{
    aItems[0] = unsigned(ReadState(Mixer(aExt))[aKey][0]);
    return 0;
}

// Replaces one control's row and saves the whole state, returning 1 for a change and 0 for none,
// as ALSA expects of a write. Known is left alone, so the program's own write also comes back to
// it as an event. Writing 80 80 over 80 80 touches no file and so wakes nobody.
int Write(TTestMixer& aMixer, snd_ctl_ext_key_t aKey, const std::vector<long>& aValues)
{
    TState state = ReadState(aMixer);
    if (state[aKey] == aValues)
        return 0;
    state[aKey] = aValues;
    WriteState(aMixer.File, state);
    return 1;
}

int WriteInteger(snd_ctl_ext_t* aExt, snd_ctl_ext_key_t aKey, long* aValues)
{
    // The array carries no length of its own; the layout's channel count says how much of it to
    // take.
    return Write(Mixer(aExt), aKey, std::vector<long>(aValues, aValues + Controls(aExt)[aKey].Channels));
}

int WriteEnum(snd_ctl_ext_t* aExt, snd_ctl_ext_key_t aKey, unsigned* aItems)
{
    // With three items the indices 0 to 2 pass and 3 is refused, so EnumName can name whatever is
    // stored through here.
    if (aItems[0] >= SourceItems.size())
        return -EINVAL;
    return Write(Mixer(aExt), aKey, {long(aItems[0])});
}

void Subscribe(snd_ctl_ext_t* aExt, int aSubscribe) { Mixer(aExt).Subscribed = aSubscribe != 0; }

// Turns changes of the state file into events, one control per call. It first empties the inotify
// descriptor, then compares the file with Known if it was named there, and queues the controls
// that differ. Several writes between two calls thus melt into one comparison, and a value that
// was changed and set back is not reported.
int ReadEvent(snd_ctl_ext_t* aExt, snd_ctl_elem_id_t* aId, unsigned* aMask)
{
    TTestMixer& mixer = Mixer(aExt);
    alignas(inotify_event) char buffer[4096];
    bool touched = false;
    // The descriptor does not block, so the loop ends with an error from read once nothing is
    // left.
    for (ssize_t got; (got = read(mixer.Watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // The folder is watched as a whole, so other files turn up here too. A record with
            // length 0 carries no name to compare.
            touched = touched || (event->len && mixer.FileName == event->name);
            // Records vary in size: len counts the bytes of the name with its padding, and the
            // next record follows directly.
            p += sizeof(inotify_event) + event->len;
        }
    if (touched) {
        const TState now = ReadState(mixer);
        // If the master volume in the file goes from 80 80 to 70 70, row 0 differs and key 0 is
        // queued, however many channels changed.
        for (unsigned i = 0; i < now.size(); ++i)
            if (now[i] != mixer.Known[i])
                mixer.Pending.push_back(i);
        // The new baseline; without it the same difference would be queued again at the next
        // change of the file.
        mixer.Known = now;
    }
    // Changes found while nobody is subscribed are dropped for good, since Known has already moved
    // on.
    if (!mixer.Subscribed)
        mixer.Pending.clear();
    // Says that there is no event now.
    if (mixer.Pending.empty())
        return -EAGAIN;
    const unsigned key = mixer.Pending.front();
    // Further changed controls stay queued for the next calls.
    mixer.Pending.pop_front();
    snd_ctl_elem_id_set_interface(aId, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(aId, mixer.Layout->Controls[key].Name);
    *aMask = SND_CTL_EVENT_MASK_VALUE;
    return 1;
}

// Has to outlive the open function, as the ext structure keeps only its address. Starting from an
// empty structure leaves the callbacks not set here null.
const snd_ctl_ext_callback_t Callbacks = [] {
    snd_ctl_ext_callback_t c{};
    c.close = Close;
    c.elem_count = Count;
    c.elem_list = List;
    c.find_elem = Find;
    c.get_attribute = Attribute;
    c.get_integer_info = IntegerInfo;
    c.get_enumerated_info = EnumInfo;
    c.get_enumerated_name = EnumName;
    c.read_integer = ReadInteger;
    c.read_enumerated = ReadEnum;
    c.write_integer = WriteInteger;
    c.write_enumerated = WriteEnum;
    c.subscribe_events = Subscribe;
    c.read_event = ReadEvent;
    return c;
}();

}   // namespace

extern "C" {

// Opens the device: reads its configuration, builds a mixer with its watch and registers it with
// ALSA. Until the registration succeeds the mixer belongs to this function, which frees it on
// failure; from then on Close does.
SND_CTL_PLUGIN_DEFINE_FUNC(arvtestmixer)
{
    (void)root;
    const char* file = nullptr;
    const char* layout = nullptr;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(entry, &id) < 0)
            continue;
        // Other entries, such as the type that led here, are passed over; one of these two that is
        // not a string fails the open.
        if (std::strcmp(id, "file") == 0 && snd_config_get_string(entry, &file) < 0)
            return -EINVAL;
        if (std::strcmp(id, "layout") == 0 && snd_config_get_string(entry, &layout) < 0)
            return -EINVAL;
    }
    // No layout means the one with recording lines, while an unknown name gives null and is
    // refused below instead of falling back to a default.
    const TTestLayout* chosen = !layout                                ? &SourceLayout
                                : std::strcmp(layout, "switches") == 0 ? &SwitchLayout
                                : std::strcmp(layout, "capture") == 0  ? &CaptureLayout
                                                                       : nullptr;
    if (!file || !chosen)
        return -EINVAL;
    auto* mixer = new TTestMixer;
    mixer->Layout = chosen;
    mixer->File = file;
    const std::size_t slash = mixer->File.rfind('/');
    // A file "/tmp/run/mixer" gives the folder "/tmp/run" and the name "mixer"; a bare "mixer"
    // gives the folder "." and the same name.
    const std::string folder = slash == std::string::npos ? "." : mixer->File.substr(0, slash);
    mixer->FileName = mixer->File.substr(slash == std::string::npos ? 0 : slash + 1);
    // ReadEvent indexes Known by control, so it needs its rows before the first event, and the
    // values found now are not reported as changes.
    mixer->Known = ReadState(*mixer);
    // Non-blocking because ReadEvent reads until nothing is left and would otherwise hang there.
    mixer->Watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder is watched and not the file: WriteState's rename puts a new file in place, and a
    // watch on the old one would not see later changes. The two masks cover a rename into place
    // and a file written directly.
    if (mixer->Watch < 0 || inotify_add_watch(mixer->Watch, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        // Kept first, as the close below may overwrite errno.
        const int error = -errno;
        close(mixer->Watch);
        delete mixer;
        return error;
    }
    snd_ctl_ext_t& ext = mixer->Ext;
    ext.version = SND_CTL_EXT_VERSION;
    ext.card_idx = 0;
    std::strcpy(ext.id, "ArvTestMixer");
    std::strcpy(ext.driver, "ArvTestMixer");
    std::strcpy(ext.name, "Test Mixer");
    std::strcpy(ext.longname, "Test Mixer");
    std::strcpy(ext.mixername, "Test Mixer");
    ext.poll_fd = mixer->Watch;
    ext.callback = &Callbacks;
    ext.private_data = mixer;
    if (const int error = snd_ctl_ext_create(&ext, name, mode); error < 0) {
        close(mixer->Watch);
        delete mixer;
        return error;
    }
    *handlep = ext.handle;
    return 0;
}
// Exports the version symbol that alsa-lib looks for when it loads the open function from the
// module.
SND_CTL_PLUGIN_SYMBOL(arvtestmixer);
}
