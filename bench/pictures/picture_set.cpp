// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the labelled picture set for the bench: each source picture as an original JPEG
// (at most 3000 pixels wide, as a phone's photo) and its copies, named
// <original>__<change>.<ext>: 50 % and 25 %, JPEG quality 60, 3 % cropped, turned 90
// degrees, mirrored, PNG, WebP, 10 % brighter. Different pictures of one scene (the light
// and dark takes of a wallpaper) stay originals of their own.
// Usage: picture_set TARGET SOURCE...
#include "PictureSet.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: picture_set TARGET SOURCE...\n");
        return 2;
    }
    const std::string target = argv[1];
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        // Tiny files are plain colours, not pictures worth matching.
        if (QFileInfo(source).size() < 20000)
            continue;
        QImageReader reader(source);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "skipped %s: %s\n", argv[i],
                         reader.errorString().toLocal8Bit().constData());
            continue;
        }
        if (image.width() > 3000)
            image = image.scaledToWidth(3000, Qt::SmoothTransformation);
        const std::string name = QFileInfo(source).completeBaseName().toStdString();
        written += static_cast<int>(WriteDerivedSet(image, written, target, name, "__").size());
    }
    std::printf("%d pictures written to %s\n", written, target.c_str());
    return written > 0 ? 0 : 1;
}
