#pragma once
// What the mixer journeys share: the mixer dialog that shows, and the sound server's own view of
// a sink's volume.
#include "mixer/AudioMixerDialog.h"
#include "support/Tools.h"

#include <QApplication>

#include <regex>
#include <string>

// The mixer dialog on the screen; null when none shows.
inline TAudioMixerDialog* ShownMixerDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<TAudioMixerDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The left channel's volume in percent as the server states it.
inline int SinkPercent(const std::string& aSink)
{
    const TToolResult r = RunTool("pactl", {"get-sink-volume", aSink});
    std::smatch m;
    return std::regex_search(r.Out, m, std::regex(R"((\d+)%)")) ? std::stoi(m[1]) : -1;
}
