#pragma once

#include <QColor>
#include <QFont>

// Colours and fonts of the editor's windows, in one place. Spot states are
// read back by comparing colours with these exact values.
namespace look {

inline const QColor White{255, 255, 255};
inline const QColor Blue{0, 0, 255};
inline const QColor Yellow{255, 255, 0};
inline const QColor Red{255, 0, 0};
inline const QColor Black{0, 0, 0};
inline const QColor Maroon{128, 0, 0};
inline const QColor SkyBlue{166, 202, 240};
inline const QColor Navy{0, 0, 128};
// A timing mark on the ruler and in the overview.
inline const QColor TimingMarkGreen{0, 128, 0};
// The white of the selected seconds in the overview.
inline const QColor SelectedWhite{210, 210, 210};
// A frame's loudness in the Music row.
inline const QColor MusicGrey{96, 96, 96};

// Small enough that every caption fits the fixed control sizes of the windows.
QFont WindowFont();
QFont WithPixelSize(QFont font, int pixels, bool bold);

} // namespace look
