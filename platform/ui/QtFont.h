// Window fonts named by their Windows faces, shown with the fonts a Debian
// machine has.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include "platform/ui/Ui.h"

namespace lanterra::ui {

// The installed family that stands for a Windows face ("Arial" -> "Liberation
// Sans"); an East Asian face or character set gives the families fontconfig
// should try for CJK text. Unknown faces pass through unchanged.
QStringList fontFamilies(const Font& font);
QFont toQFont(const Font& font);

}  // namespace lanterra::ui
