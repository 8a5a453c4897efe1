#pragma once
// The pictures of the transport buttons, drawn for the button size.

#include <QImage>

enum class TTransportGlyph { Rewind, Backward, Play, Stop, Forward, EndPos, Loop, Record, Pause, RecordLevel };

QImage TransportGlyph(TTransportGlyph aGlyph, int aSize = 18);
