/*
 * Puts the converter's fonts on Qt widgets and places a window, either at a stored position or
 * centred on the primary screen's available area.
 */
#include "pictavo/views/ViewCommon.h"

#include <QGuiApplication>
#include <QScreen>

#include "pictavo/MainMod.h"
#include "platform/ui/QtFont.h"

namespace lanterra::pictavo::views {

void ApplyWindowFont(QWidget* window) {
    // Children without a font of their own inherit it.
    window->setFont(lanterra::ui::toQFont(WindowFont()));
}

void ApplyNativeFont(QWidget* control) {
    // NativeFont() may yield nothing, and then the control keeps the font it inherits.
    if (auto native = NativeFont()) control->setFont(lanterra::ui::toQFont(*native));
}

void PlaceWindow(QWidget* window, WindowPosition at) {
    // Sizing first lets the centring below use the window's final size.
    window->adjustSize();
    if (at.left >= 0 && at.top >= 0) {
        window->move(at.left, at.top);
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - window->rect().center());
    }
}

WindowPosition PositionOf(const QWidget* window) {
    return {window->x(), window->y()};
}

}  // namespace lanterra::pictavo::views
