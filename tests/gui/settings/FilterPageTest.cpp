// SPDX-License-Identifier: GPL-3.0-or-later
// The filters page against a configuration: size limits with units, ticked-ID strings, the
// custom 'text=ID' lists and the derived lists a scan uses, and the add actions.
#include "FilterPageTest.h"

#include "SettingsTestSupport.h"
#include "config/LangText.h"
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

// Indices into the unit boxes cbbSize and cbbSize1, in order: 0 bytes, 1 KB, 2 MB, 3 GB. Each step
// is a factor of 1024 in the sizes the tests expect, so 100 KB is stored as 102400.
enum TUnit { uBytes, uKB, uMB, uGB };

// Answers the keyword dialog with Text (OK), or cancels it when Text is null.
std::shared_ptr<bool> AnswerKeyword(const QString& Text, QWidget* Over) {
    // Registers a handler for the next modal over Over. The handler expects a Tfrminput and clicks
    // Cancel when Text is null, or types Text and clicks OK otherwise. A null QString cancels,
    // while an empty "" is typed and confirmed. Callers check the returned flag after the click to
    // prove the dialog appeared.
    return WhenModal(
        [Text](QWidget* modal) {
            auto* dialog = qobject_cast<Tfrminput*>(modal);
            QVERIFY(dialog);
            if (Text.isNull()) {
                dialog->btnCancel->click();
                return;
            }
            dialog->edittype->setText(Text);
            dialog->btnOK->click();
        },
        Over);
}

// A is taken by value, so the caller's vector stays unchanged. The result is A's items followed by
// B's.
std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Places the configuration under Folder with a trailing slash appended, so the tests look for
// Folder/Tarnwick/Config.ini. The decimal separator and the clock returned by Now are fixed
// values, the same on every run.
TConfigSetup SetupIn(const QString& Folder) {
    TConfigSetup setup;
    setup.AppDataFolder = (Folder + u'/').toStdString();
    setup.DecimalSeparator = ".";
    setup.Now = [] { return 45000.0; };
    return setup;
}

} // namespace

// Qt Test calls init before each test function, so each test starts from a default TAppConfig and
// a new empty temporary folder.
void TFilterPageTest::init() {
    FConfig = TAppConfig{};
    FFolders = std::make_unique<QTemporaryDir>();
}

// Rows give the typed number, the unit index, the size stored on OK and the stored text. An empty
// text stands for no limit, stored as -1. Worked bounds: 8589934591 GB is (2^33 − 1)·2^30 = 2^63 −
// 2^30 = 9223372035781033984, the largest whole GB count that fits in qint64. −8589934592 GB is
// exactly −2^63.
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
    // -1 in bytes equals the no-limit value, so it stores an empty text, while -5 KB becomes -5120
    // and keeps its text.
    QTest::newRow("-1 byte is no limit")
        << QStringLiteral("-1") << int(uBytes) << qint64(-1) << QString();
    QTest::newRow("blanks around")
        << QStringLiteral(" 5 ") << int(uMB) << qint64(5242880) << QStringLiteral("5MB");
    QTest::newRow("only blanks is no limit")
        << QStringLiteral("  ") << int(uMB) << qint64(-1) << QString();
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

// Each pass tests one field, first the minimum and then the maximum. The form is accepted inside
// an inner scope that ends before FConfig is checked, and FConfig is reset at the end so the
// maximum pass starts from defaults.
void TFilterPageTest::sizeFieldsRoundTrip() {
    QFETCH(QString, number);
    QFETCH(int, unit);
    QFETCH(qint64, size);
    QFETCH(QString, text);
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
        TShownSettings again(TSettingsPage::spAdv, FConfig);
        const TSizeLimit read = ReadSizeLimit(number, unit, QString());
        // A new form shows the trimmed number and its unit only when ReadSizeLimit reads the input
        // as a limit. Input such as "  " or "-1" in bytes gives an empty field with unit 0.
        const bool shown = read.State == TSizeState::ssLimit;
        TSkinEdit* field = minimum ? again->pgAdv->edtmin : again->pgAdv->edmax;
        TSkinComboBox* units = minimum ? again->pgAdv->cbbSize : again->pgAdv->cbbSize1;
        QCOMPARE(field->text(), shown ? number.trimmed() : QString());
        QCOMPARE(units->currentIndex(), shown ? unit : 0);
        FConfig = TAppConfig{};
    }
}

// Every row must be refused with a message containing the given words. Worked limits: 8589934592
// GB is 2^33·2^30 = 2^63, one past the largest qint64. 9000000000000 MB is about 9.44·10^18, above
// 2^63 − 1 ≈ 9.22·10^18. −8589934593 GB lies 2^30 below −2^63.
void TFilterPageTest::sizeIsRefused_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("message");
    const QString tooLarge = QStringLiteral("too large");
    const QString notANumber = QStringLiteral("whole number");
    QTest::newRow("2^63 bytes as GB") << QStringLiteral("8589934592") << int(uGB) << tooLarge;
    QTest::newRow("number beyond 64 bits")
        << QStringLiteral("9223372036854775808") << int(uBytes) << tooLarge;
    QTest::newRow("very long number")
        << QStringLiteral("123456789012345678901234567890") << int(uKB) << tooLarge;
    QTest::newRow("below the smallest") << QStringLiteral("-8589934593") << int(uGB) << tooLarge;
    QTest::newRow("many terabytes in MB")
        << QStringLiteral("9000000000000") << int(uMB) << tooLarge;
    // Text that is no number must not quietly become "no limit".
    QTest::newRow("letters") << QStringLiteral("ten") << int(uMB) << notANumber;
    QTest::newRow("blank inside") << QStringLiteral("5 0") << int(uMB) << notANumber;
    QTest::newRow("decimal point") << QStringLiteral("1.5") << int(uGB) << notANumber;
    QTest::newRow("unit typed in") << QStringLiteral("100KB") << int(uKB) << notANumber;
    QTest::newRow("thousands separator") << QStringLiteral("1,000") << int(uBytes) << notANumber;
    QTest::newRow("sign alone") << QStringLiteral("-") << int(uBytes) << notANumber;
}

void TFilterPageTest::sizeIsRefused() {
    QFETCH(QString, number);
    QFETCH(int, unit);
    QFETCH(QString, message);
    // The configuration starts with known limits and include ID 2 ticked. The form then also gets
    // a new minimum of 1 and an untick, and when the bad maximum is refused none of these may
    // reach FConfig or the file.
    FConfig.MinSize = 7;
    FConfig.Min_str = "7Bytes";
    FConfig.MaxSize = 2048;
    FConfig.Max_str = "2KB";
    FConfig.CheckedIncludes = ",2,";
    const QString folder = FFolders->path() + QStringLiteral("/refused");
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    form->SetConfigSetup(SetupIn(folder));
    TFilterPage* page = form->pgAdv;
    page->edmax->setText(number);
    page->cbbSize1->setCurrentIndex(unit);
    page->edtmin->setText(QStringLiteral("1"));
    Tick(page->lstInclude, 2, false);
    QString shownText;
    // The handler keeps the message box text and closes the box with its OK button.
    const auto shown = WhenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<TSkinMessageBox*>(modal);
            QVERIFY(box);
            shownText = box->Text();
            box->Button(mbOK)->click();
        },
        form.get());
    form->btnOK->click();
    // QTRY_VERIFY keeps processing events until the handler has run or its wait runs out.
    QTRY_VERIFY(*shown);
    QVERIFY2(shownText.contains(message), qPrintable(shownText));
    // The window stays open on the field, and nothing of the page was written, in memory or
    // in the file.
    QVERIFY(form->isVisible());
    QCOMPARE(form->result(), 0);
    // After the refusal, focus is on the maximum field with its whole text selected.
    QCOMPARE(form->focusWidget(), page->edmax);
    QCOMPARE(page->edmax->selectedText(), number);
    QCOMPARE(FConfig.MinSize, std::int64_t(7));
    QCOMPARE(FConfig.Min_str, std::string("7Bytes"));
    QCOMPARE(FConfig.MaxSize, std::int64_t(2048));
    QCOMPARE(FConfig.CheckedIncludes, std::string(",2,"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/Tarnwick/Config.ini")));
}

// Typed input is filtered key by key. "4-2" keeps 42 because a sign is taken only in first place,
// and "5 0" keeps "5 " because the blank is accepted but the 0 after it is not. Pasted text is
// taken whole, even " 42 " with blanks around it, or refused whole, leaving an empty field that OK
// stores as −1, no limit.
void TFilterPageTest::sizeFieldsTakeOnlyANumber_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("size");
    // Typed keys that would not make a whole number are dropped one by one.
    QTest::newRow("letters among digits") << QStringLiteral("1a2b3") << false << "123" << 123LL;
    QTest::newRow("decimal point") << QStringLiteral("1.5") << false << "15" << 15LL;
    QTest::newRow("unit typed in") << QStringLiteral("100KB") << false << "100" << 100LL;
    QTest::newRow("sign first") << QStringLiteral("-1") << false << "-1" << -1LL;
    QTest::newRow("sign after digits") << QStringLiteral("4-2") << false << "42" << 42LL;
    QTest::newRow("blank inside") << QStringLiteral("5 0") << false << "5 " << 5LL;
    // A pasted text goes in whole or not at all.
    QTest::newRow("pasted with blanks around") << QStringLiteral(" 42 ") << true << " 42 " << 42LL;
    QTest::newRow("pasted with separator") << QStringLiteral("1,000") << true << "" << -1LL;
    QTest::newRow("pasted with unit") << QStringLiteral("12MB") << true << "" << -1LL;
}

void TFilterPageTest::sizeFieldsTakeOnlyANumber() {
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, shown);
    QFETCH(qint64, size);
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    form->SetConfigSetup(SetupIn(FFolders->path()));
    TFilterPage* page = form->pgAdv;
    // Both fields get the same input, so with both units set to bytes the minimum and the maximum
    // must both equal size.
    for (TSkinEdit* field : {page->edtmin, page->edmax}) {
        field->clear();
        field->setFocus();
        if (pasted)
            field->insert(input);
        else
            QTest::keyClicks(field, input);
        QCOMPARE(field->text(), shown);
    }
    page->cbbSize->setCurrentIndex(uBytes);
    page->cbbSize1->setCurrentIndex(uBytes);
    // What the field kept is what OK stores, without a message.
    form->btnOK->click();
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(FConfig.MinSize, std::int64_t(size));
    QCOMPARE(FConfig.MaxSize, std::int64_t(size));
}

// SizeFieldFor gets the stored text, the stored size, the current language's four unit names, and
// which unit to try first among names that contain one another. Each row gives the number and unit
// index the field should show.
void TFilterPageTest::storedSizeTextsShowTheirUnit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<bool>("lastUnitWins");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    const QStringList english{QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                              QStringLiteral("GB")};
    const QStringList german{QStringLiteral("Byte"), QStringLiteral("KB"), QStringLiteral("MB"),
                             QStringLiteral("GB")};
    const QStringList russian{QStringLiteral("байт"), QStringLiteral("КБ"), QStringLiteral("МБ"),
                              QStringLiteral("ГБ")};
    const QStringList overlapping{QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
                                  QStringLiteral("GB")};
    // For example, "100KB" with 102400 shows 100 KB, and "lots" with 3145728 (3·2^20) shows 3 MB.
    // "100KB" with size 5 shows 5 bytes, and a size of −1 shows an empty field even beside a text
    // such as "12TB".
    QTest::newRow("100KB") << QStringLiteral("100KB") << qint64(102400) << english << false
                           << QStringLiteral("100") << int(uKB);
    QTest::newRow("no text, a size")
        << QString() << qint64(2048) << english << true << QStringLiteral("2048") << int(uBytes);
    QTest::newRow("no text, no limit")
        << QString() << qint64(-1) << english << false << QString() << int(uBytes);
    QTest::newRow("text, no limit")
        << QStringLiteral("12TB") << qint64(-1) << english << false << QString() << int(uBytes);
    // The unit names of the text are another language's: the stored size decides.
    QTest::newRow("English text in Russian") << QStringLiteral("100KB") << qint64(102400) << russian
                                             << false << QStringLiteral("100") << int(uKB);
    QTest::newRow("typed number kept") << QStringLiteral("1024KB") << qint64(1048576) << russian
                                       << true << QStringLiteral("1024") << int(uKB);
    QTest::newRow("negative limit") << QStringLiteral("-5KB") << qint64(-5120) << russian << false
                                    << QStringLiteral("-5") << int(uKB);
    QTest::newRow("Bytes read as Byte") << QStringLiteral("100Bytes") << qint64(100) << german
                                        << false << QStringLiteral("100") << int(uBytes);
    QTest::newRow("no unit names")
        << QStringLiteral("3GB") << qint64(3221225472) << QStringList{{}, {}, {}, {}} << true
        << QStringLiteral("3") << int(uGB);
    QTest::newRow("no number in the text") << QStringLiteral("lots") << qint64(3145728) << english
                                           << false << QStringLiteral("3") << int(uMB);
    QTest::newRow("text disagrees with size") << QStringLiteral("100KB") << qint64(5) << english
                                              << false << QStringLiteral("5") << int(uBytes);
    QTest::newRow("zero") << QStringLiteral("0") << qint64(0) << russian << false
                          << QStringLiteral("0") << int(uBytes);
    // A name inside another: the lower limit tries the first unit, the upper the last one.
    QTest::newRow("first unit") << QStringLiteral("7MB") << qint64(7340032) << overlapping << false
                                << QStringLiteral("7") << int(uMB);
    QTest::newRow("last unit") << QStringLiteral("7MB") << qint64(7340032) << overlapping << true
                               << QStringLiteral("7") << int(uMB);
}

void TFilterPageTest::storedSizeTextsShowTheirUnit() {
    QFETCH(QString, text);
    QFETCH(qint64, size);
    QFETCH(QStringList, units);
    QFETCH(bool, lastUnitWins);
    QFETCH(QString, number);
    QFETCH(int, unit);
    // The helper is called directly, without a window.
    const TSizeField field = SizeFieldFor(text.toStdString(), size, units, lastUnitWins);
    QCOMPARE(field.Number, number);
    QCOMPARE(field.Unit, unit);
}

// Limits typed in one language survive a switch to another and OK in the window.
void TFilterPageTest::limitsSurviveALanguageSwitch() {
    // English unit names are stored while the page shows Russian ones. After OK in Russian,
    // Min_str becomes "100КБ" while MinSize stays 102400, and the page reopened in English still
    // shows 100 KB. English is restored before the checks run, so a failing check does not leave
    // the later tests in Russian.
    FConfig.MinSize = 102400;
    FConfig.Min_str = "100KB";
    // 2 << 30 is 2147483648, that is 2 GB.
    FConfig.MaxSize = std::int64_t(2) << 30;
    FConfig.Max_str = "2GB";
    SetLanguage("Russian");
    {
        TShownSettings form(TSettingsPage::spAdv, FConfig);
        form->SetConfigSetup(SetupIn(FFolders->path()));
        TFilterPage* page = form->pgAdv;
        QCOMPARE(page->edtmin->text(), QStringLiteral("100"));
        QCOMPARE(page->cbbSize->currentIndex(), int(uKB));
        QCOMPARE(page->edmax->text(), QStringLiteral("2"));
        QCOMPARE(page->cbbSize1->currentIndex(), int(uGB));
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
    }
    SetLanguage("English");
    QCOMPARE(FConfig.MinSize, std::int64_t(102400));
    QCOMPARE(QString::fromStdString(FConfig.Min_str), QStringLiteral("100КБ"));
    QCOMPARE(FConfig.MaxSize, std::int64_t(2) << 30);
    TShownSettings back(TSettingsPage::spAdv, FConfig);
    QCOMPARE(back->pgAdv->edtmin->text(), QStringLiteral("100"));
    QCOMPARE(back->pgAdv->cbbSize->currentIndex(), int(uKB));
}

// OK writes Config.ini at once, so a program killed at logout keeps the settings;
// Cancel writes nothing.
void TFilterPageTest::okWritesTheConfigFile() {
    // The cancelled form has its own folder, so the OK written later into FFolders cannot make
    // that folder's Config.ini appear.
    const QString cancelled = FFolders->path() + QStringLiteral("/cancelled");
    {
        TShownSettings form(TSettingsPage::spAdv, FConfig);
        form->SetConfigSetup(SetupIn(cancelled));
        form->pgAdv->edtmin->setText(QStringLiteral("9"));
        form->btnCancel->click();
    }
    QVERIFY(!QFile::exists(cancelled + QStringLiteral("/Tarnwick/Config.ini")));
    {
        TShownSettings form(TSettingsPage::spAdv, FConfig);
        form->SetConfigSetup(SetupIn(FFolders->path()));
        form->pgAdv->edtmin->setText(QStringLiteral("3"));
        form->pgAdv->cbbSize->setCurrentIndex(uMB);
        Tick(form->pgAdv->lstInclude, 4, true);
        form->btnOK->click();
    }
    // A fresh load from the file must give 3 << 20 = 3145728, the text 3MB and the ticked IDs
    // ",4,".
    TAppConfig loaded;
    LoadConfig(loaded, SetupIn(FFolders->path()));
    QCOMPARE(loaded.MinSize, std::int64_t(3) << 20);
    QCOMPARE(loaded.Min_str, std::string("3MB"));
    QCOMPARE(loaded.CheckedIncludes, std::string(",4,"));
}

void TFilterPageTest::inclusionTicksGiveIdsAndPatterns() {
    // The custom entries follow the six built-in rows, at rows 6 and 7, with foo unticked and bar
    // ticked through ID 12. After ticking row 0 and foo and unticking bar, OK renumbers the
    // customs by row, foo from 9 to 7 and bar from 12 to 8, so the ticked string becomes ",0,7,".
    // The derived patterns are row 0's split patterns followed by foo.
    FConfig.includeKeywordsCustom = {"foo=9", "bar=12"};
    FConfig.CheckedIncludes = ",12,";
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TSettingsList* list = form->pgAdv->lstInclude;
    QCOMPARE(Entries(list).mid(6),
             (QStringList{QStringLiteral("[ ] foo"), QStringLiteral("[x] bar")}));
    QCOMPARE(Entries(list).at(0), QStringLiteral("[ ] ") + QLatin1String(FileTypePatterns[0]));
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
    FConfig.CheckedIncludes = ",0,1,7,";
    FConfig.CheckedExcludes = ",5,7,";
    FConfig.includeKeywordsCustom = {"foo=7"};
    FConfig.excludePathCustom = {"/x=7"};
    FConfig.includeKeywords = Concat(Split(FileTypePatterns[0]), {"foo"});
    FConfig.excludePath = {"/x"};
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    // Unticking every row of both lists writes a lone comma as each ticked-ID string and empties
    // the derived keyword and folder lists. The custom entries stay, with their IDs.
    for (TSettingsList* list : {form->pgAdv->lstInclude, form->pgAdv->lstExclude})
        for (int row = 0; row < list->count(); ++row)
            Tick(list, row, false);
    form->btnOK->click();
    QCOMPARE(FConfig.CheckedIncludes, std::string(","));
    QCOMPARE(FConfig.CheckedExcludes, std::string(","));
    QVERIFY(FConfig.includeKeywords.empty());
    QVERIFY(FConfig.excludeKeywords.empty());
    QVERIFY(FConfig.excludePath.empty());
    QCOMPARE(FConfig.includeKeywordsCustom, Strings({"foo=7"}));
    QCOMPARE(FConfig.excludePathCustom, Strings({"/x=7"}));
}

void TFilterPageTest::exclusionSideByKind() {
    // The exclusion list holds six built-in rows, then the custom keywords, then the custom
    // folders, each tagged by kind. On load each tick follows the entry's own ID, so 20 ticks a;b,
    // 7 and 9 tick /x;y and /w, and 5 ticks a built-in row. OK renumbers the customs by row across
    // both kinds, keywords 7 and 8 and folders 9 to 11, which gives ",5,7,9,11,".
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
    form->btnOK->click();
    QCOMPARE(FConfig.CheckedExcludes, std::string(",5,7,9,11,"));
    QCOMPARE(FConfig.excludeKeywordsCustom, Strings({"a;b=7", "*.tmp=8"}));
    QCOMPARE(FConfig.excludePathCustom, Strings({"/x;y=9", "/z=10", "/w=11"}));
    // Patterns split at ";" on both sides; a folder is one path.
    QCOMPARE(FConfig.excludeKeywords, Concat(Split(FileTypePatterns[5]), {"a", "b"}));
    QCOMPARE(FConfig.excludePath, Strings({"/x;y", "/w"}));
}

// Starting from what LoadConfig gives for the new folder brings in the loader's default exclusion
// folders. After OK and SaveConfig, a new LoadConfig must give back every ticked-ID string and
// every derived and custom list the page produced.
void TFilterPageTest::pageAndLoaderAgreeThroughConfigFile() {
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
    Tick(page->lstInclude, 7, true);
    Tick(page->lstExclude, 4, true);
    Tick(page->lstExclude, RowOf(page->lstExclude, QStringLiteral("*~")), true);
    Tick(page->lstExclude, 7, false);
    page->edtmin->setText(QStringLiteral("4"));
    page->cbbSize->setCurrentIndex(uMB);
    page->edmax->setText(QStringLiteral("2"));
    page->cbbSize1->setCurrentIndex(uGB);
    form->btnOK->click();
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
    // 4 << 20 is 4194304, that is 4 MB.
    QCOMPARE(loaded.MinSize, std::int64_t(4) << 20);
    QCOMPARE(loaded.MaxSize, std::int64_t(2) << 30);
    QCOMPARE(loaded.Max_str, std::string("2GB"));
    // *.raw sits at row 6, which this test does not tick, so only *.cr2 of the two customs
    // appears, after the patterns of rows 0 and 3.
    QCOMPARE(loaded.includeKeywords,
             Concat(Concat(Split(FileTypePatterns[0]), Split(FileTypePatterns[3])), {"*.cr2"}));
    // The default exclusion folders, one unticked, and the custom pattern.
    QCOMPARE(int(loaded.excludePath.size()), 6);
    QCOMPARE(loaded.excludeKeywords, Concat(Split(FileTypePatterns[4]), {"*~"}));
}

// An answer without a wildcard is wrapped in stars, while "a?c" stays as it is. An answer equal,
// ignoring case, to an existing custom or built-in entry adds nothing and selects that entry. An
// empty answer is confirmed with OK yet adds nothing, and a null answer cancels the dialog.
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
    // Both keyword lists start with *.bmp=7, so duplicates are tested on either side, and the
    // exclusion list also holds the folder /f=8. Row 0 is selected first, so a duplicate answer
    // must visibly move the selection.
    FConfig.includeKeywordsCustom = {"*.bmp=7"};
    FConfig.excludeKeywordsCustom = {"*.bmp=7"};
    FConfig.excludePathCustom = {"/f=8"};
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TFilterPage* page = form->pgAdv;
    TSettingsList* list = inclusion ? page->lstInclude : page->lstExclude;
    const QStringList before = Entries(list);
    const std::vector<std::string> custom =
        inclusion ? FConfig.includeKeywordsCustom : FConfig.excludeKeywordsCustom;
    list->setCurrentRow(0);
    const auto asked = AnswerKeyword(answer, form.get());
    (inclusion ? page->btnAddIncludeKey : page->btnAddkey)->click();
    QVERIFY(*asked);
    const std::vector<std::string>& now =
        inclusion ? FConfig.includeKeywordsCustom : FConfig.excludeKeywordsCustom;
    if (!added) {
        QCOMPARE(Entries(list), before);
        QCOMPARE(now, custom);
        if (!entry.isEmpty())
            QCOMPARE(list->currentItem()->text(), entry);
        return;
    }
    // The added entry is appended, ticked and made current. Worked: the inclusion list has six
    // built-in rows plus *.bmp, so the new row makes 8 rows and gets ID 8. On the exclusion side
    // /f adds a row, so the ID is 9.
    QCOMPARE(Entries(list), QStringList(before) << QStringLiteral("[x] ") + entry);
    QCOMPARE(list->currentRow(), list->count() - 1);
    // Written at once with its provisional ID: the ID it gets at the next save.
    const QString id = QString::number(list->count());
    QCOMPARE(TSettingsList::Value(list->currentItem()), id);
    QCOMPARE(now, Concat(custom, {MakeListItem(entry.toStdString(), id.toStdString())}));
}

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
        // The fake picker is given the folder made in the temporary directory, which the Add
        // folder click then adds.
        TFakeFolderDialog picker(folder);
        page->btnAddFolder->click();
        QCOMPARE(Entries(page->lstExclude).mid(6),
                 (QStringList{QStringLiteral("[ ] *.bak"), QStringLiteral("[x] *~*"),
                              QStringLiteral("[x] ") + folder}));
        QCOMPARE(TSettingsList::Tag(page->lstExclude->item(8)), int(etCustomFolder));
        form->btnCancel->click();
    }
    // Cancel drops the deletion, but both adds were written when made, with IDs 9 and 10. The
    // ticked string keeps ",8,", so on reopening *.old is back and ticked while the added entries
    // are unticked.
    QCOMPARE(FConfig.excludeKeywordsCustom, Strings({"*.bak=7", "*.old=8", "*~*=9"}));
    QCOMPARE(FConfig.excludePathCustom, std::vector{folder.toStdString() + "=10"});
    QCOMPARE(FConfig.CheckedExcludes, std::string(",8,"));
    TShownSettings again(TSettingsPage::spAdv, FConfig);
    QCOMPARE(Entries(again->pgAdv->lstExclude).mid(6),
             (QStringList{QStringLiteral("[ ] *.bak"), QStringLiteral("[x] *.old"),
                          QStringLiteral("[ ] *~*"), QStringLiteral("[ ] ") + folder}));
}

void TFilterPageTest::localisedTexts() {
    TShownSettings form(TSettingsPage::spAdv, FConfig);
    TFilterPage* page = form->pgAdv;
    // In English the title, the label, the shared button text and the four units must match, and
    // focus starts in the minimum field.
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
    // The loop follows nextInFocusChain from the minimum field and keeps only visible widgets that
    // take Tab focus, until nine are collected.
    for (QWidget* widget = page->edtmin; order.size() < 9;) {
        widget = widget->nextInFocusChain();
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible())
            order << widget;
    }
    QCOMPARE(order, (QList<QWidget*>{page->edtmin, page->cbbSize, page->edmax, page->cbbSize1,
                                     page->lstInclude, page->btnAddIncludeKey, page->lstExclude,
                                     page->btnAddkey, page->btnAddFolder}));
}
