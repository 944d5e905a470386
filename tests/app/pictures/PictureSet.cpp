// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureSet.h"

#include <QColor>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <random>

// The order here fixes the order of the derived files. "q60", "png" and "webp" only re-encode the
// same pixels.
const std::vector<std::string>& PictureChanges() {
    static const std::vector<std::string> changes = {
        "half", "quarter", "q60", "crop3", "turn90", "mirror", "png", "webp", "bright10"};
    return changes;
}

// Any change name not handled below returns the original pixels.
QImage DerivedPicture(const QImage& original, const std::string& change) {
    const int w = original.width(), h = original.height();
    if (change == "half")
        return original.scaled(w / 2, h / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (change == "quarter")
        return original.scaled(w / 4, h / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (change == "crop3") {
        // Trims 1.5% from each edge with integer division: for 640x480, dx = 9 and dy = 7, leaving
        // 622x466.
        const int dx = w * 3 / 200, dy = h * 3 / 200;
        return original.copy(dx, dy, w - 2 * dx, h - 2 * dy);
    }
    if (change == "turn90")
        return original.transformed(QTransform().rotate(90));
    if (change == "mirror")
        return original.mirrored(true, false);
    if (change == "bright10") {
        // RGB32 guarantees one QRgb per pixel, which the scan-line cast below needs.
        QImage out = original.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = line[x];
                // Integer scaling by 11/10, capped at 255: 200 becomes 220, 240 becomes 255.
                auto up = [](int v) { return std::min(255, v * 11 / 10); };
                line[x] = qRgb(up(qRed(p)), up(qGreen(p)), up(qBlue(p)));
            }
        }
        return out;
    }
    return original; // q60, png, webp: the same pixels in another encoding
}

// Returns one entry per file, the original first and then one per change, each with the given
// label.
std::vector<TLabelledPicture> WriteDerivedSet(const QImage& original, int label,
                                              const std::string& folder, const std::string& name,
                                              const std::string& separator) {
    std::vector<TLabelledPicture> out;
    QDir().mkpath(QString::fromStdString(folder));
    const std::string base = folder + "/" + name;
    original.save(QString::fromStdString(base + ".jpg"), "JPEG", 92);
    out.push_back({base + ".jpg", label, "original"});
    for (const std::string& change : PictureChanges()) {
        // Only png and webp keep their own format; every other change is saved as JPEG.
        const std::string format = change == "png" ? "png" : change == "webp" ? "webp" : "jpg";
        // Each path is the base, then the separator and the change name, then the format's
        // extension.
        const std::string path = base + separator + change + "." + format;
        const int quality = change == "q60" ? 60 : 90;
        DerivedPicture(original, change)
            .save(QString::fromStdString(path), format == "jpg" ? "JPEG" : format.c_str(), quality);
        out.push_back({path, label, change});
    }
    return out;
}

// Deterministic: the same arguments always draw the same image. The sky depends only on scene,
// while blobs and grain also depend on take, so two takes share a sky but differ in content.
QImage DrawnPhoto(unsigned scene, unsigned take, int width, int height) {
    std::mt19937 layout(scene * 7919u + 1);
    std::mt19937 things(scene * 104729u + take * 31u + 7);
    std::uniform_real_distribution<double> unit(0, 1);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Sky and ground, as in most photos.
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsvF(unit(layout), 0.5, 0.9));
    sky.setColorAt(0.55, QColor::fromHsvF(unit(layout), 0.3, 0.7));
    sky.setColorAt(1, QColor::fromHsvF(unit(layout), 0.6, 0.3));
    p.fillRect(image.rect(), sky);
    // Things: a take of the same scene moves and changes them.
    for (int i = 0; i < 9; ++i) {
        const double x = unit(things) * width, y = unit(things) * height;
        const double r = (0.05 + 0.2 * unit(things)) * width;
        QRadialGradient blob(x, y, r);
        blob.setColorAt(
            0, QColor::fromHsvF(unit(things), 0.3 + 0.6 * unit(things), 0.2 + 0.8 * unit(things)));
        blob.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(blob);
        p.drawEllipse(QPointF(x, y), r, r * (0.5 + unit(things)));
    }
    // The painter is ended before the pixels are edited directly below.
    p.end();
    // Grain, as a sensor leaves it.
    std::mt19937 grain(scene ^ (take << 16));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // grain() % 13 lies in 0..12, so n ranges from -6 to +6 and is applied equally to all
            // three channels.
            const int n = static_cast<int>(grain() % 13) - 6;
            const QRgb c = line[x];
            auto add = [&](int v) { return std::clamp(v + n, 0, 255); };
            line[x] = qRgb(add(qRed(c)), add(qGreen(c)), add(qBlue(c)));
        }
    }
    return image;
}
