// SPDX-License-Identifier: GPL-3.0-or-later
// The results list's order, filter, protection and totals: whatever the order or the filter,
// the rows of a group stay together, the bands alternate, and the rows handed to the rules
// and the deletion run keep their load order with hidden and protected rows marked.
#include "gui/mainwindow/FileListModel.h"

#include "FakeResult.h"
#include "GuiTestSupport.h"
#include "app/results/SelectionRules.h"
#include "engine/PictureHash.h"
#include "gui/mainwindow/ResultsView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <set>

namespace {

QStringList L(std::initializer_list<const char*> Texts) {
    QStringList list;
    for (const char* text : Texts)
        list << QString::fromUtf8(text);
    return list;
}

struct TFileEntry {
    const char* Path;
    std::int64_t Size;
    double LastTime;
};

/// Three groups with sizes, names and times that put them in a different order under each
/// sort key; the load order is by size, as the search delivers it.
void AddFixture(TFakeResult& Result) {
    const std::vector<std::vector<TFileEntry>> groups = {
        {{"/home/b/m.txt", 10, 45003}, {"/home/a/z.txt", 10, 45001}},
        {{"/srv/f/y.log", 50, 45002}, {"/srv/g/x.log", 50, 45005}},
        {{"/data/c/a.iso", 100, 45004},
         {"/data/d/b.iso", 100, 45000},
         {"/home/e/c.iso", 100, 45006}},
    };
    for (const auto& entries : groups) {
        TDuplicateGroup group;
        for (const TFileEntry& entry : entries) {
            TDuplicateFile& file = Result.Add(entry.Path, entry.Size);
            file.LastTime = entry.LastTime;
            file.CreateTime = 46000 - entry.LastTime;
            group.push_back(&file);
        }
        Result.Result().push_back(std::move(group));
    }
}

QStringList ShownPaths(const TFileListModel& Model) {
    QStringList paths;
    for (int row = 0; row < Model.rowCount(); ++row)
        paths << QString::fromStdString(Model.ItemData(row).DupFile->FileName());
    return paths;
}

/// The rows of each group stand together, the brackets say so, and neighbouring groups never
/// share a band colour.
void VerifyGroupsIntact(const TFileListModel& Model) {
    std::set<std::uint32_t> seen;
    for (int row = 0; row < Model.rowCount(); ++row) {
        const std::uint32_t group = Model.ItemData(row).Group;
        const bool startsGroup = row == 0 || Model.ItemData(row - 1).Group != group;
        const bool endsGroup =
            row + 1 == Model.rowCount() || Model.ItemData(row + 1).Group != group;
        if (startsGroup) {
            QVERIFY2(seen.insert(group).second, "a group is split");
            if (row > 0)
                QVERIFY(Model.data(Model.index(row, 0), TFileListModel::BandColorRole) !=
                        Model.data(Model.index(row - 1, 0), TFileListModel::BandColorRole));
        }
        const int position =
            Model.data(Model.index(row, 0), TFileListModel::GroupPositionRole).toInt();
        const int expected = startsGroup && endsGroup ? TFileListModel::GroupSingle
                             : startsGroup            ? TFileListModel::GroupFirst
                             : endsGroup              ? TFileListModel::GroupLast
                                                      : TFileListModel::GroupInside;
        QCOMPARE(position, expected);
    }
}

} // namespace

class TResultsOrderTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FResult = std::make_unique<TFakeResult>();
        AddFixture(*FResult);
        FModel = std::make_unique<TFileListModel>();
        FModel->SetGroupColors(0x00EBEBEB, 0x00FEFEFE);
        FTester = std::make_unique<QAbstractItemModelTester>(
            FModel.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(FModel->LoadResults(FResult->Result()), 7);
    }

    void sortingKeepsGroupsTogether_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("order");
        const QStringList loaded =
            L({"/home/b/m.txt", "/home/a/z.txt", "/srv/f/y.log", "/srv/g/x.log", "/data/c/a.iso",
               "/data/d/b.iso", "/home/e/c.iso"});
        QTest::newRow("none: the search's order")
            << int(TFileListModel::SortNone) << false << loaded;
        QTest::newRow("name, rows sorted within the group and groups by their first")
            << int(TFileListModel::colFileName) << false
            << L({"/data/c/a.iso", "/data/d/b.iso", "/home/e/c.iso", "/home/b/m.txt",
                  "/home/a/z.txt", "/srv/g/x.log", "/srv/f/y.log"});
        QTest::newRow("folder descending")
            << int(TFileListModel::colFolderName) << true
            << L({"/srv/g/x.log", "/srv/f/y.log", "/home/e/c.iso", "/data/d/b.iso", "/data/c/a.iso",
                  "/home/b/m.txt", "/home/a/z.txt"});
        QTest::newRow("size descending")
            << int(TFileListModel::colFileSize) << true
            << L({"/data/c/a.iso", "/data/d/b.iso", "/home/e/c.iso", "/srv/f/y.log", "/srv/g/x.log",
                  "/home/b/m.txt", "/home/a/z.txt"});
        QTest::newRow("modified") << int(TFileListModel::colLastDate) << false
                                  << L({"/data/d/b.iso", "/data/c/a.iso", "/home/e/c.iso",
                                        "/home/a/z.txt", "/home/b/m.txt", "/srv/f/y.log",
                                        "/srv/g/x.log"});
        QTest::newRow("created descending is modified ascending here")
            << int(TFileListModel::colCreateDate) << true
            << L({"/data/d/b.iso", "/data/c/a.iso", "/home/e/c.iso", "/home/a/z.txt",
                  "/home/b/m.txt", "/srv/f/y.log", "/srv/g/x.log"});
        QTest::newRow("space wasted, largest first")
            << int(TFileListModel::SortByWasted) << true
            << L({"/data/c/a.iso", "/data/d/b.iso", "/home/e/c.iso", "/srv/f/y.log", "/srv/g/x.log",
                  "/home/b/m.txt", "/home/a/z.txt"});
        QTest::newRow("space wasted, smallest first")
            << int(TFileListModel::SortByWasted) << false << loaded;
    }
    void sortingKeepsGroupsTogether() {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QStringList, order);
        const std::vector<TItemRow> before = FModel->ItemRows();
        // A selected row stays selected on the same file.
        QPersistentModelIndex selected = FModel->index(4, 0);
        FModel->sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(ShownPaths(*FModel), order);
        VerifyGroupsIntact(*FModel);
        QCOMPARE(QString::fromStdString(FModel->ItemData(selected.row()).DupFile->FileName()),
                 QStringLiteral("/data/c/a.iso"));
        // The rules and the run see the rows as loaded, whatever is shown.
        const std::vector<TItemRow> after = FModel->ItemRows();
        QCOMPARE(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].DupFile, before[i].DupFile);
    }

    void filterHidesRowsAndEmptyGroups_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("text in the folder, any case")
            << QStringLiteral("HOME/") << L({"/home/b/m.txt", "/home/a/z.txt", "/home/e/c.iso"});
        QTest::newRow("text across folder and name")
            << QStringLiteral("c/a.i") << L({"/data/c/a.iso"});
        QTest::newRow("mask on the name")
            << QStringLiteral("*.log") << L({"/srv/f/y.log", "/srv/g/x.log"});
        QTest::newRow("mask on the whole path")
            << QStringLiteral("/data/*") << L({"/data/c/a.iso", "/data/d/b.iso"});
        QTest::newRow("single-character mask")
            << QStringLiteral("?.txt") << L({"/home/b/m.txt", "/home/a/z.txt"});
        QTest::newRow("nothing matches") << QStringLiteral("nowhere") << L({});
        QTest::newRow("blank shows all")
            << QStringLiteral("  ")
            << L({"/home/b/m.txt", "/home/a/z.txt", "/srv/f/y.log", "/srv/g/x.log", "/data/c/a.iso",
                  "/data/d/b.iso", "/home/e/c.iso"});
    }
    void filterHidesRowsAndEmptyGroups() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        // Tick everything first: what the filter hides keeps its tick but leaves the count.
        std::vector<TItemRow> all = FModel->ItemRows();
        for (TItemRow& row : all)
            row.Checked = true;
        FModel->ApplyChecks(all);
        FModel->SetFilter(filter);
        QCOMPARE(ShownPaths(*FModel), shown);
        VerifyGroupsIntact(*FModel);
        const std::vector<TItemRow> rows = FModel->ItemRows();
        QCOMPARE(rows.size(), std::size_t(7));
        for (const TItemRow& row : rows) {
            const bool isShown = shown.contains(QString::fromStdString(row.DupFile->FileName()));
            QCOMPARE(row.Hidden, !isShown);
            QVERIFY(row.Checked);
        }
        QCOMPARE(FModel->GetCheckedCount(), int(shown.size()));
        QCOMPARE(FModel->Totals().HiddenChecked, std::int64_t(7 - shown.size()));
        // Sorting a filtered list keeps the filter.
        FModel->sort(TFileListModel::colFileName, Qt::AscendingOrder);
        QCOMPARE(FModel->rowCount(), int(shown.size()));
        VerifyGroupsIntact(*FModel);
    }

    // Whatever a rule asks, hidden, protected and changed rows end unticked.
    void rulesNeverTickHiddenOrProtectedRows_data() {
        QTest::addColumn<int>("rule");
        QTest::newRow("keep the newest") << int(krLastWrite);
        QTest::newRow("keep the shortest path") << int(krShortestPath);
        QTest::newRow("invert") << 0;
        QTest::newRow("all but the first") << -1;
    }
    void rulesNeverTickHiddenOrProtectedRows() {
        QFETCH(int, rule);
        FModel->SetFilter(QStringLiteral("*.iso"));             // hides the first two groups
        FModel->SetProtectedFolders({std::string("/data/c/")}); // a.iso
        FModel->SetChanged(6, true);                            // c.iso
        std::vector<TItemRow> rows = FModel->ItemRows();
        if (rule > 0)
            KeepOne(rows, static_cast<TKeepOneRule>(rule), krFirstWrite);
        else if (rule == 0)
            InvertSelection(rows);
        else
            TickAllButFirst(rows);
        // Even a caller that ticks everything by hand cannot get past the model.
        if (rule == 0)
            for (TItemRow& row : rows)
                row.Checked = true;
        FModel->ApplyChecks(rows);
        const std::vector<TItemRow> after = FModel->ItemRows();
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool untouchable = i != 5; // b.iso is the one shown, free row
            if (untouchable)
                QVERIFY2(!after[i].Checked, after[i].DupFile->FileName().c_str());
        }
        QVERIFY(after[4].Protected);
        QVERIFY(after[6].Protected);
        QVERIFY(after[0].Hidden);
    }

    void protectedRowsRefuseAHandTick() {
        FModel->SetChecked(0, true);
        QCOMPARE(FModel->GetCheckedCount(), 1);
        FModel->SetProtectedFolders({std::string("/home/b")});
        QCOMPARE(FModel->GetCheckedCount(), 0);
        QVERIFY(FModel->data(FModel->index(0, 0), TFileListModel::ProtectedRole).toBool());
        QVERIFY(!(FModel->flags(FModel->index(0, 0)) & Qt::ItemIsUserCheckable));
        QVERIFY(!FModel->setData(FModel->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        FModel->SetCheckedRange(0, 6, true);
        QVERIFY(!FModel->IsChecked(0));
        QCOMPARE(FModel->GetCheckedCount(), 6);
        // A folder whose name merely begins like the protected one protects nothing.
        FModel->SetProtectedFolders({std::string("/home/b/m")});
        QVERIFY(!FModel->data(FModel->index(0, 0), TFileListModel::ProtectedRole).toBool());
        // Rows loaded later are protected too.
        FModel->SetProtectedFolders({std::string("/late")});
        TFakeResult late;
        late.AddGroup({"/late/x", "/other/x"});
        FModel->LoadResults(late.Result());
        QVERIFY(FModel->ItemRows()[7].Protected);
        QVERIFY(!FModel->ItemRows()[8].Protected);
    }

    void totalsFollowChecksAndFilter() {
        QSignalSpy changed(FModel.get(), &TFileListModel::TotalsChanged);
        TResultTotals totals = FModel->Totals();
        QCOMPARE(totals.Groups, 3);
        QCOMPARE(totals.Files, 7);
        QCOMPARE(totals.Wasted, 10 + 50 + 200);
        QCOMPARE(totals.Checked, 0);
        FModel->SetChecked(4, true);
        FModel->SetChecked(0, true);
        totals = FModel->Totals();
        QCOMPARE(totals.Checked, 2);
        QCOMPARE(totals.CheckedBytes, 110);
        QVERIFY(changed.count() >= 2);
        FModel->SetFilter(QStringLiteral("/data/"));
        totals = FModel->Totals();
        QCOMPARE(totals.Groups, 1);
        QCOMPARE(totals.Files, 2);
        QCOMPARE(totals.Wasted, 100);
        QCOMPARE(totals.Checked, 1);
        QCOMPARE(totals.CheckedBytes, 100);
        QCOMPARE(totals.HiddenChecked, 1);
        FModel->SetFilter(QString());
        totals = FModel->Totals();
        QCOMPARE(totals.Checked, 2);
        QCOMPARE(totals.CheckedBytes, 110);
        QCOMPARE(totals.HiddenChecked, 0);
    }

    // A hidden row keeps its tick through every rule and tick command while hidden, and
    // shows it again when the filter goes; the protected and changed rows still lose theirs.
    void hiddenTicksOutliveRulesAndComeBack_data() {
        QTest::addColumn<int>("rule");
        QTest::newRow("keep the newest") << int(krLastWrite);
        QTest::newRow("invert") << 0;
        QTest::newRow("all but the first") << -1;
        QTest::newRow("untick the shown range") << -2;
    }
    void hiddenTicksOutliveRulesAndComeBack() {
        QFETCH(int, rule);
        std::vector<TItemRow> all = FModel->ItemRows();
        for (TItemRow& row : all)
            row.Checked = true;
        FModel->ApplyChecks(all);
        FModel->SetFilter(QStringLiteral("*.iso")); // hides rows 0 to 3
        std::vector<TItemRow> rows = FModel->ItemRows();
        if (rule > 0)
            KeepOne(rows, static_cast<TKeepOneRule>(rule), krFirstWrite);
        else if (rule == 0)
            InvertSelection(rows);
        else if (rule == -1)
            TickAllButFirst(rows);
        if (rule == -2)
            FModel->SetCheckedRange(0, FModel->rowCount() - 1, false);
        else
            FModel->ApplyChecks(rows);
        FModel->SetProtectedFolders({std::string("/srv/f/")}); // y.log, hidden and ticked
        const std::vector<TItemRow> after = FModel->ItemRows();
        for (std::size_t i = 0; i < 4; ++i)
            QCOMPARE(after[i].Checked, i != 2);
        QCOMPARE(FModel->Totals().HiddenChecked, 3);
        FModel->SetFilter(QString());
        QCOMPARE(FModel->Totals().HiddenChecked, 0);
        for (std::size_t i = 0; i < 4; ++i)
            QCOMPARE(FModel->IsChecked(FModel->RowOfIndex(i)), i != 2);
    }

    // The run reports rows by their load position; the sorted list removes the right ones.
    void deletedRowsLeaveASortedList() {
        FModel->sort(TFileListModel::SortByWasted, Qt::DescendingOrder);
        FModel->SetDeleted(5, true); // /data/d/b.iso
        FModel->SetDeleted(1, true); // /home/a/z.txt
        FModel->SetFailure(2, QStringLiteral("busy"));
        // m.txt, left alone in its group, goes too: it is no duplicate any more.
        QCOMPARE(FModel->RemoveDeletedItems(), 3);
        QCOMPARE(ShownPaths(*FModel),
                 (L({"/data/c/a.iso", "/home/e/c.iso", "/srv/f/y.log", "/srv/g/x.log"})));
        VerifyGroupsIntact(*FModel);
        const int failed = 2;
        QCOMPARE(FModel->data(FModel->index(failed, 0), TFileListModel::FailedRole).toString(),
                 QStringLiteral("busy"));
        QVERIFY(FModel->data(FModel->index(failed, 0), Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("busy")));
        QCOMPARE(FModel->ItemRows().size(), std::size_t(4));
        QCOMPARE(FModel->Totals().Wasted, 100 + 50);
        QCOMPARE(FModel->Totals().Groups, 2);
    }

    // A group left with one file leaves the list even while the filter hides that file, and
    // the rows shown keep their places.
    void loneHiddenRowsLeaveToo() {
        FModel->SetChecked(0, true); // m.txt, ticked before the filter hides it
        FModel->SetFilter(QStringLiteral("z.txt"));
        QCOMPARE(FModel->rowCount(), 1);
        FModel->SetDeleted(1, true); // z.txt
        QCOMPARE(FModel->RemoveDeletedItems(), 2);
        QCOMPARE(FModel->rowCount(), 0);
        QCOMPARE(FModel->Totals().HiddenChecked, 0);
        FModel->SetFilter(QString());
        QCOMPARE(ShownPaths(*FModel), (L({"/srv/f/y.log", "/srv/g/x.log", "/data/c/a.iso",
                                          "/data/d/b.iso", "/home/e/c.iso"})));
        QCOMPARE(FModel->Totals().Groups, 2);
        VerifyGroupsIntact(*FModel);
    }

    // Ctrl+A in a sorted list keeps the first row of each group as shown.
    void allButTheFirstFollowsTheShownOrder() {
        FModel->sort(TFileListModel::colFileName, Qt::DescendingOrder);
        std::vector<TItemRow> shown = FModel->ShownItemRows();
        TickAllButFirst(shown);
        FModel->ApplyShownChecks(shown);
        QStringList kept;
        for (int row = 0; row < FModel->rowCount(); ++row)
            if (!FModel->IsChecked(row))
                kept << QString::fromStdString(FModel->ItemData(row).DupFile->FileName());
        QCOMPARE(kept, (L({"/home/a/z.txt", "/srv/f/y.log", "/home/e/c.iso"})));
    }

    // The picture columns show each picture's dimensions and how alike it is to its group's
    // reference, the group's first picture left, in the creation time's place; in every other
    // mode they are hidden and empty, and an order by them ends with the mode.
    void pictureColumnsMeasureAgainstTheReference() {
        TFakeResult pictures;
        constexpr TPictureHash a = 0x5A5AF0F012345678ull, b = 0x0F0F3C3C87654320ull;
        const struct {
            const char* Path;
            std::uint32_t Width;
            std::uint32_t Height;
            TPictureHash Hash;
            std::uint32_t Group;
        } entries[] = {
            {"/p/ref.jpg", 4032, 3024, a, 0},
            {"/p/small.jpg", 1008, 756, a ^ 0x1E, 0},
            {"/p/turned.jpg", 3024, 4032, PictureOrientations(a)[4], 0},
            {"/p/other.png", 800, 600, b, 1},
            {"/p/other.webp", 800, 600, b ^ 0x6, 1},
        };
        pictures.Result().resize(2);
        for (const auto& entry : entries) {
            TDuplicateFile& file = pictures.Add(entry.Path, 1000);
            file.Md5 = TPictureInfo{entry.Hash, entry.Width, entry.Height}.Packed();
            pictures.Result()[entry.Group].push_back(&file);
        }
        TResultsView view;
        view.SetFileModel(FModel.get());
        view.resize(1400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto text = [&](int Row, int Column) {
            return FModel->data(FModel->index(Row, Column), Qt::DisplayRole).toString();
        };
        QVERIFY(view.isColumnHidden(TFileListModel::colDimensions));
        QVERIFY(view.isColumnHidden(TFileListModel::colSimilarity));
        QCOMPARE(text(0, TFileListModel::colDimensions), QString());

        FModel->ClearFileList();
        FModel->SetPictures(true);
        QCOMPARE(FModel->LoadResults(pictures.Result()), 5);
        QVERIFY(!view.isColumnHidden(TFileListModel::colDimensions));
        QVERIFY(!view.isColumnHidden(TFileListModel::colSimilarity));
        QVERIFY(view.isColumnHidden(TFileListModel::colCreateDate));
        // Shown or hidden, the columns still fill the list: hiding is no sizing by hand.
        QCOMPARE(view.horizontalHeader()->length(), view.viewport()->width());
        const char* const shown[][2] = {
            {"4032 \u00D7 3024", "100 %"}, {"1008 \u00D7 756", "93 %"},
            {"3024 \u00D7 4032", "100 %"}, // turned: the same picture
            {"800 \u00D7 600", "100 %"},   {"800 \u00D7 600", "96 %"},
        };
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(text(row, TFileListModel::colDimensions), QString::fromUtf8(shown[row][0]));
            QCOMPARE(text(row, TFileListModel::colSimilarity), QString::fromUtf8(shown[row][1]));
        }

        // A header click sorts inside each group, least alike first; groups stay together.
        view.ApplyOrder(TFileListModel::colSimilarity, Qt::AscendingOrder);
        QCOMPARE(ShownPaths(*FModel), (L({"/p/small.jpg", "/p/ref.jpg", "/p/turned.jpg",
                                          "/p/other.webp", "/p/other.png"})));
        VerifyGroupsIntact(*FModel);
        view.ApplyOrder(TFileListModel::colDimensions, Qt::DescendingOrder);
        QCOMPARE(ShownPaths(*FModel), (L({"/p/ref.jpg", "/p/turned.jpg", "/p/small.jpg",
                                          "/p/other.png", "/p/other.webp"})));

        // The reference deleted: what is left is measured against the first picture left.
        FModel->SetDeleted(0, true);
        QCOMPARE(FModel->RemoveDeletedItems(), 1);
        const int turned = FModel->RowOfIndex(1);
        QCOMPARE(QString::fromUtf8(FModel->ItemData(turned).DupFile->Name),
                 QStringLiteral("turned.jpg"));
        QCOMPARE(QString::fromUtf8(FModel->ReferenceOf(turned)->Name), QStringLiteral("small.jpg"));
        QCOMPARE(text(turned, TFileListModel::colSimilarity), QStringLiteral("93 %"));

        // A search in another mode: the columns go, and so does the order by one of them.
        QSignalSpy order(&view, &TResultsView::OrderChanged);
        FModel->sort(TFileListModel::colSimilarity, Qt::DescendingOrder);
        FModel->ClearFileList();
        QVERIFY(view.isColumnHidden(TFileListModel::colSimilarity));
        QVERIFY(!view.isColumnHidden(TFileListModel::colCreateDate));
        QCOMPARE(view.horizontalHeader()->length(), view.viewport()->width());
        QCOMPARE(FModel->SortColumn(), int(TFileListModel::SortNone));
        QCOMPARE(order.count(), 1);
        FModel->LoadResults(pictures.Result());
        QCOMPARE(text(0, TFileListModel::colDimensions), QString());
        QCOMPARE(text(0, TFileListModel::colSimilarity), QString());
        QVERIFY(!FModel->ReferenceOf(0));
    }

private:
    std::unique_ptr<TFakeResult> FResult;
    std::unique_ptr<TFileListModel> FModel;
    std::unique_ptr<QAbstractItemModelTester> FTester;
};

TARNWICK_GUI_TEST_MAIN(TResultsOrderTest)

#include "FileListModelTest.moc"
