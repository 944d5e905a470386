// SPDX-License-Identifier: GPL-3.0-or-later
// The scan-locations page against a configuration: what the list shows, what OK writes, the
// add entry, the remove buttons and folders dropped on the main window.
#include "PathPageTest.h"

#include "SettingsTestSupport.h"
#include "gui/settings/DroppedFolders.h"
#include "gui/settings/PathPage.h"
#include "gui/settings/ScanLocations.h"
#include "gui/toolkit/SkinButton.h"

#include <QMimeData>
#include <QUrl>

namespace {

// Builds the expected texts of the built-in rows in BuiltInLocations order. Each gets "[x] " when
// its Value is in Ticked, else "[ ] "; for example, Ticked {"/"} marks only the entry whose Value
// is "/".
QStringList BuiltInEntries(const QSet<QString>& Ticked) {
    QStringList entries;
    for (const TScanLocation& location : BuiltInLocations())
        entries << (Ticked.contains(location.Value) ? QStringLiteral("[x] ")
                                                    : QStringLiteral("[ ] ")) +
                       location.Text;
    return entries;
}

// The first built-in location, which builtInLocationsComeFirst expects to be the Documents folder
// under home.
QString DocumentsFolder() {
    return BuiltInLocations().at(0).Value;
}

} // namespace

// Every test starts from a default configuration and a new, empty temporary folder, so folders
// made by one test never reach the next.
void TPathPageTest::init() {
    FConfig = TAppConfig{};
    FFolders = std::make_unique<QTemporaryDir>();
}

// Documents and Desktop under home come first. At least one more entry follows, and each of these
// shows its own value as text and ends with a slash.
void TPathPageTest::builtInLocationsComeFirst() {
    const std::vector<TScanLocation> locations = BuiltInLocations();
    QVERIFY(locations.size() >= 3);
    QCOMPARE(locations[0].Text, QStringLiteral("Documents"));
    QCOMPARE(locations[0].Value, QDir::homePath() + QStringLiteral("/Documents"));
    QCOMPARE(locations[1].Text, QStringLiteral("Desktop"));
    QCOMPARE(locations[1].Value, QDir::homePath() + QStringLiteral("/Desktop"));
    for (std::size_t i = 2; i < locations.size(); ++i) {
        QVERIFY(locations[i].Value.endsWith(u'/'));
        QCOMPARE(locations[i].Text, locations[i].Value);
    }
}

void TPathPageTest::loadShowsEntriesInOrder() {
    const QString photos = MakeFolder(*FFolders, QStringLiteral("Photos"));
    const QString music = MakeFolder(*FFolders, QStringLiteral("Music"));
    // includePath decides the ticks and includePathCustom adds rows: "/" ticks a built-in row,
    // music ticks a custom row and photos stays unticked.
    FConfig.includePath = {"/", music.toStdString()};
    // The documents folder as a custom item is the built-in entry and is not listed twice.
    FConfig.includePathCustom = {photos.toStdString(), DocumentsFolder().toStdString(),
                                 music.toStdString()};
    TShownSettings form(TSettingsPage::spPath, FConfig);
    // Expected order is the built-ins first, then the custom folders in includePathCustom order
    // without the documents duplicate, then the add row last.
    const QStringList expected = BuiltInEntries({QStringLiteral("/")})
                                 << QStringLiteral("[ ] ") + photos
                                 << QStringLiteral("[x] ") + music
                                 << QStringLiteral("+ Add folder...");
    QCOMPARE(Entries(form->pgPath->lstpath), expected);
    const TSettingsList* list = form->pgPath->lstpath;
    // The add row carries tag etAdd and value "Add". A custom row carries etCustomPath and an
    // empty value.
    QCOMPARE(TSettingsList::Tag(list->item(list->count() - 1)), int(etAdd));
    QCOMPARE(TSettingsList::Value(list->item(list->count() - 1)), QStringLiteral("Add"));
    QCOMPARE(TSettingsList::Tag(list->item(RowOf(list, photos))), int(etCustomPath));
    QCOMPARE(TSettingsList::Value(list->item(RowOf(list, photos))), QString());
}

// Rows to tick are named by their shown text or folder name, and angle-bracket placeholders are
// turned into real paths by the test. The saved order follows the list rather than the tick order:
// "/" is named before Documents, yet documents is saved first.
void TPathPageTest::saveWritesTicksInListOrder_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("includePath");
    QTest::newRow("nothing ticked") << QStringList{} << QStringList{};
    QTest::newRow("desktop and a custom folder")
        << QStringList{QStringLiteral("Desktop"), QStringLiteral("Music")}
        << QStringList{QStringLiteral("<desktop>"), QStringLiteral("<Music>")};
    QTest::newRow("root and documents")
        << QStringList{QStringLiteral("/"), QStringLiteral("Documents")}
        << QStringList{QStringLiteral("<documents>"), QStringLiteral("/")};
}

void TPathPageTest::saveWritesTicksInListOrder() {
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, includePath);
    const QString photos = MakeFolder(*FFolders, QStringLiteral("Photos"));
    const QString music = MakeFolder(*FFolders, QStringLiteral("Music"));
    FConfig.includePath = {photos.toStdString()};
    FConfig.includePathCustom = {photos.toStdString(), music.toStdString()};
    TShownSettings form(TSettingsPage::spPath, FConfig);
    TSettingsList* list = form->pgPath->lstpath;
    // count() - 1 leaves out the last row, the add entry, so it is never ticked.
    for (int row = 0; row < list->count() - 1; ++row) {
        const QString text = list->item(row)->text();
        // Built-in rows match by text such as "Desktop". Custom rows show a full path, so they
        // match by its last name such as "Music". Every row not named is unticked, which clears
        // photos even though includePath ticked it.
        Tick(list, row, ticked.contains(text) || ticked.contains(QFileInfo(text).fileName()));
    }
    form->btnOK->click();
    QCOMPARE(form->result(), int(QDialog::Accepted));

    std::vector<std::string> expected;
    // path is taken by value, so replace changes only the copy.
    for (QString path : includePath) {
        path.replace(QStringLiteral("<desktop>"), BuiltInLocations().at(1).Value);
        path.replace(QStringLiteral("<documents>"), DocumentsFolder());
        path.replace(QStringLiteral("<Music>"), music);
        expected.push_back(path.toStdString());
    }
    QCOMPARE(FConfig.includePath, expected);
    // Custom folders stay known whether ticked or not.
    QCOMPARE(FConfig.includePathCustom, (std::vector{photos.toStdString(), music.toStdString()}));
}

// Space on the add row opens the folder picker once, rooted at the Desktop location. The chosen
// folder is inserted ticked just above the add row.
void TPathPageTest::addEntryAddsTickedFolderKeptAfterCancel() {
    const QString chosen = MakeFolder(*FFolders, QStringLiteral("Chosen"));
    TFakeFolderDialog picker(chosen);
    {
        TShownSettings form(TSettingsPage::spPath, FConfig);
        TSettingsList* list = form->pgPath->lstpath;
        const int entries = list->count();
        list->setCurrentRow(entries - 1);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(picker.Calls, 1);
        QCOMPARE(picker.LastRoot, BuiltInLocations().at(1).Value);
        QCOMPARE(list->count(), entries + 1);
        QCOMPARE(Entries(list).at(entries - 1), QStringLiteral("[x] ") + chosen);
        QCOMPARE(TSettingsList::Tag(list->item(entries)), int(etAdd));
        // The new custom folder is written into the configuration at once, before OK.
        QCOMPARE(FConfig.includePathCustom, std::vector{chosen.toStdString()});
        form->btnCancel->click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }
    // After Cancel the tick is not saved, yet the folder comes back as an unticked row when the
    // settings open again.
    QVERIFY(FConfig.includePath.empty());
    TShownSettings again(TSettingsPage::spPath, FConfig);
    QVERIFY(Entries(again->pgPath->lstpath).contains(QStringLiteral("[ ] ") + chosen));
}

// added is how many rows the answer should add. tickedText is the row expected to be ticked and
// current, and it is empty when nothing may be ticked. Matching is exact: a case variant of Photos
// and the Desktop path picked as a folder count as new. An existing entry, "/", a missing folder,
// a file, a relative name or no answer adds nothing.
void TPathPageTest::addEntryMatchesTextExactly_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("tickedText");
    QTest::newRow("same custom folder")
        << QStringLiteral("<Photos>") << 0 << QStringLiteral("<Photos>");
    QTest::newRow("other letter case")
        << QStringLiteral("<photos>") << 1 << QStringLiteral("<photos>");
    QTest::newRow("root mount point") << QStringLiteral("/") << 0 << QStringLiteral("/");
    QTest::newRow("desktop folder is not the Desktop entry")
        << QStringLiteral("<desktop>") << 1 << QStringLiteral("<desktop>");
    QTest::newRow("missing folder") << QStringLiteral("<missing>") << 0 << QString();
    QTest::newRow("a file") << QStringLiteral("<file>") << 0 << QString();
    QTest::newRow("relative name") << QStringLiteral("Photos") << 0 << QString();
    QTest::newRow("cancelled") << QString() << 0 << QString();
}

void TPathPageTest::addEntryMatchesTextExactly() {
    QFETCH(QString, answer);
    QFETCH(int, added);
    QFETCH(QString, tickedText);
    // "/" is only a built-in row when it is the third location, so the row is skipped otherwise.
    if (answer == QStringLiteral("/") && BuiltInLocations().at(2).Value != answer)
        QSKIP("no local disk file system is mounted at /");
    const QString photos = MakeFolder(*FFolders, QStringLiteral("Photos"));
    // Both case variants exist, so the lower-case answer names a real folder.
    MakeFolder(*FFolders, QStringLiteral("photos"));
    // Desktop is created so its path is an existing folder the picker can answer with.
    QDir().mkpath(BuiltInLocations().at(1).Value);
    // Opening for writing creates an empty file to serve as a non-folder answer.
    QFile(FFolders->filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    // Turns placeholders into absolute paths under the temporary folder or the Desktop location.
    // Other text, such as "/" or "Photos", passes through unchanged.
    const auto expand = [&](QString text) {
        text.replace(QStringLiteral("<Photos>"), photos);
        text.replace(QStringLiteral("<photos>"), FFolders->filePath(QStringLiteral("photos")));
        text.replace(QStringLiteral("<desktop>"), BuiltInLocations().at(1).Value);
        text.replace(QStringLiteral("<missing>"), FFolders->filePath(QStringLiteral("gone")));
        text.replace(QStringLiteral("<file>"), FFolders->filePath(QStringLiteral("file")));
        return text;
    };
    FConfig.includePathCustom = {photos.toStdString()};
    TFakeFolderDialog picker(expand(answer));
    TShownSettings form(TSettingsPage::spPath, FConfig);
    TSettingsList* list = form->pgPath->lstpath;
    const int entries = list->count();
    // Calls the click handler directly, and the fake picker answers with the expanded text.
    form->pgPath->lstpathItemClick();
    QCOMPARE(list->count(), entries + added);
    // Each added row is also appended to includePathCustom at once, so its size is 1 plus added.
    QCOMPARE(int(FConfig.includePathCustom.size()), 1 + added);
    QCOMPARE(TSettingsList::Tag(list->item(list->count() - 1)), int(etAdd));
    // When nothing should be ticked, no row at all may show a tick.
    if (tickedText.isEmpty()) {
        QVERIFY(!Entries(list).join(u'\n').contains(QStringLiteral("[x]")));
        return;
    }
    const int row = RowOf(list, expand(tickedText));
    QVERIFY(row >= 0);
    QVERIFY(TSettingsList::Ticked(list->item(row)));
    // The ticked row also becomes the current row, whether it was newly added or already listed.
    QCOMPARE(list->currentRow(), row);
}

// Only a press and a release over the remove button of the same row remove it. MouseDownItem
// remembers the pressed row and is cleared on release.
void TPathPageTest::removeButtonRemovesOnlyThePressedEntry() {
    const QString a = MakeFolder(*FFolders, QStringLiteral("a"));
    const QString b = MakeFolder(*FFolders, QStringLiteral("b"));
    FConfig.includePathCustom = {a.toStdString(), b.toStdString()};
    FConfig.includePath = {a.toStdString()};
    TShownSettings form(TSettingsPage::spPath, FConfig);
    TSettingsList* list = form->pgPath->lstpath;
    const int rowA = RowOf(list, a);
    const int rowB = RowOf(list, b);
    const int entries = list->count();

    // Pressed on a's button, released over b's: nothing goes.
    SendMouse(list, QEvent::MouseMove, RemoveButtonCentre(list, rowA));
    // Moving over the button of a custom row makes that row the item under the mouse.
    QCOMPARE(list->MouseInItem(), list->item(rowA));
    SendMouse(list, QEvent::MouseButtonPress, RemoveButtonCentre(list, rowA));
    QCOMPARE(list->MouseDownItem(), list->item(rowA));
    SendMouse(list, QEvent::MouseMove, RemoveButtonCentre(list, rowB));
    SendMouse(list, QEvent::MouseButtonRelease, RemoveButtonCentre(list, rowB));
    QCOMPARE(list->count(), entries);
    // The release clears the pressed row even when nothing is removed.
    QCOMPARE(list->MouseDownItem(), nullptr);
    // The tick of a is untouched by presses on its button.
    QVERIFY(TSettingsList::Ticked(list->item(rowA)));

    SendMouse(list, QEvent::MouseMove, RemoveButtonCentre(list, rowA));
    SendMouse(list, QEvent::MouseButtonPress, RemoveButtonCentre(list, rowA));
    SendMouse(list, QEvent::MouseButtonRelease, RemoveButtonCentre(list, rowA));
    QCOMPARE(list->count(), entries - 1);
    QCOMPARE(RowOf(list, a), -1);
    // The removed item is no longer reported as under the mouse.
    QCOMPARE(list->MouseInItem(), nullptr);
    // Built-in entries have no button: the same place ticks them.
    const QPoint builtIn = RemoveButtonCentre(list, 0);
    SendMouse(list, QEvent::MouseMove, builtIn);
    QCOMPARE(list->MouseInItem(), nullptr);
    SendMouse(list, QEvent::MouseButtonPress, builtIn);
    SendMouse(list, QEvent::MouseButtonRelease, builtIn);
    QCOMPARE(list->count(), entries - 1);
    QVERIFY(TSettingsList::Ticked(list->item(0)));
    // Removal lives in the list until OK.
    QCOMPARE(FConfig.includePathCustom.size(), std::size_t(2));
    form->btnOK->click();
    // OK writes the rows left in the list, so a is gone from both lists although it was ticked.
    QCOMPARE(FConfig.includePathCustom, std::vector{b.toStdString()});
    // Only the documents tick, made by the click on row 0, remains.
    QCOMPARE(FConfig.includePath, std::vector{DocumentsFolder().toStdString()});
    // Refilling the list forgets the entries under the mouse.
    SendMouse(list, QEvent::MouseMove, RemoveButtonCentre(list, RowOf(list, b)));
    QVERIFY(list->MouseInItem());
    // LoadPathPage refills the list, and the mouse must move again before an item counts as under
    // it.
    form->pgPath->LoadPathPage();
    QCOMPARE(list->MouseInItem(), nullptr);
    QCOMPARE(list->HotItem(), nullptr);
    SendMouse(list, QEvent::MouseMove, RemoveButtonCentre(list, RowOf(list, b)));
    QCOMPARE(list->MouseInItem(), list->item(RowOf(list, b)));
}

// The list has focus when the form opens. Space ticks row 1, and Delete does nothing on built-in
// row 0 but removes a custom row.
void TPathPageTest::keyboardTicksRemovesAndConfirms() {
    const QString a = MakeFolder(*FFolders, QStringLiteral("a"));
    FConfig.includePathCustom = {a.toStdString()};
    TShownSettings form(TSettingsPage::spPath, FConfig);
    TSettingsList* list = form->pgPath->lstpath;
    QCOMPARE(QApplication::focusWidget(), list);
    const int entries = list->count();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(TSettingsList::Ticked(list->item(1)));
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->count(), entries);
    list->setCurrentRow(RowOf(list, a));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->count(), entries - 1);
    // Tab leads from the list to the protected folders, to OK and Cancel and back.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->pgPath->lstprotected);
    QTest::keyClick(form->pgPath->lstprotected, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btnOK);
    QTest::keyClick(form->btnOK, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btnCancel);
    QTest::keyClick(form->btnCancel, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list);
    // Enter on an ordinary entry confirms the window.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    // Only Desktop, ticked by Space, is saved, and a, removed by Delete, leaves includePathCustom
    // empty.
    QCOMPARE(FConfig.includePath, std::vector{BuiltInLocations().at(1).Value.toStdString()});
    QVERIFY(FConfig.includePathCustom.empty());
}

// Escape from the list rejects and hides the form. The tick change on row 0 is not saved, so
// includePath keeps "/".
void TPathPageTest::escapeCancels() {
    FConfig.includePath = {"/"};
    TShownSettings form(TSettingsPage::spPath, FConfig);
    Tick(form->pgPath->lstpath, 0, true);
    QTest::keyClick(form->pgPath->lstpath, Qt::Key_Escape);
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QVERIFY(!form->isVisible());
    QCOMPARE(FConfig.includePath, std::vector<std::string>{"/"});
}

// DroppedFolders keeps only local URLs of existing folders and drops the file and the web link. a
// with and without a trailing slash both come back as the same path, giving a twice.
void TPathPageTest::droppedFoldersBecomeTickedLocations() {
    const QString a = MakeFolder(*FFolders, QStringLiteral("a"));
    const QString file = FFolders->filePath(QStringLiteral("file.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(file),
                  QUrl(QStringLiteral("https://example.org/share")),
                  QUrl::fromLocalFile(a + u'/')});
    QCOMPARE(DroppedFolders(&drag), (QStringList{a, a}));

    const QString documents = DocumentsFolder();
    QDir().mkpath(documents);
    FConfig.includePath = {"/"};
    // Returns 3 for the three existing folders given (a twice and documents). includePath still
    // gains each one only once, after the existing "/".
    QCOMPARE(
        AddDroppedFolders(
            {a, file, FFolders->filePath(QStringLiteral("gone")), documents, a + u'/'}, FConfig),
        3);
    QCOMPARE(FConfig.includePath,
             (std::vector<std::string>{"/", a.toStdString(), documents.toStdString()}));
    // The documents folder is a built-in entry; only the other folder becomes a custom one.
    QCOMPARE(FConfig.includePathCustom, std::vector{a.toStdString()});
    TShownSettings form(TSettingsPage::spPath, FConfig);
    QVERIFY(Entries(form->pgPath->lstpath).contains(QStringLiteral("[x] ") + a));
}

// OK on the path page leaves the other pages' settings as given: the ticked file types, keywords,
// minimum size and recycle option.
void TPathPageTest::okSavesOnlyThePageShown() {
    FConfig.CheckedIncludes = ",3,";
    FConfig.includeKeywords = Split(FileTypePatterns[3]);
    FConfig.MinSize = 5;
    FConfig.RecycleDelete = false;
    FConfig.includePath = {"/"};
    TShownSettings form(TSettingsPage::spPath, FConfig);
    form->btnOK->click();
    QCOMPARE(FConfig.CheckedIncludes, std::string(",3,"));
    QCOMPARE(FConfig.includeKeywords, Split(FileTypePatterns[3]));
    QCOMPARE(FConfig.MinSize, std::int64_t(5));
    QVERIFY(!FConfig.RecycleDelete);
    QCOMPARE(FConfig.includePath, std::vector<std::string>{"/"});
}
