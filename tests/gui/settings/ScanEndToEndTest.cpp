// SPDX-License-Identifier: GPL-3.0-or-later
// The settings reach the scan: pages changed and confirmed, the request built from the
// configuration as the main window builds it, the engine run on a real tree, and the same
// again after a restart through Config.ini.
#include "ScanEndToEndTest.h"

#include "SettingsTestSupport.h"
#include "engine/SearchHolper.h"
#include "engine/SearchRequest.h"
#include "gui/settings/FilterPage.h"
#include "gui/settings/PathPage.h"
#include "gui/settings/frminput.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"

#include <optional>
#include <set>

namespace {

// The mode box's numbering is not the engine's.
std::optional<TSearchRequest> RequestFor(const TAppConfig& Config) {
    // The table is indexed by the mode box's position: CompareMode 2 gives dtMd5 and 0 gives
    // dtFileName.
    static constexpr TDuplicateType modes[] = {dtFileName, dtMd5Part, dtMd5, dtDataSize};
    // A value outside 0..3, such as -1 or 4, gives no request instead of reading past the table,
    // and Scan then returns no groups.
    if (Config.CompareMode < 0 || Config.CompareMode > 3)
        return std::nullopt;
    TSearchRequest request;
    request.Mode = modes[Config.CompareMode];
    // The location and mask lists pass across unchanged. Only the size bounds are reworked.
    request.Locations = Config.includePath;
    request.IncludeMasks = Config.includeKeywords;
    request.ExcludeFolders = Config.excludePath;
    request.ExcludeMasks = Config.excludeKeywords;
    // SizeRangeForMode works out the engine's bounds from the mode and the configured minimum and
    // maximum, and its Begin and End become the request's bounds.
    const TSizeRange range = SizeRangeForMode(request.Mode, Config.MinSize, Config.MaxSize);
    request.BeginSize = range.Begin;
    request.EndSize = range.End;
    return request;
}

using TGroups = std::set<std::set<std::string>>;

// Runs one scan and turns each group into a set of paths relative to Root, so the comparison
// ignores the order of groups and files and the temporary folder's own path.
TGroups Scan(const TAppConfig& Config, const QString& Root) {
    const std::optional<TSearchRequest> request = RequestFor(Config);
    if (!request)
        return {};
    TSearchHolper holder;
    // A nonzero return counts as failure. The empty result then differs from the test's expected
    // groups, none of which are empty.
    if (holder.FindDuplicateFiles(nullptr, *request) != 0)
        return {};
    // Results are read only after WaitForSearch returns.
    holder.WaitForSearch();
    TGroups groups;
    for (const TDuplicateGroup& group : *holder.DuplicateResult()) {
        std::set<std::string> names;
        for (const TDuplicateFile* file : group)
            names.insert(QDir(Root)
                             .relativeFilePath(QString::fromStdString(file->FileName()))
                             .toStdString());
        // Because the groups form a set of sets, two groups with the same names would count as
        // one.
        groups.insert(names);
    }
    return groups;
}

// Writes Size copies of Fill, so two files with the same Size and Fill have equal contents. The
// parent folders are created first.
void Write(const QTemporaryDir& Root, const QString& Relative, int Size, char Fill) {
    const QString path = Root.filePath(Relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(Size, Fill));
}

// Arms an answer for the next keyword dialog: it types Text and presses OK. Over is the settings
// window, which is modal itself, so WhenModal must skip it.
void AnswerKeyword(const QString& Text, QWidget* Over) {
    WhenModal(
        [Text](QWidget* modal) {
            auto* dialog = qobject_cast<Tfrminput*>(modal);
            dialog->edittype->setText(Text);
            dialog->btnOK->click();
        },
        Over);
}

} // namespace

// Settings changed on the path and filter pages must shape the scan, and must still do so after a
// save and a reload.
void TScanEndToEndTest::scanHonoursChangedSettings() {
    QTemporaryDir tree;
    QTemporaryDir data;
    // Pairs of equal files: each pair is a group unless a setting keeps it out.
    Write(tree, QStringLiteral("pics/a.jpg"), 3000, 'a');
    Write(tree, QStringLiteral("pics/b.jpg"), 3000, 'a');
    // The 100-byte pair falls below the minimum set on the filter page.
    Write(tree, QStringLiteral("pics/small1.jpg"), 100, 's');
    Write(tree, QStringLiteral("pics/small2.jpg"), 100, 's');
    // The 40000-byte pair lies above the maximum set on the filter page.
    Write(tree, QStringLiteral("pics/huge1.png"), 40000, 'h');
    Write(tree, QStringLiteral("pics/huge2.png"), 40000, 'h');
    // The draft pair is kept out by the exclusion keyword added below.
    Write(tree, QStringLiteral("pics/draft1.jpg"), 5000, 'd');
    Write(tree, QStringLiteral("pics/draft2.jpg"), 5000, 'd');
    // The .txt pair is kept out only by the inclusion list, and it comes back at the end once
    // nothing there is ticked.
    Write(tree, QStringLiteral("docs/c.txt"), 3000, 'c');
    Write(tree, QStringLiteral("docs/d.txt"), 3000, 'c');
    // The pair under skip is kept out by the excluded folder.
    Write(tree, QStringLiteral("skip/e.jpg"), 3000, 'e');
    Write(tree, QStringLiteral("skip/f.jpg"), 3000, 'e');
    // The .raw pair is taken in by the *.raw mask added below.
    Write(tree, QStringLiteral("raw/x.raw"), 4000, 'x');
    Write(tree, QStringLiteral("raw/y.raw"), 4000, 'x');

    TConfigSetup setup;
    // Config.ini is loaded from and saved to the second temporary folder.
    setup.AppDataFolder = (data.path() + u'/').toStdString();
    setup.DecimalSeparator = ".";
    TAppConfig config;
    LoadConfig(config, setup);
    // Index 2 selects dtMd5 through RequestFor's table, so only files with equal contents group.
    config.CompareMode = 2;
    // The picker returns the cleaned tree path to every folder dialog until Answer changes its
    // reply or it is destroyed.
    TFakeFolderDialog picker(QDir::cleanPath(tree.path()));
    {
        TShownSettings form(TSettingsPage::spPath, config);
        // Clicking the add entry opens the folder dialog, which the picker answers. OK then stores
        // the tree as the only location, as the next check shows.
        form->pgPath->lstpathItemClick();
        form->btnOK->click();
    }
    QCOMPARE(config.includePath, std::vector{QDir::cleanPath(tree.path()).toStdString()});
    {
        TShownSettings form(TSettingsPage::spAdv, config);
        TFilterPage* page = form->pgAdv;
        // The minimum 2 and the maximum 32 below both use unit index 1.
        page->edtmin->setText(QStringLiteral("2"));
        page->cbbSize->setCurrentIndex(1);
        page->edmax->setText(QStringLiteral("32"));
        page->cbbSize1->setCurrentIndex(1);
        Tick(page->lstInclude, 0, true);
        // Each answer is armed before the click that opens its dialog, because WhenModal acts on
        // the next modal window to appear.
        AnswerKeyword(QStringLiteral("*.raw"), form.get());
        page->btnAddIncludeKey->click();
        AnswerKeyword(QStringLiteral("draft"), form.get());
        page->btnAddkey->click();
        // Changes the picker's reply for the exclusion-folder dialog that the next click opens.
        picker.Answer(tree.filePath(QStringLiteral("skip")));
        page->btnAddFolder->click();
        form->btnOK->click();
        // Accepted shows that every input passed and the page was saved.
        QCOMPARE(form->result(), int(QDialog::Accepted));
    }
    const TGroups expected{{"pics/a.jpg", "pics/b.jpg"}, {"raw/x.raw", "raw/y.raw"}};
    QCOMPARE(Scan(config, tree.path()), expected);

    // After a restart the same settings give the same scan.
    QVERIFY(SaveConfig(config, setup));
    TAppConfig restarted;
    // The reloaded configuration comes from the Config.ini that SaveConfig just wrote.
    LoadConfig(restarted, setup);
    QCOMPARE(Scan(restarted, tree.path()), expected);

    // Nothing ticked on the inclusion side takes every name again.
    {
        TShownSettings form(TSettingsPage::spAdv, restarted);
        // Unticks every row, including the *.raw mask added earlier.
        for (int row = 0; row < form->pgAdv->lstInclude->count(); ++row)
            Tick(form->pgAdv->lstInclude, row, false);
        form->btnOK->click();
    }
    // The .txt pair returns, while the small, huge, draft and skip pairs stay out through their
    // own settings.
    const TGroups everyName{
        {"pics/a.jpg", "pics/b.jpg"}, {"raw/x.raw", "raw/y.raw"}, {"docs/c.txt", "docs/d.txt"}};
    QCOMPARE(Scan(restarted, tree.path()), everyName);
}
