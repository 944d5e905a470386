// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit gallery: every skinned control in one window. With "--grab FILE" it renders the
// window to FILE (PNG) and exits, which works on the offscreen platform.
#include "config/LangText.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/gallery/Gallery.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication App(argc, argv);
    SetLanguage("English");
    TImgData Skin;
    Skin.LoadTexts();
    Skin.ApplyTo(App);
    TGallery Gallery;
    Gallery.show();
    Gallery.FocusDemo();

    const QStringList Arguments = App.arguments();
    const qsizetype GrabAt = Arguments.indexOf(QStringLiteral("--grab"));
    if (GrabAt > 0 && GrabAt + 1 < Arguments.size()) {
        const QString Target = Arguments.at(GrabAt + 1);
        QTimer::singleShot(300, &Gallery, [&Gallery, Target] {
            const bool Saved = Gallery.Composite().save(Target, "PNG");
            QApplication::exit(Saved ? 0 : 1);
        });
    }
    return App.exec();
}
