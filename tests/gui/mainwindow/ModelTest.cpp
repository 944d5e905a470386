// SPDX-License-Identifier: GPL-3.0-or-later
// The results list's model and the small pieces beside it: bands, group positions, checks,
// row removal, the item-model contract; the progress relay; the text helpers.
#include "FakeResult.h"
#include "GuiTestSupport.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "engine/SearchHolper.h"
#include "engine/SearchRequest.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/FilePropertiesDialog.h"
#include "gui/mainwindow/ScanProgress.h"
#include "gui/mainwindow/SearchProgressRelay.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The band colours each test starts with, in the packed form that ColorFromRef reads. The tests
// expect a row's group number modulo 2 to pick the colour: kColor1 for 0 and kColor2 for 1.
constexpr std::uint32_t kColor1 = 0x00EBEBEB;
constexpr std::uint32_t kColor2 = 0x00FEFEFE;

// Reads a row's band colour from column 0 through the model's own role, just as a delegate would.
QColor Band(const TFileListModel& Model, int Row) {
    return Model.data(Model.index(Row, 0), TFileListModel::BandColorRole).value<QColor>();
}

// Returns the row's GroupPositionRole as a plain int, so it can be compared with GroupFirst,
// GroupInside and GroupLast.
int Position(const TFileListModel& Model, int Row) {
    return Model.data(Model.index(Row, 0), TFileListModel::GroupPositionRole).toInt();
}

QString Text(const TFileListModel& Model, int Row, int Column) {
    return Model.data(Model.index(Row, Column), Qt::DisplayRole).toString();
}

/// Counts the relay's wake-up events that reach it.
class TEventCounter : public QObject {
public:
    // Counts the wake-up events delivered here. The relay tests compare it with how many messages
    // were posted to show how few wake-ups the relay sends.
    int Count = 0;

protected:
    // Only the relay's own event type is counted and consumed. Any other event goes on to
    // QObject::event so the object's ordinary handling keeps working.
    bool event(QEvent* Event) override {
        if (Event->type() != TSearchProgressRelay::EventType())
            return QObject::event(Event);
        ++Count;
        return true;
    }
};

} // namespace

// QtTest calls init before each slot, so every test gets a fresh fake result, a fresh model and a
// fresh model tester. The tester watches the model for the whole slot and fails it on any breach
// of the QAbstractItemModel contract.
class TFileListModelTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FResult = std::make_unique<TFakeResult>();
        FModel = std::make_unique<TFileListModel>();
        // The colours are set before any rows are loaded, so each band the tests read was chosen
        // with these two colours.
        FModel->SetGroupColors(kColor1, kColor2);
        // Attached right after the model is built, so the tester also checks the signals sent
        // while rows are loaded, removed and cleared.
        FTester = std::make_unique<QAbstractItemModelTester>(
            FModel.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Groups of 3, 2 and 2 files make 7 rows with group numbers 0,0,0,1,1,2,2. The band follows
    // the number's parity, so group 2 goes back to kColor1. Every row loads unticked and not
    // marked deleted.
    void bandsFollowTheGroupNumber() {
        FResult->AddGroup({"/a/x", "/b/x", "/c/x"});
        FResult->AddGroup({"/a/y", "/b/y"});
        FResult->AddGroup({"/a/z", "/b/z"});
        // LoadResults returns the number of rows it added, here 3 + 2 + 2 = 7.
        QCOMPARE(FModel->LoadResults(FResult->Result()), 7);
        QCOMPARE(FModel->rowCount(), 7);
        QCOMPARE(FModel->GroupsAdded(), 3u);
        const std::uint32_t groups[] = {0, 0, 0, 1, 1, 2, 2};
        for (int row = 0; row < 7; ++row) {
            QCOMPARE(FModel->ItemData(row).Group, groups[row]);
            QCOMPARE(Band(*FModel, row), ColorFromRef(groups[row] % 2 ? kColor2 : kColor1));
            QCOMPARE(FModel->data(FModel->index(row, 0), Qt::CheckStateRole).toInt(),
                     int(Qt::Unchecked));
            QVERIFY(!FModel->ItemData(row).Deleted);
        }
        // This pins ColorFromRef itself. Without it, the band checks above could pass even if both
        // sides converted the colour the same wrong way.
        QCOMPARE(ColorFromRef(kColor1), QColor(235, 235, 235));
    }

    // Folder rows show how many files each folder holds where file rows show the creation
    // time, and that column sorts by the count.
    void folderRowsShowAndSortByTheirFileCount() {
        // The second argument is the size given to each file of the group. Two groups give four
        // folder rows.
        FResult->AddGroup({"/a/big", "/b/big"}, 300);
        FResult->AddGroup({"/a/small", "/c/small"}, 30);
        // Maps each folder row's record to what it holds. Only the number of files matters here,
        // so each list repeats one pointer to the single record made below.
        TFolderContents contents;
        const TDuplicateResult& result = FResult->Result();
        const TDuplicateFile* file = &FResult->Add("/a/big/f", 1);
        // Both rows of group 0 hold 3 files and both rows of group 1 hold 12.
        for (const TDuplicateFile* row : result[0])
            contents[row].Files.assign(3, file);
        for (const TDuplicateFile* row : result[1])
            contents[row].Files.assign(12, file);
        // The contents are handed over before LoadResults, so the rows are loaded as folder rows
        // with their counts.
        FModel->SetFolderContents(&contents);
        QCOMPARE(FModel->LoadResults(result), 4);
        // For folder rows the colCreateDate column shows the file count instead of a date.
        const auto countAt = [&](int Row) {
            return FModel->data(FModel->index(Row, TFileListModel::colCreateDate), Qt::DisplayRole)
                .toString();
        };
        // Before any sort, row 0 is the first row of group 0, which holds 3 files.
        QCOMPARE(countAt(0), QStringLiteral("3"));
        // A descending sort on the count puts a 12-file row first. The 3-file rows end up last, at
        // row 3 of the 4.
        FModel->sort(TFileListModel::colCreateDate, Qt::DescendingOrder);
        QCOMPARE(countAt(0), QStringLiteral("12"));
        QCOMPARE(countAt(3), QStringLiteral("3"));
        // A new search's rows are files again.
        FModel->ClearFileList();
        // ClearFileList also drops the folder contents pointer, so the next load is treated as
        // file rows.
        QVERIFY(!FModel->FolderContents());
    }

    // Both colours are the same, so a group's edges cannot come from a change of colour. Groups of
    // 3 and 2 must still read First, Inside, Last and then First, Last.
    void groupPositionsMakeTheBrackets() {
        // Equal band colours must not merge neighbouring groups.
        FModel->SetGroupColors(kColor1, kColor1);
        FResult->AddGroup({"/a/x", "/b/x", "/c/x"});
        FResult->AddGroup({"/a/y", "/b/y"});
        FModel->LoadResults(FResult->Result());
        const int expected[] = {TFileListModel::GroupFirst, TFileListModel::GroupInside,
                                TFileListModel::GroupLast, TFileListModel::GroupFirst,
                                TFileListModel::GroupLast};
        for (int row = 0; row < 5; ++row)
            QCOMPARE(Position(*FModel, row), expected[row]);
    }

    // Three groups of two make six rows. Row 2 opens group 1 and is ticked, so removeRows(2, 2)
    // takes the whole group along with the only tick.
    void removingAGroupKeepsItsNeighboursApart() {
        FResult->AddGroup({"/a/x", "/b/x"});
        FResult->AddGroup({"/a/y", "/b/y"});
        FResult->AddGroup({"/a/z", "/b/z"});
        FModel->LoadResults(FResult->Result());
        FModel->SetChecked(2, true);
        QSignalSpy changed(FModel.get(), &TFileListModel::CheckedCountChanged);
        QVERIFY(FModel->removeRows(2, 2));
        QCOMPARE(FModel->rowCount(), 4);
        // Groups 0 and 2 carry the same colour and now stand side by side.
        QCOMPARE(Band(*FModel, 1), Band(*FModel, 2));
        QCOMPARE(Position(*FModel, 1), int(TFileListModel::GroupLast));
        QCOMPARE(Position(*FModel, 2), int(TFileListModel::GroupFirst));
        QCOMPARE(FModel->GetCheckedCount(), 0);
        // Removing the ticked row lowers the count from 1 to 0 and sends exactly one change
        // signal.
        QCOMPARE(changed.count(), 1);
        // Rows 3 and 4 would run past the four rows that are left, so the whole request is
        // refused.
        QVERIFY(!FModel->removeRows(3, 2));
    }

    // Ticks go through setData with CheckStateRole on column 0. Each real change sends one
    // CheckedCountChanged with the new count, so two ticks give two signals.
    void checksAreCounted() {
        FResult->AddGroup({"/a/x", "/b/x", "/c/x"});
        FModel->LoadResults(FResult->Result());
        QSignalSpy changed(FModel.get(), &TFileListModel::CheckedCountChanged);
        QVERIFY(FModel->setData(FModel->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(FModel->setData(FModel->index(2, 0), Qt::Checked, Qt::CheckStateRole));
        // Row 2 is already ticked, so ticking it again changes nothing and sends nothing.
        FModel->SetChecked(2, true); // no change, no signal
        // The check role is refused on any column but 0, matching the flags checked below.
        QVERIFY(!FModel->setData(FModel->index(1, 1), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(FModel->GetCheckedCount(), 2);
        QCOMPARE(changed.count(), 2);
        QVERIFY(FModel->flags(FModel->index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(FModel->flags(FModel->index(0, 1)) & Qt::ItemIsUserCheckable));
        // Clearing resets the rows, the tick count and the group counter, and sends a last signal
        // carrying 0.
        FModel->ClearFileList();
        QCOMPARE(FModel->rowCount(), 0);
        QCOMPARE(FModel->GetCheckedCount(), 0);
        QCOMPARE(FModel->GroupsAdded(), 0u);
        QCOMPARE(changed.last().at(0).toInt(), 0);
    }

    // One group of two files, each given the size 1536.
    void rowTexts() {
        FResult->AddGroup({"/README", "/home/ada/README"}, 1536);
        FModel->LoadResults(FResult->Result());
        // The name column shows only the last path component, and the folder column keeps its
        // trailing slash. A file at the root therefore shows "/" as its folder.
        QCOMPARE(Text(*FModel, 0, TFileListModel::colFileName), QStringLiteral("README"));
        QCOMPARE(Text(*FModel, 0, TFileListModel::colFolderName), QStringLiteral("/"));
        QCOMPARE(Text(*FModel, 1, TFileListModel::colFolderName), QStringLiteral("/home/ada/"));
        // The size and the two date columns must match the shared formatters exactly, so the model
        // adds no formatting of its own.
        QCOMPARE(Text(*FModel, 0, TFileListModel::colFileSize),
                 QString::fromStdString(FormatFileSize(1536)));
        QCOMPARE(Text(*FModel, 0, TFileListModel::colLastDate),
                 QString::fromStdString(DateTimeText(45001.0)));
        QCOMPARE(Text(*FModel, 0, TFileListModel::colCreateDate),
                 QString::fromStdString(DateTimeText(45000.5)));
        // The tooltip carries the whole path, which the narrow columns may cut off.
        QCOMPARE(FModel->data(FModel->index(1, 0), Qt::ToolTipRole).toString(),
                 QStringLiteral("/home/ada/README"));
    }

    // What a row shows of a name that hides what it is; the record keeps the real bytes.
    void namesShowHiddenCharacters_data() {
        // Each row gives the raw path bytes and the expected name and folder texts. Hidden format
        // characters and line breaks show as <U+XXXX>, bytes that are not valid UTF-8 show as
        // \xHH, and ordinary non-ASCII text is left as it is.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("override") << QByteArray("/dl/rtl\u202Etxt.exe")
                                  << QStringLiteral("rtl<U+202E>txt.exe") << QStringLiteral("/dl/");
        QTest::newRow("line break in folder")
            << QByteArray("/a\nb/\u2067x") << QStringLiteral("<U+2067>x")
            << QStringLiteral("/a<U+000A>b/");
        QTest::newRow("not UTF-8") << QByteArray("/caf\xE9/\xFFz") << QStringLiteral("\\xFFz")
                                   << QStringLiteral("/caf\\xE9/");
        QTest::newRow("ordinary") << QByteArray("/Grüße/日本 (1).txt")
                                  << QStringLiteral("日本 (1).txt") << QStringLiteral("/Grüße/");
    }
    void namesShowHiddenCharacters() {
        QFETCH(QByteArray, path);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        // The path becomes the first file of a two-file group, so it lands on row 0.
        FResult->AddGroup({path.constData(), "/other"});
        FModel->LoadResults(FResult->Result());
        QCOMPARE(Text(*FModel, 0, TFileListModel::colFileName), name);
        QCOMPARE(Text(*FModel, 0, TFileListModel::colFolderName), folder);
        // The tooltip is built from the same escaped pieces, so it equals folder plus name.
        QCOMPARE(FModel->data(FModel->index(0, 0), Qt::ToolTipRole).toString(), folder + name);
        // Escaping only changes what is displayed. The record still returns exactly the bytes it
        // was given.
        QCOMPARE(QByteArray::fromStdString(FModel->ItemRows()[0].DupFile->FileName()), path);
    }

    void headersAndGroupAppends() {
        // With no captions set, column 1 shows the default "Path".
        QCOMPARE(FModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Path"));
        QSignalSpy headers(FModel.get(), &QAbstractItemModel::headerDataChanged);
        // A full list of seven captions replaces them all with a single headerDataChanged.
        // colSimilarity takes the seventh caption, "G".
        FModel->SetHeaderTexts({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                                QStringLiteral("G")});
        QCOMPARE(headers.count(), 1);
        QCOMPARE(FModel->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("E"));
        QCOMPARE(FModel->headerData(TFileListModel::colSimilarity, Qt::Horizontal, Qt::DisplayRole)
                     .toString(),
                 QStringLiteral("G"));
        // A list short of a caption is refused whole.
        FModel->SetHeaderTexts({QStringLiteral("a"), QStringLiteral("b")});
        // The two-item list was refused, so no second signal was sent and the captions stay as set
        // before.
        QCOMPARE(headers.count(), 1);
        FResult->AddGroup({"/a/x", "/b/x"});
        FResult->AddGroup({"/a/y", "/b/y"});
        // Groups can also be appended one at a time. Each call counts one group, so the second
        // group's rows get group number 1.
        FModel->AddGroupItems(FResult->Result()[0]);
        FModel->AddGroupItems(FResult->Result()[1]);
        QCOMPARE(FModel->GroupsAdded(), 2u);
        // Row 2 is the first row of group 1, which is odd, so it takes kColor2.
        QCOMPARE(Band(*FModel, 2), ColorFromRef(kColor2));
    }

private:
    // Members are destroyed in reverse order. The tester goes first, then the model, then the
    // records that the model's rows point to.
    std::unique_ptr<TFakeResult> FResult;
    std::unique_ptr<TFileListModel> FModel;
    std::unique_ptr<QAbstractItemModelTester> FTester;
};

// The program's own properties dialog shows a name as the list does.
class TFilePropertiesDialogTest : public QObject {
    Q_OBJECT
private slots:
    // A real file is made whose folder name and file name both hold invisible format characters.
    // The dialog must show them escaped, as the list does.
    void nameAndFolderShowHiddenCharacters() {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/in\u202Dside");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/rtl\u202Etxt.exe");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("12345");
        file.close();
        // The dialog takes the encoded bytes that the file system uses, not a QString.
        const TFilePropertiesDialog dialog(QFile::encodeName(path));
        // The dialog's values are looked up by caption. The test builds each caption the way the
        // program does, through GetLangText with its English default.
        const auto caption = [](const char* Key, const char* Default) {
            return GetLangText(QStringLiteral("Message"), QLatin1String(Key),
                               QLatin1String(Default));
        };
        QCOMPARE(dialog.Value(caption("FileName", "File Name")),
                 QStringLiteral("rtl<U+202E>txt.exe"));
        QCOMPARE(dialog.Value(caption("FolderName", "Path")),
                 root.path() + QStringLiteral("/in<U+202D>side"));
        // The real file was read.
        QVERIFY(!dialog.Value(caption("FileSize", "File Size")).isEmpty());
    }

    // No QString names a file whose name is not UTF-8; its bytes still reach it.
    void aNameThatIsNotUtf8IsStillRead() {
        QTemporaryDir root;
        // These bytes are not valid UTF-8, so no QString can name the file. It is made with POSIX
        // open and write on the raw path, and O_EXCL makes sure the file is new.
        const QByteArray path = QFile::encodeName(root.path()) + "/bad\xFF\xFEname";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "1234567", 7), ssize_t(7));
        ::close(fd);
        const TFilePropertiesDialog dialog(path);
        const QString size = dialog.Value(GetLangText(
            QStringLiteral("Message"), QStringLiteral("FileSize"), QStringLiteral("File Size")));
        // Seven bytes were written, so the size text begins with 7. That proves the dialog read
        // the file through its raw bytes.
        QVERIFY2(size.startsWith(u'7'), qPrintable(size));
        const QString name = dialog.Value(GetLangText(
            QStringLiteral("Message"), QStringLiteral("FileName"), QStringLiteral("File Name")));
        // The bad bytes must appear escaped between the readable parts, never as replacement
        // characters.
        QVERIFY2(name.startsWith(QStringLiteral("bad")) && name.endsWith(QStringLiteral("name")) &&
                     !name.contains(QChar::ReplacementCharacter),
                 qPrintable(name));
    }
};

class TSearchProgressRelayTest : public QObject {
    Q_OBJECT
private slots:
    // Every message here is posted before any event is delivered, so the relay sends one wake-up
    // in all. Runs of one phase are folded into a single item that keeps the last message and
    // counts the run.
    void foldsRunsAndKeepsOrder() {
        TEventCounter target;
        TSearchProgressRelay relay;
        relay.Attach(&target);
        relay.PostSearchProgress({spStart, 0, {}});
        relay.PostSearchProgress({spBeginCountFiles, 0, {}});
        for (int n = 1; n <= 1000; ++n)
            relay.PostSearchProgress({spCountFiles, n, {}});
        relay.PostSearchProgress({spEndCountFiles, 40, {}});
        relay.PostSearchProgress({spBeginHash, 40, {}});
        for (int n = 1; n <= 40; ++n)
            relay.PostSearchProgress({spHashFile, 0, "/f" + std::to_string(n)});
        for (TSearchPhase phase : {spEndHash, spBeginCountResult, spEndCountResult, spFinish})
            relay.PostSearchProgress({phase, 0, {}});
        // This delivers only the events queued for the target, so Count shows how many wake-ups
        // the posts above made.
        QCoreApplication::sendPostedEvents(&target);
        QCOMPARE(target.Count, 1);

        const std::vector<TSearchProgressItem> items = relay.TakePending();
        const TSearchPhase phases[] = {
            spStart,    spBeginCountFiles, spCountFiles,       spEndCountFiles,  spBeginHash,
            spHashFile, spEndHash,         spBeginCountResult, spEndCountResult, spFinish};
        QCOMPARE(items.size(), std::size(phases));
        for (std::size_t n = 0; n < items.size(); ++n)
            QCOMPARE(items[n].Message.Phase, phases[n]);
        // The 1000 spCountFiles messages become one item with the last Value, 1000, and a Count of
        // 1000.
        QCOMPARE(items[2].Message.Value, 1000);
        QCOMPARE(items[2].Count, 1000);
        // The 40 spHashFile messages likewise become one item holding the last path, "/f40", and a
        // Count of 40.
        QCOMPARE(items[5].Message.Text, std::string("/f40"));
        QCOMPARE(items[5].Count, 40);
        // TakePending empties the queue, so a second call returns nothing.
        QVERIFY(relay.TakePending().empty());
    }

    // The first two posts share one wake-up. Once they are taken, the next post must send a new
    // wake-up, which brings Count to 2.
    void wakesAgainAfterTaking() {
        TEventCounter target;
        TSearchProgressRelay relay;
        relay.Attach(&target);
        relay.PostSearchProgress({spStart, 0, {}});
        relay.PostSearchProgress({spBeginCountFiles, 0, {}});
        QCoreApplication::sendPostedEvents(&target);
        QCOMPARE(relay.TakePending().size(), 2u);
        relay.PostSearchProgress({spFinish, 0, {}});
        QCoreApplication::sendPostedEvents(&target);
        QCOMPARE(target.Count, 2);
    }

    void detachedRelayDropsEverything() {
        TEventCounter target;
        TSearchProgressRelay relay;
        relay.Attach(&target);
        relay.PostSearchProgress({spStart, 0, {}});
        // After Detach the relay drops both what is pending and anything posted later.
        relay.Detach();
        relay.PostSearchProgress({spFinish, 0, {}});
        QCoreApplication::sendPostedEvents(&target);
        QVERIFY(relay.TakePending().empty());
        // The event posted before Detach may still arrive; none after it.
        QVERIFY(target.Count <= 1);
    }

    // A worker posts 2,000,003 messages while the main thread drains them. Summing the spHashFile
    // counts must give exactly kFiles, so folding loses nothing. The wake-ups must stay below 2 *
    // 1000000 / 100 = 20000.
    void aMillionMessagesFromAnotherThread() {
        TEventCounter target;
        TSearchProgressRelay relay;
        relay.Attach(&target);
        constexpr int kFiles = 1000000;
        std::thread worker([&] {
            relay.PostSearchProgress({spStart, 0, {}});
            for (int n = 1; n <= kFiles; ++n)
                relay.PostSearchProgress({spCountFiles, n, {}});
            relay.PostSearchProgress({spEndCountFiles, kFiles, {}});
            for (int n = 1; n <= kFiles; ++n)
                relay.PostSearchProgress({spHashFile, 0, "/f"});
            relay.PostSearchProgress({spFinish, 0, {}});
        });
        std::int64_t hashed = 0;
        std::vector<TSearchPhase> order;
        bool finished = false;
        // Each pass delivers any wake-up and takes whatever is queued. A take may come back empty
        // while the worker keeps posting.
        while (!finished) {
            QCoreApplication::sendPostedEvents(&target);
            for (const TSearchProgressItem& item : relay.TakePending()) {
                if (item.Message.Phase == spHashFile)
                    hashed += item.Count;
                // A long phase may arrive split over several takes, so only a change of phase is
                // recorded.
                if (order.empty() || order.back() != item.Message.Phase)
                    order.push_back(item.Message.Phase);
                finished = item.Message.Phase == spFinish;
            }
        }
        // The join waits until spFinish has been seen, so the worker has posted everything by
        // then.
        worker.join();
        QCOMPARE(hashed, kFiles);
        const std::vector<TSearchPhase> expected = {spStart, spCountFiles, spEndCountFiles,
                                                    spHashFile, spFinish};
        QCOMPARE(order, expected);
        QVERIFY(target.Count < 2 * kFiles / 100);
    }

    // Two large copies compared whole: once both have started, the bar is far from full and
    // time is left; it fills only as their bytes are read.
    void progressFollowsTheBytesRead() {
        QTemporaryDir dir;
        // 4 << 20 gives 4194304 bytes. Two equal copies in folders a and b make one duplicate
        // group that must be hashed in full.
        const QByteArray big(4 << 20, 'q');
        for (const char* name : {"a/big.bin", "b/big.bin"}) {
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(QLatin1String(name))).path()));
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(big), qint64(big.size()));
        }
        // The search posts from its own thread, so each message is stored under the lock.
        struct TRecorder final : TSearchProgressReceiver {
            std::mutex Lock;
            std::vector<TSearchMessage> Messages;
            void PostSearchProgress(TSearchMessage Message) override {
                const std::lock_guard lock(Lock);
                Messages.push_back(std::move(Message));
            }
        } recorder;
        TSearchHolper holder;
        TSearchRequest request;
        request.Mode = dtMd5;
        request.Locations = {dir.path().toStdString()};
        QCOMPARE(holder.FindDuplicateFiles(&recorder, request), 0u);
        // WaitForSearch returns once the search has ended, so the recorder is no longer written to
        // by the time it is read below.
        holder.WaitForSearch();
        QCOMPARE(holder.DuplicateResult()->size(), std::size_t(1));

        const auto& messages = recorder.Messages;
        // Finds the last spHashFile message. From that point both copies have been announced and
        // only their bytes are still to come.
        std::size_t lastFile = 0;
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i].Phase == spHashFile)
                lastFile = i;
        QVERIFY(lastFile > 0);
        TScanProgress progress;
        // The recorded messages are replayed into a fresh progress, one by one, with a clock the
        // test moves by hand.
        progress.Reset(true);
        std::int64_t now = 0;
        int readMessages = 0;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // Each message is passed with a count of 1 and the bytes it reports.
            progress.Take({messages[i], 1, messages[i].Bytes}, now);
            readMessages += i > lastFile && messages[i].Phase == spHashBytes ? 1 : 0;
            if (i == lastFile) {
                // The clock moves to 2000 before the text is read. After that, the remaining time
                // must not read " 0:00".
                now = 2000;
                // With both files started but none of their bytes read, the bar must stay below a
                // tenth of its maximum.
                QVERIFY2(progress.BarValue() < progress.BarMaximum() / 10,
                         qPrintable(QString::number(progress.BarValue())));
                QVERIFY(!progress.Text(now).contains(QStringLiteral(" 0:00")));
            }
            if (messages[i].Phase == spEndHash)
                break;
            // This is checked only while comparing, and only while another spHashBytes message
            // follows, because the last one may fill the bar.
            if (progress.Comparing() && i > lastFile && i + 1 < messages.size() &&
                messages[i + 1].Phase == spHashBytes)
                QVERIFY(progress.BarValue() < progress.BarMaximum()); // not full before the end
        }
        QVERIFY(readMessages > 1);
        // All 2 × 4194304 = 8388608 bytes are counted, and the total agrees with them.
        QCOMPARE(progress.BytesDone(), 2 * std::int64_t(big.size()));
        QCOMPARE(progress.BytesDone(), progress.BytesTotal());
    }
};

TARNWICK_GUI_TEST_MAIN(TFileListModelTest, TFilePropertiesDialogTest, TSearchProgressRelayTest)

#include "ModelTest.moc"
