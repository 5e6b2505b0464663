// What the converter's Qt views share: text conversion, the window font and
// placing a window.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "pictavo/frmPptDialog.h"

namespace lanterra::pictavo::views {

inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The window font on the window and every control on it.
void ApplyWindowFont(QWidget* window);
// The native font of the file-name controls, on East Asian systems only.
void ApplyNativeFont(QWidget* control);
// Moves the window to the position, or centres it on the screen when the
// position is negative.
void PlaceWindow(QWidget* window, WindowPosition at);
WindowPosition PositionOf(const QWidget* window);

}  // namespace lanterra::pictavo::views
