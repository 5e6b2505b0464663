// A screenshot of a window for the eye, in <build>/screenshots/<name>.png,
// checked to be more than a blank rectangle. The offscreen platform draws no
// frame, so the window's caption is painted as a title bar above it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <filesystem>
#include <set>
#include <string>

namespace lanterra::ui::testing {

inline void screenshot(QWidget* window, const std::string& name) {
    QApplication::processEvents();
    const QImage content = window->grab().toImage();
    ASSERT_FALSE(content.isNull()) << name;
    const int titleHeight = QFontMetrics(window->font()).height() + 10;
    QImage image(content.width(), content.height() + titleHeight, QImage::Format_RGB32);
    image.fill(QColor(0x1f, 0x3a, 0x68));
    {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.setFont(window->font());
        painter.drawText(QRect(6, 0, image.width() - 12, titleHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
        painter.drawImage(0, titleHeight, content);
    }
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << name;
    const auto folder = std::filesystem::path(LANTERRA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string()))) << name;
}

}  // namespace lanterra::ui::testing
