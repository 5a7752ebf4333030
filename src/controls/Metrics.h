// Sizes and fonts of the window: pixels at 96 dpi, scaled to the screen's resolution.
#pragma once

#include <QFont>

namespace metrics {

// A length given at 96 dpi, in pixels of the primary screen.
int scaled(int pixels96);

// Tahoma of the given character height (pixels at 96 dpi); a Tahoma-metric font or the
// system's sans when Tahoma is not installed.
QFont tahoma(int pixelHeight96);

inline QFont windowFont() { return tahoma(11); } // window, tabs, list titles
inline QFont cellFont() { return tahoma(13); }   // list cells, text panes

} // namespace metrics
