// SPDX-License-Identifier: GPL-3.0-or-later
// Every language at the windows' usual sizes: no caption, count or column cut short. A
// control is cut when it is narrower than its text needs, a wrapped text when it is lower
// than its lines need, a one-line text when it is shortened with "…".
#include "DeleteTestSupport.h"
#include "WindowTests.h"
#include "gui/backup/frmBackup.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/settings/frmDFSettings.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinLabel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

QString Name(const QWidget* Control) {
    return Control->objectName().isEmpty() ? QString::fromLatin1(Control->metaObject()->className())
                                           : Control->objectName();
}

/// The visible controls of Root whose text does not show whole, each with its text.
QStringList CutTexts(QWidget* Root) {
    QStringList cut;
    const auto report = [&](const QWidget* Control, const QString& Text) {
        cut << Name(Control) + QStringLiteral(": ") + Text;
    };
    for (QWidget* control : Root->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(Root) || control->width() <= 0)
            continue;
        if (auto* label = qobject_cast<TSkinLabel*>(control)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                if (label->height() < label->heightForWidth(label->width()))
                    report(label, label->text());
            } else if (label->ElideMode() != Qt::ElideNone
                           ? label->Elided()
                           : label->width() < label->sizeHint().width()) {
                report(label, label->text());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
                report(button, button->text());
        } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
            // A hint in an empty field is all the user has to go by.
            const int room = field->width() - field->textMargins().left() -
                             field->textMargins().right() - 20; // padding and border
            if (field->text().isEmpty() && !field->placeholderText().isEmpty() &&
                field->fontMetrics().horizontalAdvance(field->placeholderText()) > room)
                report(field, field->placeholderText());
        } else if (auto* combo = qobject_cast<TSkinComboBox*>(control)) {
            if (combo->width() < combo->sizeHint().width())
                report(combo, combo->currentText());
        } else if (auto* header = qobject_cast<QHeaderView*>(control)) {
            for (int section = 0; section < header->count(); ++section) {
                const QString text =
                    header->model()->headerData(section, Qt::Horizontal).toString();
                if (!header->isSectionHidden(section) &&
                    header->fontMetrics().horizontalAdvance(text) + 8 >
                        header->sectionSize(section))
                    report(header, text);
            }
        }
    }
    return cut;
}

/// The texts of Columns in the first rows of View that do not fit their column, less the
/// Inset its rows draw their texts within.
QStringList CutCells(QAbstractItemView* View, std::initializer_list<int> Columns, int Inset = 2) {
    QStringList cut;
    QAbstractItemModel* model = View->model();
    for (int row = 0; row < std::min(model->rowCount(), 20); ++row)
        for (int column : Columns) {
            const QString text = model->index(row, column).data().toString();
            const int room = View->visualRect(model->index(row, column)).width();
            if (View->fontMetrics().horizontalAdvance(text) + Inset > room)
                cut << text;
        }
    return cut;
}

} // namespace

// A new text lays its window out again at the next turn of the event loop: the check waits
// for that before it reports what is cut.
#define VERIFY_SHOWN_WHOLE(Texts)                                                                  \
    do {                                                                                           \
        QStringList cut_;                                                                          \
        QTRY_VERIFY2_WITH_TIMEOUT((cut_ = (Texts)).isEmpty(), qPrintable(cut_.join(u'\n')), 2000); \
    } while (false)

class TTextFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        FTree = std::make_unique<TTempTree>();
        FTree->Write(QStringLiteral("Pictures/2023/IMG_2041.jpg"), QByteArray(240000, 'p'));
        FTree->Write(QStringLiteral("Desktop/IMG_2041 (copy).jpg"), QByteArray(240000, 'p'));
        FTree->Write(QStringLiteral("Documents/letter.odt"), QByteArray(2100, 'l'));
        FTree->Write(QStringLiteral("Downloads/letter.odt"), QByteArray(2100, 'l'));
        FTree->Write(QStringLiteral("backups/TRK46358.3847222222.bak"), QByteArray(183000, 'z'));
    }
    void cleanupTestCase() {
        SwitchLanguage("English");
        FTree.reset();
    }

    void everyTextShowsWhole_data() {
        QTest::addColumn<QString>("language");
        for (const TLanguageEntry& language : ListLanguages())
            QTest::newRow(language.BaseName.c_str()) << QString::fromStdString(language.BaseName);
    }
    void everyTextShowsWhole() {
        QFETCH(QString, language);
        TWindowFixture f;
        SwitchLanguage(language.toStdString());
        f.Window.resize(TImgData::Instance().Metrics().MainWindowSize);
        auto* modeBox = f.Control<TSkinComboBox>("cbbMode");
        for (int mode = 0; mode < modeBox->count(); ++mode) {
            modeBox->setCurrentIndex(mode);
            VERIFY_SHOWN_WHOLE(CutTexts(&f.Window));
        }

        QVERIFY(f.Scan(FTree->Path()));
        f.Window.FileModel()->SetChecked(1, true);
        VERIFY_SHOWN_WHOLE(CutTexts(&f.Window) +
                           CutCells(f.Window.FileView(),
                                    {TFileListModel::colFileSize, TFileListModel::colLastDate,
                                     TFileListModel::colCreateDate},
                                    TImgData::Instance().Metrics().RowPadding + 4));

        for (TSettingsPage page :
             {TSettingsPage::spPath, TSettingsPage::spAdv, TSettingsPage::spSys}) {
            TAppConfig config = AppConfig;
            TfrmDFSettings settings(page, config, &f.Window);
            settings.show();
            QVERIFY(QTest::qWaitForWindowExposed(&settings));
            VERIFY_SHOWN_WHOLE(CutTexts(&settings));
        }

        AppConfig.backPath = (FTree->Path() + QStringLiteral("/backups")).toStdString();
        TfrmBackup backup(&f.Window);
        backup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backup));
        VERIFY_SHOWN_WHOLE(CutTexts(&backup) + CutCells(backup.FileList(), {0, 1}));
    }

private:
    std::unique_ptr<TTempTree> FTree;
};

int RunTextFitTests(int argc, char* argv[]) {
    TTextFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TextFitTest.moc"
