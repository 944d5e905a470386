// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GuiTestSupport.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "engine/SearchHolper.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/SearchProgressRelay.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinCheckBox.h"
#include "gui/toolkit/SkinMessageBox.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

inline QString MessageText(const char* Key, const char* Default = "") {
    return GetLangText(QStringLiteral("Message"), QLatin1String(Key), QLatin1String(Default));
}

/// The object name of the question before every deletion run (files, space and way), which
/// TWindowFixture::Delete answers; the helpers below leave it alone unless asked.
inline const QString RunQuestionName = QStringLiteral("dlgDeleteConfirm");

/// Runs Step on the first modal window of type T as soon as it is open (its exec() blocks
/// the caller). The question before a run is not such a window.
template <class T> void WhenModalOpens(std::function<void(T*)> Step) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [Step, poll] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal && modal->objectName() != RunQuestionName)
            Step(modal);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

/// Answers every message box that opens from now on with Answer until the object goes, and
/// counts and keeps their texts. With DontShowAgain the box's check box is ticked first.
/// The question before a deletion run is answered only by an answerer made for it alone.
class TBoxAnswerer : public QObject {
public:
    enum TBoxes { OtherBoxes, RunQuestion };
    explicit TBoxAnswerer(TMsgDlgBtn Answer, bool DontShowAgain = false, TBoxes Boxes = OtherBoxes)
        : FAnswer(Answer), FDontShowAgain(DontShowAgain), FBoxes(Boxes) {
        connect(&FPoll, &QTimer::timeout, this, [this] { Poll(); });
        FPoll.start(10);
    }
    int Count() const { return static_cast<int>(FTexts.size()); }
    const QStringList& Texts() const { return FTexts; }

private:
    void Poll() {
        auto* box = qobject_cast<TSkinMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == FLast ||
            (box->objectName() == RunQuestionName) != (FBoxes == RunQuestion))
            return;
        FLast = box;
        FTexts << box->Text();
        if (FDontShowAgain && box->CheckBox())
            box->CheckBox()->setChecked(true);
        QTest::mouseClick(box->Button(FAnswer), Qt::LeftButton);
    }
    TMsgDlgBtn FAnswer;
    bool FDontShowAgain;
    TBoxes FBoxes;
    QTimer FPoll;
    QStringList FTexts;
    QPointer<TSkinMessageBox> FLast;
};

/// A window with its own engine holder and relay.
struct TWindowFixture {
    TSearchProgressRelay Relay;
    TSearchHolper Holder;
    TfrmTRKMain Window{&Holder, &Relay};

    TWindowFixture() {
        Window.show();
        if (!QTest::qWaitForWindowExposed(&Window))
            qWarning("the main window was not exposed");
    }
    template <class T> T* Control(const char* Name) {
        return Window.findChild<T*>(QLatin1String(Name));
    }
    /// A real scan of Folder by whole content, up to the result screen.
    bool Scan(const QString& Folder) {
        AppConfig.CompareMode = 2;
        AppConfig.includePath = {Folder.toStdString()};
        Window.btnCanceDelClick(); // from the start screen, so the result screen means this scan
        Window.StartSearch();
        return QTest::qWaitFor([&] { return Window.Face() == TfrmTRKMain::TFace::fcResult; },
                               20000);
    }
    /// Presses Delete and answers the question before the run with RunAnswer; its texts are
    /// kept in RunQuestions.
    bool Delete(TMsgDlgBtn RunAnswer = mbYes, bool DontShowAgain = false) {
        TBoxAnswerer run(RunAnswer, DontShowAgain, TBoxAnswerer::RunQuestion);
        QTest::mouseClick(Control<TSkinButton>("btnDel"), Qt::LeftButton);
        const bool ended = QTest::qWaitFor([&] { return !Window.DeletionRunning(); }, 20000);
        RunQuestions = run.Texts();
        return ended;
    }
    QStringList RunQuestions;
    QString RowPath(int Row) const {
        return QFile::decodeName(
            QByteArray::fromStdString(Window.FileModel()->ItemData(Row).DupFile->FileName()));
    }
    int RowOf(const QString& Path) const {
        for (int row = 0; row < Window.FileModel()->rowCount(); ++row)
            if (RowPath(row) == Path)
                return row;
        return -1;
    }
};

/// Sets a file's modification time to Day days after 2023-01-01.
inline void SetModified(const QString& Path, int Day) {
    QFile file(Path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime(QDate(2023, 1, 1).addDays(Day), QTime(12, 0)),
                     QFileDevice::FileModificationTime);
}

inline QByteArray ReadAll(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
