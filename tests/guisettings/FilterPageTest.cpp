// The filters page against a configuration: size limits with units, ticked-ID strings, the
// custom 'text=ID' lists and the derived lists a scan uses, and the add actions.
#include "FilterPageTest.h"

#include "SettingsTestSupport.h"
#include "gui/settings/FilterPage.h"
#include "gui/settings/SizeLimit.h"
#include "gui/settings/frminput.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinMessageBox.h"

#include <QRegularExpression>

namespace {

// Indices of the unit combo boxes, in their order. The data rows cast them to int because the
// combo boxes and the data columns both take plain ints.
enum TUnit { uBytes, uKB, uMB, uGB };

// Answers the keyword dialog with Text (OK), or cancels it when Text is null.
std::shared_ptr<bool> AnswerKeyword(const QString& Text, QWidget* Over) {
    // The handler runs on the next modal window opened over Over. Callers read the returned flag
    // to confirm that the dialog did appear and was answered.
    return WhenModal(
        [Text](QWidget* modal) {
            auto* dialog = qobject_cast<Tfrminput*>(modal);
            QVERIFY(dialog);
            // A null QString cancels, while an empty but non-null one clicks OK with nothing
            // typed. So QString() and QStringLiteral("") in the data rows test different paths.
            if (Text.isNull()) {
                dialog->btnCancel->click();
                return;
            }
            dialog->edittype->setText(Text);
            dialog->btnOK->click();
        },
        Over);
}

// A is taken by value, so the caller's vector stays as it was. The result is A followed by every
// element of B, which builds expected lists such as a built-in pattern list plus custom entries.
std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// AppDataFolder ends in '/'. The decimal separator and the clock are fixed, so the files read and
// written do not depend on the machine's locale or the current time.
TConfigSetup SetupIn(const QString& Folder) {
    TConfigSetup setup;
    setup.AppDataFolder = (Folder + u'/').toStdString();
    setup.DecimalSeparator = ".";
    setup.Now = [] { return 45000.0; };
    return setup;
}

} // namespace

// Qt Test calls init before every test function, so each one starts with a default configuration
// and a new empty temporary folder.
void TFilterPageTest::init() {
    FConfig = TAppConfig{};
    FFolders = std::make_unique<QTemporaryDir>();
}

// Each row gives the typed number, the unit index, and the size and text expected in
// MinSize/Min_str or MaxSize/Max_str after OK. Sizes are number × 1024^unit, so "100" in KB gives
// 102400 and "100KB". Empty text, a leading blank, letters, a decimal point or "-1" bytes give -1
// with empty text, which means no limit; other negatives are kept. The bounds are exact:
// 8589934591 GB is (2^33−1)·2^30 = 9223372035781033984, and −8589934592 GB is −2^63, the qint64
// minimum.
void TFilterPageTest::sizeFieldsRoundTrip_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("100 KB") << QStringLiteral("100") << int(uKB) << qint64(102400)
                            << QStringLiteral("100KB");
    QTest::newRow("empty GB is no limit") << QString() << int(uGB) << qint64(-1) << QString();
    QTest::newRow("negative kept as typed")
        << QStringLiteral("-5") << int(uKB) << qint64(-5120) << QStringLiteral("-5KB");
    QTest::newRow("-1 byte is no limit")
        << QStringLiteral("-1") << int(uBytes) << qint64(-1) << QString();
    QTest::newRow("letters") << QStringLiteral("ten") << int(uMB) << qint64(-1) << QString();
    QTest::newRow("blank inside") << QStringLiteral(" 5") << int(uMB) << qint64(-1) << QString();
    QTest::newRow("decimal point") << QStringLiteral("1.5") << int(uGB) << qint64(-1) << QString();
    QTest::newRow("zero") << QStringLiteral("0") << int(uBytes) << qint64(0)
                          << QStringLiteral("0Bytes");
    QTest::newRow("largest size") << QStringLiteral("9223372036854775807") << int(uBytes)
                                  << qint64(9223372036854775807LL)
                                  << QStringLiteral("9223372036854775807Bytes");
    QTest::newRow("largest GB") << QStringLiteral("8589934591") << int(uGB)
                                << qint64(9223372035781033984LL) << QStringLiteral("8589934591GB");
    QTest::newRow("smallest GB") << QStringLiteral("-8589934592") << int(uGB)
                                 << qint64(std::numeric_limits<qint64>::min())
                                 << QStringLiteral("-8589934592GB");
}

void TFilterPageTest::sizeFieldsRoundTrip() {
    QFETCH(QString, number);
    QFETCH(int, unit);
    QFETCH(qint64, size);
    QFETCH(QString, text);
    // Each row runs twice: once through the lower limit field with cbbSize, once through the upper
    // field with cbbSize1.
    for (bool minimum : {true, false}) {
        {
            TShownSettings form(TSettingsPage::spAdv, FConfig);
            TFilterPage* page = form->pgAdv;
            (minimum ? page->edtmin : page->edmax)->setText(number);
            (minimum ? page->cbbSize : page->cbbSize1)->setCurrentIndex(unit);
            form->btnOK->click();
            QCOMPARE(form->result(), int(QDialog::Accepted));
        }
        QCOMPARE(minimum ? FConfig.MinSize : FConfig.MaxSize, size);
        QCOMPARE(QString::fromStdString(minimum ? FConfig.Min_str : FConfig.Max_str), text);
        // The reopened form should show the number and unit only when ReadSizeLimit judges the
        // same input a limit. Otherwise the field is empty and the unit box sits at index 0, as
        // for "ten" in MB.
        TShownSettings again(TSettingsPage::spAdv, FConfig);
        const TSizeLimit read = ReadSizeLimit(number, unit, QString());
        const bool shown = read.State == TSizeState::ssLimit;
        TSkinEdit* field = minimum ? again->pgAdv->edtmin : again->pgAdv->edmax;
        TSkinComboBox* units = minimum ? again->pgAdv->cbbSize : again->pgAdv->cbbSize1;
        QCOMPARE(field->text(), shown ? number : QString());
        QCOMPARE(units->currentIndex(), shown ? unit : 0);
        // Reset so the upper-limit pass starts from a default configuration and does not see the
        // lower limit just written.
        FConfig = TAppConfig{};
    }
}

// Each number's size falls outside qint64. 8589934592 GB is 2^33·2^30 = 2^63, one past the
// largest. −8589934593 GB is below −2^63. 9000000000000 MB is about 9.4·10^18, above 9.22·10^18.
// The other two do not fit 64 bits even as plain numbers.
void TFilterPageTest::sizeTooLargeIsRefused_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    QTest::newRow("2^63 bytes as GB") << QStringLiteral("8589934592") << int(uGB);
    QTest::newRow("number beyond 64 bits") << QStringLiteral("9223372036854775808") << int(uBytes);
    QTest::newRow("very long number")
        << QStringLiteral("123456789012345678901234567890") << int(uKB);
    QTest::newRow("below the smallest") << QStringLiteral("-8589934593") << int(uGB);
    QTest::newRow("many terabytes in MB") << QStringLiteral("9000000000000") << int(uMB);
}

void TFilterPageTest::sizeTooLargeIsRefused() {
    QFETCH(QString, number);
    QFETCH(int, unit);
    // A known lower limit and a ticked include ID, both changed on the page below, show whether
    // anything gets written when the upper field is refused.
    FConfig.MinSize = 7;
    FConfig.Min_str = "7Bytes";
    FConfig.CheckedIncludes = ",2,";
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TFilterPage* page = form->pgAdv;
    page->edmax->setText(number);
    page->cbbSize1->setCurrentIndex(unit);
    page->edtmin->setText(QStringLiteral("1"));
    Tick(page->lstInclude, 2, false);
    QString message;
    // Armed before the OK click that opens the message box. The handler keeps the box's text and
    // closes it with OK.
    const auto shown = WhenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<TSkinMessageBox*>(modal);
            QVERIFY(box);
            message = box->Text();
            box->Button(mbOK)->click();
        },
        form.get());
    form->btnOK->click();
    QTRY_VERIFY(*shown);
    QVERIFY(message.contains(QStringLiteral("too large")));
    // The window stays open on the field, and nothing of the page was written.
    QVERIFY(form->isVisible());
    QCOMPARE(form->result(), 0);
    QCOMPARE(form->focusWidget(), page->edmax);
    QCOMPARE(page->edmax->selectedText(), number);
    // The lower limit of 1 and the unticked ID 2 are discarded together with the refused upper
    // limit: 7, "7Bytes", no upper limit and ",2," remain.
    QCOMPARE(FConfig.MinSize, std::int64_t(7));
    QCOMPARE(FConfig.Min_str, std::string("7Bytes"));
    QCOMPARE(FConfig.MaxSize, std::int64_t(-1));
    QCOMPARE(FConfig.CheckedIncludes, std::string(",2,"));
}

// Rows give the stored text, the stored size, whether the last unit name found wins, and the
// number and unit index the field should show. Without text, the size itself is shown in bytes
// unless it is -1. A text with no known unit name shows nothing. For "3MBGB" the number is "3MB"
// either way and only the unit differs: MB if the first name wins, GB if the last.
void TFilterPageTest::storedSizeTextsShowTheirUnit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("lastUnitWins");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    QTest::newRow("100KB") << QStringLiteral("100KB") << qint64(102400) << false
                           << QStringLiteral("100") << int(uKB);
    QTest::newRow("no text, a size")
        << QString() << qint64(2048) << true << QStringLiteral("2048") << int(uBytes);
    QTest::newRow("no text, no limit")
        << QString() << qint64(-1) << false << QString() << int(uBytes);
    QTest::newRow("no known unit")
        << QStringLiteral("12TB") << qint64(12) << false << QString() << int(uBytes);
    // Both names occur: the lower limit takes the first unit, the upper limit the last.
    QTest::newRow("first unit") << QStringLiteral("3MBGB") << qint64(0) << false
                                << QStringLiteral("3MB") << int(uMB);
    QTest::newRow("last unit") << QStringLiteral("3MBGB") << qint64(0) << true
                               << QStringLiteral("3MB") << int(uGB);
}

void TFilterPageTest::storedSizeTextsShowTheirUnit() {
    QFETCH(QString, text);
    QFETCH(qint64, size);
    QFETCH(bool, lastUnitWins);
    QFETCH(QString, number);
    QFETCH(int, unit);
    // Unit names in combo-box order, so a name's position is the unit index expected back.
    const QStringList units{QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                            QStringLiteral("GB")};
    const TSizeField field = SizeFieldFor(text.toStdString(), size, units, lastUnitWins);
    QCOMPARE(field.Number, number);
    QCOMPARE(field.Unit, unit);
    // A language without unit names recognises none.
    if (!text.isEmpty())
        QCOMPARE(SizeFieldFor(text.toStdString(), size,
                              {QString(), QString(), QString(), QString()}, lastUnitWins)
                     .Number,
                 QString());
}

// Rows 0 to 5 are built-in patterns, so foo and bar are expected at rows 6 and 7. bar shows ticked
// because its stored ID 12 is in ",12,"; foo's ID 9 is not.
void TFilterPageTest::inclusionTicksGiveIdsAndPatterns() {
    FConfig.includeKeywordsCustom = {"foo=9", "bar=12"};
    FConfig.CheckedIncludes = ",12,";
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TSettingsList* list = form->pgAdv->lstInclude;
    QCOMPARE(Entries(list).mid(6),
             (QStringList{QStringLiteral("[ ] foo"), QStringLiteral("[x] bar")}));
    QCOMPARE(Entries(list).at(0), QStringLiteral("[ ] ") + QLatin1String(FileTypePatterns[0]));
    // After ticking row 0 and foo and unticking bar, OK renumbers the customs in row order, so foo
    // becomes 7 and bar 8. That leaves IDs 0 and 7 ticked, and includeKeywords becomes pattern 0
    // split plus "foo".
    Tick(list, 0, true);
    Tick(list, 6, true);
    Tick(list, 7, false);
    form->btnOK->click();
    // Custom entries are numbered from 7: ID 6 is the loader's e-mail list.
    QCOMPARE(FConfig.CheckedIncludes, std::string(",0,7,"));
    QCOMPARE(FConfig.includeKeywordsCustom, Strings({"foo=7", "bar=8"}));
    QCOMPARE(FConfig.includeKeywords, Concat(Split(FileTypePatterns[0]), {"foo"}));
}

void TFilterPageTest::nothingTickedGivesEmptyLists() {
    // The stored ticks and derived lists start non-empty, so the empty results can only come from
    // unticking every row.
    FConfig.CheckedIncludes = ",0,1,7,";
    FConfig.CheckedExcludes = ",5,7,";
    FConfig.includeKeywordsCustom = {"foo=7"};
    FConfig.excludePathCustom = {"/x=7"};
    FConfig.includeKeywords = Concat(Split(FileTypePatterns[0]), {"foo"});
    FConfig.excludePath = {"/x"};
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    for (TSettingsList* list : {form->pgAdv->lstInclude, form->pgAdv->lstExclude})
        for (int row = 0; row < list->count(); ++row)
            Tick(list, row, false);
    form->btnOK->click();
    // With nothing ticked, the ID string is a single comma, not an empty string.
    QCOMPARE(FConfig.CheckedIncludes, std::string(","));
    QCOMPARE(FConfig.CheckedExcludes, std::string(","));
    QVERIFY(FConfig.includeKeywords.empty());
    QVERIFY(FConfig.excludeKeywords.empty());
    QVERIFY(FConfig.excludePath.empty());
    // Custom entries stay with the IDs they had, even when none of them is ticked.
    QCOMPARE(FConfig.includeKeywordsCustom, Strings({"foo=7"}));
    QCOMPARE(FConfig.excludePathCustom, Strings({"/x=7"}));
}

// The exclusion list holds custom patterns and custom folders, which share one ID range. Patterns
// come first (rows 6–7) and folders after (rows 8–10), whatever their stored IDs. Ticks follow the
// stored IDs: 20 ticks a;b, 7 ticks /x;y and 9 ticks /w.
void TFilterPageTest::exclusionSideByKind() {
    FConfig.excludeKeywordsCustom = {"a;b=20", "*.tmp=21"};
    FConfig.excludePathCustom = {"/x;y=7", "/z=8", "/w=9"};
    FConfig.CheckedExcludes = ",5,20,7,9,";
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    QCOMPARE(Entries(form->pgAdv->lstExclude).mid(5),
             (QStringList{QStringLiteral("[x] ") + QLatin1String(FileTypePatterns[5]),
                          QStringLiteral("[x] a;b"), QStringLiteral("[ ] *.tmp"),
                          QStringLiteral("[x] /x;y"), QStringLiteral("[ ] /z"),
                          QStringLiteral("[x] /w")}));
    QCOMPARE(TSettingsList::Tag(form->pgAdv->lstExclude->item(6)), int(etCustomKey));
    QCOMPARE(TSettingsList::Tag(form->pgAdv->lstExclude->item(8)), int(etCustomFolder));
    // OK renumbers the customs from 7 in row order across both kinds, patterns 7–8 and then
    // folders 9–11. So the ticked IDs become 5, 7, 9 and 11.
    form->btnOK->click();
    QCOMPARE(FConfig.CheckedExcludes, std::string(",5,7,9,11,"));
    QCOMPARE(FConfig.excludeKeywordsCustom, Strings({"a;b=7", "*.tmp=8"}));
    QCOMPARE(FConfig.excludePathCustom, Strings({"/x;y=9", "/z=10", "/w=11"}));
    // Patterns split at ";" on both sides; a folder is one path.
    QCOMPARE(FConfig.excludeKeywords, Concat(Split(FileTypePatterns[5]), {"a", "b"}));
    QCOMPARE(FConfig.excludePath, Strings({"/x;y", "/w"}));
}

void TFilterPageTest::pageAndLoaderAgreeThroughConfigFile() {
    // Both loads and the save use the fresh temporary folder, so the reload sees only the file
    // this test writes.
    const TConfigSetup setup = SetupIn(FFolders->path());
    TAppConfig first;
    LoadConfig(first, setup);
    FConfig = first;
    FConfig.includeKeywordsCustom = {"*.raw=7", "*.cr2=8"};
    FConfig.excludeKeywordsCustom = {"*~=14"};
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TFilterPage* page = form->pgAdv;
    Tick(page->lstInclude, 0, true);
    Tick(page->lstInclude, 3, true);
    // Row 7 is the second inclusion custom, "*.cr2", after "*.raw" at row 6. Together with rows 0
    // and 3 it gives the includeKeywords checked at the end.
    Tick(page->lstInclude, 7, true);
    Tick(page->lstExclude, 4, true);
    // The custom pattern's row is looked up by its text rather than assumed.
    Tick(page->lstExclude, RowOf(page->lstExclude, QStringLiteral("*~")), true);
    Tick(page->lstExclude, 7, false);
    page->edtmin->setText(QStringLiteral("4"));
    page->cbbSize->setCurrentIndex(uMB);
    page->edmax->setText(QStringLiteral("2"));
    page->cbbSize1->setCurrentIndex(uGB);
    form->btnOK->click();
    // The comparisons below check that every ID string and list the page derived survives a save
    // and a fresh load unchanged.
    QVERIFY(SaveConfig(FConfig, setup));

    TAppConfig loaded;
    LoadConfig(loaded, setup);
    QCOMPARE(loaded.CheckedIncludes, FConfig.CheckedIncludes);
    QCOMPARE(loaded.CheckedExcludes, FConfig.CheckedExcludes);
    QCOMPARE(loaded.includeKeywords, FConfig.includeKeywords);
    QCOMPARE(loaded.excludeKeywords, FConfig.excludeKeywords);
    QCOMPARE(loaded.excludePath, FConfig.excludePath);
    QCOMPARE(loaded.includeKeywordsCustom, FConfig.includeKeywordsCustom);
    QCOMPARE(loaded.excludePathCustom, FConfig.excludePathCustom);
    QCOMPARE(loaded.excludeKeywordsCustom, FConfig.excludeKeywordsCustom);
    // 4 MB is 4·2^20 = 4194304 bytes and 2 GB is 2·2^30 = 2147483648 bytes.
    QCOMPARE(loaded.MinSize, std::int64_t(4) << 20);
    QCOMPARE(loaded.MaxSize, std::int64_t(2) << 30);
    QCOMPARE(loaded.Max_str, std::string("2GB"));
    QCOMPARE(loaded.includeKeywords,
             Concat(Concat(Split(FileTypePatterns[0]), Split(FileTypePatterns[3])), {"*.cr2"}));
    // The default exclusion folders, one unticked, and the custom pattern.
    QCOMPARE(int(loaded.excludePath.size()), 6);
    QCOMPARE(loaded.excludeKeywords, Concat(Split(FileTypePatterns[4]), {"*~"}));
}

// Rows give the list, the dialog answer, the entry expected to be added or selected, and whether a
// row is added. An answer without wildcards gets a star on each side ("tmp" becomes "*tmp*"),
// while one with "?" is kept. An answer that matches an existing custom or built-in entry,
// ignoring case, adds nothing and selects that entry.
void TFilterPageTest::addKeyword_data() {
    QTest::addColumn<bool>("inclusion");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("added");
    QTest::newRow("tmp gets stars")
        << true << QStringLiteral("tmp") << QStringLiteral("*tmp*") << true;
    QTest::newRow("a?c stays") << false << QStringLiteral("a?c") << QStringLiteral("a?c") << true;
    QTest::newRow("*.BMP selects *.bmp")
        << true << QStringLiteral("*.BMP") << QStringLiteral("*.bmp") << false;
    QTest::newRow("built-in list selected")
        << false << QLatin1String(FileTypePatterns[2]).toString().toUpper()
        << QLatin1String(FileTypePatterns[2]).toString() << false;
    QTest::newRow("empty answer") << true << QStringLiteral("") << QString() << false;
    QTest::newRow("cancelled") << false << QString() << QString() << false;
}

void TFilterPageTest::addKeyword() {
    QFETCH(bool, inclusion);
    QFETCH(QString, answer);
    QFETCH(QString, entry);
    QFETCH(bool, added);
    FConfig.includeKeywordsCustom = {"*.bmp=7"};
    FConfig.excludeKeywordsCustom = {"*.bmp=7"};
    FConfig.excludePathCustom = {"/f=8"};
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TFilterPage* page = form->pgAdv;
    TSettingsList* list = inclusion ? page->lstInclude : page->lstExclude;
    const QStringList before = Entries(list);
    const std::vector<std::string> custom =
        inclusion ? FConfig.includeKeywordsCustom : FConfig.excludeKeywordsCustom;
    // Row 0 is selected first, so a later check of the current item shows that the matching entry
    // was selected.
    list->setCurrentRow(0);
    const auto asked = AnswerKeyword(answer, form.get());
    (inclusion ? page->btnAddIncludeKey : page->btnAddkey)->click();
    QVERIFY(*asked);
    const std::vector<std::string>& now =
        inclusion ? FConfig.includeKeywordsCustom : FConfig.excludeKeywordsCustom;
    if (!added) {
        QCOMPARE(Entries(list), before);
        QCOMPARE(now, custom);
        // Empty and cancelled answers have no entry to select, so only matching answers check the
        // current item.
        if (!entry.isEmpty())
            QCOMPARE(list->currentItem()->text(), entry);
        return;
    }
    // A new entry is appended ticked at the end of the list and becomes the current row.
    QCOMPARE(Entries(list), QStringList(before) << QStringLiteral("[x] ") + entry);
    QCOMPARE(list->currentRow(), list->count() - 1);
    // Written at once with its provisional ID: the ID it gets at the next save.
    const QString id = QString::number(list->count());
    // In this setup the ID equals the new row count. Six built-ins, "*.bmp" and the new entry make
    // 8 in the inclusion list; "/f" makes the exclusion list 9.
    QCOMPARE(TSettingsList::Value(list->currentItem()), id);
    QCOMPARE(now, Concat(custom, {MakeListItem(entry.toStdString(), id.toStdString())}));
}

// Removes a row, adds a pattern and a folder, then cancels. The additions were written to the
// configuration at once and survive, while the removal and the ticks are discarded.
void TFilterPageTest::addedEntriesSurviveCancelUnticked() {
    const QString folder = MakeFolder(*FFolders, QStringLiteral("cache"));
    FConfig.excludeKeywordsCustom = {"*.bak=7", "*.old=8"};
    FConfig.CheckedExcludes = ",8,";
    {
        TShownSettings form(TSettingsPage::spAdv, FConfig);
        TFilterPage* page = form->pgAdv;
        // With "*.old" removed from the list, the count alone would hand out its ID 8 again.
        page->lstExclude->setCurrentRow(7);
        QTest::keyClick(page->lstExclude, Qt::Key_Delete);
        QCOMPARE(page->lstExclude->count(), 7);
        const auto asked = AnswerKeyword(QStringLiteral("~"), form.get());
        page->btnAddkey->click();
        QVERIFY(*asked);
        // The folder button adds the path the picker answers with, as a custom folder entry after
        // the patterns.
        TFakeFolderDialog picker(folder);
        page->btnAddFolder->click();
        QCOMPARE(Entries(page->lstExclude).mid(6),
                 (QStringList{QStringLiteral("[ ] *.bak"), QStringLiteral("[x] *~*"),
                              QStringLiteral("[x] ") + folder}));
        QCOMPARE(TSettingsList::Tag(page->lstExclude->item(8)), int(etCustomFolder));
        form->btnCancel->click();
    }
    // The expected IDs follow on from the stored 8: 9 for the pattern and 10 for the folder.
    QCOMPARE(FConfig.excludeKeywordsCustom, Strings({"*.bak=7", "*.old=8", "*~*=9"}));
    QCOMPARE(FConfig.excludePathCustom, std::vector{folder.toStdString() + "=10"});
    // Cancel leaves the stored ticks, so the reopened list shows "*.old" ticked and both additions
    // unticked.
    QCOMPARE(FConfig.CheckedExcludes, std::string(",8,"));
    TShownSettings again(TSettingsPage::spAdv, FConfig);
    QCOMPARE(Entries(again->pgAdv->lstExclude).mid(6),
             (QStringList{QStringLiteral("[ ] *.bak"), QStringLiteral("[x] *.old"),
                          QStringLiteral("[ ] *~*"), QStringLiteral("[ ] ") + folder}));
}

// Checks the page's English texts, the unit box contents, the initial focus and the Tab order.
void TFilterPageTest::localisedTexts() {
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TFilterPage* page = form->pgAdv;
    QCOMPARE(form->CaptionBar()->Title(), QStringLiteral("Advanced settings"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Advanced settings"));
    QCOMPARE(page->lblMinimize->text(), QStringLiteral("Minimum size"));
    QCOMPARE(page->btnAddIncludeKey->text(), page->btnAddkey->text());
    QCOMPARE(page->btnAddkey->text(), QStringLiteral("Add keyword"));
    QCOMPARE(page->cbbSize->count(), 4);
    QCOMPARE(page->cbbSize1->itemText(3), QStringLiteral("GB"));
    QCOMPARE(QApplication::focusWidget(), page->edtmin);
    // The page reads top to bottom by Tab.
    QList<QWidget*> order{page->edtmin};
    // Starting at edtmin, follows the focus chain and collects each visible widget that accepts
    // Tab focus until nine are found.
    for (QWidget* widget = page->edtmin; order.size() < 9;) {
        widget = widget->nextInFocusChain();
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible())
            order << widget;
    }
    QCOMPARE(order, (QList<QWidget*>{page->edtmin, page->cbbSize, page->edmax, page->cbbSize1,
                                     page->lstInclude, page->btnAddIncludeKey, page->lstExclude,
                                     page->btnAddkey, page->btnAddFolder}));
}
