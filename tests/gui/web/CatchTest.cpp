// SPDX-License-Identifier: GPL-3.0-or-later
// The capture window under synthetic mouse and keyboard input: the dragged region of the
// frozen picture comes back as PNG whichever way it was dragged; a drag without width keeps
// the window open; Escape, a right click and the middle button never capture.
#include "GuiTestSupport.h"
#include "gui/web/FrmCatch.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <functional>

namespace {

// Every pixel's colour tells where it was: a copied region is checked pixel for pixel.
QImage Pattern(const QSize& Size) {
    QImage image(Size, QImage::Format_RGB32);
    for (int y = 0; y < Size.height(); ++y)
        for (int x = 0; x < Size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

void Mouse(QWidget* Target, QEvent::Type Type, const QPoint& At, Qt::MouseButton Button,
           Qt::MouseButtons Held) {
    QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)), Button, Held,
                      Qt::NoModifier);
    QApplication::sendEvent(Target, &event);
}

void Drag(QWidget* Target, QPoint From, QPoint To, Qt::MouseButton Button = Qt::LeftButton) {
    Mouse(Target, QEvent::MouseButtonPress, From, Button, Button);
    Mouse(Target, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Button);
    Mouse(Target, QEvent::MouseMove, To, Qt::NoButton, Button);
    Mouse(Target, QEvent::MouseButtonRelease, To, Button, Qt::NoButton);
}

} // namespace

class CatchTest : public QObject {
    Q_OBJECT
private:
    QSize ScreenSize() const { return QGuiApplication::primaryScreen()->geometry().size(); }

    // Runs Input once the window is up, then returns the window's result.
    int Run(TFrmCatch& Window, const QImage& Frozen, std::function<void(TFrmCatch*)> Input) {
        QTimer::singleShot(0, &Window, [&Window, Input] {
            Input(&Window);
            // Whatever the input did not end is ended here, as a cancel.
            if (Window.isVisible())
                QTest::keyClick(&Window, Qt::Key_Escape);
        });
        return Window.ExecOn(Frozen);
    }

private slots:
    void aDragCapturesTheRegionWhicheverWayItGoes_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("down right") << QPoint(10, 20) << QPoint(110, 70);
        QTest::newRow("up left") << QPoint(110, 70) << QPoint(10, 20);
        QTest::newRow("down left") << QPoint(300, 5) << QPoint(280, 45);
        QTest::newRow("one pixel") << QPoint(7, 7) << QPoint(8, 8);
    }
    void aDragCapturesTheRegionWhicheverWayItGoes() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        const QImage frozen = Pattern(ScreenSize());
        TFrmCatch window;
        QCOMPARE(Run(window, frozen, [&](TFrmCatch* W) { Drag(W, from, to); }),
                 int(QDialog::Accepted));
        const QRect expected(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                             QSize(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())));
        QImage png;
        QVERIFY(png.loadFromData(window.NewPng(), "PNG"));
        QCOMPARE(png.convertToFormat(QImage::Format_RGB32), frozen.copy(expected));
    }

    void theDragIsOutlinedWhileTheButtonIsHeld() {
        const QImage frozen = Pattern(ScreenSize());
        TFrmCatch window;
        QImage seen;
        Run(window, frozen, [&](TFrmCatch* W) {
            Mouse(W, QEvent::MouseButtonPress, {50, 60}, Qt::LeftButton, Qt::LeftButton);
            Mouse(W, QEvent::MouseMove, {150, 160}, Qt::NoButton, Qt::LeftButton);
            seen = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
        });
        QCOMPARE(seen.pixelColor(50, 60), QColor(0, 248, 248));
        QCOMPARE(seen.pixelColor(150, 100), QColor(0, 248, 248));
        // Inside, the picture is shaded a little; outside it is unchanged.
        const QColor inside = seen.pixelColor(100, 100);
        const QColor original = frozen.pixelColor(100, 100);
        QVERIFY(inside.red() < original.red() || inside.green() < original.green());
        QCOMPARE(seen.pixelColor(200, 200), frozen.pixelColor(200, 200));
    }

    void nothingIsCapturedWithoutAWideDrag_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("no width") << 0;
        QTest::newRow("no height") << 1;
        QTest::newRow("escape") << 2;
        QTest::newRow("right click") << 3;
        QTest::newRow("middle button drag") << 4;
    }
    void nothingIsCapturedWithoutAWideDrag() {
        QFETCH(int, kind);
        TFrmCatch window;
        bool openAfterInput = false;
        const int result = Run(window, Pattern(ScreenSize()), [&](TFrmCatch* W) {
            switch (kind) {
            case 0:
                Drag(W, {40, 40}, {40, 200});
                break;
            case 1:
                Drag(W, {40, 40}, {200, 40});
                break;
            case 2:
                QTest::keyClick(W, Qt::Key_Escape);
                break;
            case 3:
                Mouse(W, QEvent::MouseButtonPress, {40, 40}, Qt::RightButton, Qt::RightButton);
                Mouse(W, QEvent::MouseButtonRelease, {40, 40}, Qt::RightButton, Qt::NoButton);
                break;
            case 4:
                Drag(W, {40, 40}, {200, 200}, Qt::MiddleButton);
                break;
            }
            openAfterInput = W->isVisible();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(window.NewPng().isEmpty());
        // A drag without area or with the middle button leaves the window waiting.
        QCOMPARE(openAfterInput, kind == 0 || kind == 1 || kind == 4);
    }
};

TARNWICK_GUI_TEST_MAIN(CatchTest)
#include "CatchTest.moc"
