// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/FilterPage.h"

#include "config/AppConfig.h"
#include "config/LangText.h"
#include "gui/settings/PlatformDialogs.h"
#include "gui/settings/SettingsList.h"
#include "gui/settings/SizeLimit.h"
#include "gui/settings/frminput.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Rows 0 to 5 of each list are the built-in entries taken from FileTypePatterns; their IDs equal
// their rows.
constexpr int kBuiltInEntries = 6;

// Names the widget and hands it back, so creating and naming fit one expression.
template <class TWidget> TWidget* Named(TWidget* Widget, const char* Name) {
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

// Letters A to Z without regard to case; every other character as it is.
bool SameIgnoringAsciiCase(const QString& A, const QString& B) {
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        const char16_t a = A[i].unicode();
        const char16_t b = B[i].unicode();
        const auto lower = [](char16_t c) {
            // Only 'A' to 'Z' are lowered, by adding 32 ('A' 65 becomes 'a' 97), so "*Foo*"
            // matches "*FOO*" while a non-ASCII capital compares exactly.
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

// Unit names in combo order, so the unit index SizeFieldFor answers is a valid combo index.
QStringList ItemsOf(const TSkinComboBox* Box) {
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

void NoteIds(const std::string& Text, QList<int>& Ids) {
    // Every run of digits counts as an ID: ",0,3,7," gives 0, 3 and 7. The pattern is static, so
    // it is compiled once.
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    for (const auto& match : number.globalMatch(QString::fromStdString(Text)))
        Ids << match.captured().toInt();
}

void NoteIds(const std::vector<std::string>& Items, QList<int>& Ids) {
    for (const std::string& item : Items) {
        std::string text, id;
        // Only the ID part of each 'text=ID' item is scanned, so digits inside a keyword's text
        // are not taken for IDs.
        SplitListItem(item, text, id);
        NoteIds(id, Ids);
    }
}

} // namespace

TFilterPage::TFilterPage(TAppConfig& Config, QWidget* Parent) : QWidget(Parent), FConfig(Config) {
    BuildControls();
}

int TFilterPage::EntryId(int Row) {
    // Rows below 6 keep their row as ID; from row 6 on the ID is Row + FirstCustomEntryId - 6, so
    // the first custom row gets FirstCustomEntryId and later rows follow one by one.
    return Row < kBuiltInEntries ? Row : Row + FirstCustomEntryId - kBuiltInEntries;
}

void TFilterPage::BuildControls() {
    lblMinimize = Named(new TSkinLabel(QStringLiteral("Minimum")), "lblMinimize");
    edtmin = Named(new TSkinEdit, "edtmin");
    cbbSize = Named(new TSkinComboBox, "cbbSize");
    lblMaxmize = Named(new TSkinLabel(QStringLiteral("Maximum")), "lblMaxmize");
    edmax = Named(new TSkinEdit, "edmax");
    cbbSize1 = Named(new TSkinComboBox, "cbbSize1");
    lblIncludes = Named(new TSkinLabel(QStringLiteral("Inclusion")), "lblIncludes");
    lstInclude = Named(new TSettingsList, "lstInclude");
    btnAddIncludeKey = Named(new TSkinButton(QStringLiteral("Add keyword"), TButtonKind::bkLink),
                             "btnAddIncludeKey");
    lblExclude = Named(new TSkinLabel(QStringLiteral("Exclusion")), "lblExclude");
    lstExclude = Named(new TSettingsList, "lstExclude");
    btnAddkey =
        Named(new TSkinButton(QStringLiteral("Add keyword"), TButtonKind::bkLink), "btnAddkey");
    btnAddFolder =
        Named(new TSkinButton(QStringLiteral("Add folder"), TButtonKind::bkLink), "btnAddFolder");
    for (TSkinButton* button : {btnAddIncludeKey, btnAddkey})
        button->SetGlyph(TSkinGlyph::sgAdd);
    btnAddFolder->SetGlyph(TSkinGlyph::sgFolder);
    for (TSkinEdit* field : {edtmin, edmax})
        field->setValidator(new QRegularExpressionValidator(SizeFieldPattern(), field));
    // Buddies let a label's mnemonic move the focus to its field or list.
    lblMinimize->setBuddy(edtmin);
    lblMaxmize->setBuddy(edmax);
    lblIncludes->setBuddy(lstInclude);
    lblExclude->setBuddy(lstExclude);

    auto* includeButtons = new QWidget;
    auto* includeRow = new QHBoxLayout(includeButtons);
    includeRow->setContentsMargins(0, 0, 0, 0);
    includeRow->addWidget(btnAddIncludeKey);
    // The trailing stretch keeps the link buttons packed to the left.
    includeRow->addStretch(1);
    auto* excludeButtons = new QWidget;
    auto* excludeRow = new QHBoxLayout(excludeButtons);
    excludeRow->setContentsMargins(0, 0, 0, 0);
    excludeRow->addWidget(btnAddkey);
    excludeRow->addWidget(btnAddFolder);
    excludeRow->addStretch(1);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(16);
    // Both columns get stretch 1, so the two lists share the width equally.
    lists->addWidget(BuildListColumn(lblIncludes, lstInclude, includeButtons), 1);
    lists->addWidget(BuildListColumn(lblExclude, lstExclude, excludeButtons), 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(BuildSizeRow());
    layout->addLayout(lists, 1);

    connect(btnAddIncludeKey, &QPushButton::clicked, this,
            [this] { btnAddKeyClick(btnAddIncludeKey); });
    connect(btnAddkey, &QPushButton::clicked, this, [this] { btnAddKeyClick(btnAddkey); });
    connect(btnAddFolder, &QPushButton::clicked, this, &TFilterPage::btnAddFolderClick);
}

QWidget* TFilterPage::BuildSizeRow() {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Each label spans its number and unit columns; column 2 is an 8-pixel gap between minimum and
    // maximum, and only the number columns stretch, so the unit boxes stay near their 96-pixel
    // minimum.
    grid->addWidget(lblMinimize, 0, 0, 1, 2);
    grid->addWidget(edtmin, 1, 0);
    grid->addWidget(cbbSize, 1, 1);
    grid->setColumnMinimumWidth(2, 8);
    grid->addWidget(lblMaxmize, 0, 3, 1, 2);
    grid->addWidget(edmax, 1, 3);
    grid->addWidget(cbbSize1, 1, 4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);
    for (TSkinComboBox* unit : {cbbSize, cbbSize1})
        unit->setMinimumWidth(96);
    return row;
}

QWidget* TFilterPage::BuildListColumn(TSkinLabel* Label, TSettingsList* List, QWidget* Buttons) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(Label);
    layout->addWidget(List, 1);
    layout->addWidget(Buttons);
    return column;
}

void TFilterPage::LoadFilterPage() {
    LoadSizes();
    // The inclusion side has only custom keywords; the exclusion side lists custom keywords before
    // custom folders, so rows come in the order built-ins, keywords, folders.
    LoadList(lstInclude, FConfig.CheckedIncludes, {{&FConfig.includeKeywordsCustom, etCustomKey}});
    LoadList(lstExclude, FConfig.CheckedExcludes,
             {{&FConfig.excludeKeywordsCustom, etCustomKey},
              {&FConfig.excludePathCustom, etCustomFolder}});
}

void TFilterPage::LoadSizes() {
    // The unit index and the number text are derived from the stored typed text and size; the last
    // argument is true for the maximum alone.
    const TSizeField min = SizeFieldFor(FConfig.Min_str, FConfig.MinSize, ItemsOf(cbbSize), false);
    cbbSize->setCurrentIndex(min.Unit);
    edtmin->setText(min.Number);
    const TSizeField max = SizeFieldFor(FConfig.Max_str, FConfig.MaxSize, ItemsOf(cbbSize1), true);
    cbbSize1->setCurrentIndex(max.Unit);
    edmax->setText(max.Number);
}

void TFilterPage::LoadList(
    TSettingsList* List, const std::string& Checked,
    std::initializer_list<std::pair<const std::vector<std::string>*, int>> Custom) {
    // Cleared first so that a second load does not list the entries twice.
    List->clear();
    for (int n = 0; n < kBuiltInEntries; ++n) {
        const QString id = QString::number(n);
        // A built-in row shows its pattern text and carries its row number as ID, ticked when that
        // ID appears in Checked.
        List->AddEntry(QString::fromLatin1(FileTypePatterns[static_cast<std::size_t>(n)]), id,
                       IsTicked(Checked, id.toStdString()), std::nullopt, etBuiltIn);
    }
    for (const auto& [items, tag] : Custom) {
        for (const std::string& item : *items) {
            std::string text, id;
            SplitListItem(item, text, id);
            // A custom row keeps its stored ID, which may differ from EntryId(row) until the next
            // save renumbers it.
            List->AddEntry(QString::fromStdString(text), QString::fromStdString(id),
                           IsTicked(Checked, id), std::nullopt, tag);
        }
    }
    List->setCurrentRow(0);
}

bool TFilterPage::SaveFilterPage() {
    // Both fields are checked before anything is written, so a refused save leaves the
    // configuration as this page found it.
    if (!CheckSize(edtmin, cbbSize) || !CheckSize(edmax, cbbSize1))
        return false;
    SaveSizes();
    SaveInclusions();
    SaveExclusions();
    return true;
}

bool TFilterPage::CheckSize(TSkinEdit* Field, TSkinComboBox* Unit) {
    const TSizeLimit limit =
        ReadSizeLimit(Field->text(), Unit->currentIndex(), Unit->currentText());
    QString message;
    // Stored as typed, a product beyond 64 bits would wrap around to a wrong limit, and
    // text that is no number would silently become "no limit".
    if (limit.State == TSizeState::ssTooLarge)
        message = GetLangText(QStringLiteral("Message"), QStringLiteral("SizeTooLarge"),
                              QStringLiteral("This size is too large. Enter a smaller number or "
                                             "choose a smaller unit."));
    else if (limit.State == TSizeState::ssNotANumber)
        message = GetLangText(QStringLiteral("Message"), QStringLiteral("SizeNotANumber"),
                              QStringLiteral("Enter the size as a whole number, or leave the "
                                             "field empty for no limit."));
    else
        return true;
    // On refusal the message is shown, and the field is focused with its text selected so it can
    // be retyped at once.
    ShowMessageDlg(mtError, message, mbOK, window());
    Field->setFocus(Qt::OtherFocusReason);
    Field->selectAll();
    return false;
}

void TFilterPage::SaveSizes() {
    const TSizeLimit min =
        ReadSizeLimit(edtmin->text(), cbbSize->currentIndex(), cbbSize->currentText());
    FConfig.MinSize = min.Size;
    FConfig.Min_str = min.Text;
    const TSizeLimit max =
        ReadSizeLimit(edmax->text(), cbbSize1->currentIndex(), cbbSize1->currentText());
    FConfig.MaxSize = max.Size;
    FConfig.Max_str = max.Text;
}

void TFilterPage::SaveInclusions() {
    // The ticked-ID string opens with a comma and each ID is followed by one: ticked rows 0 and 2
    // give ",0,2,".
    FConfig.CheckedIncludes = ",";
    FConfig.includeKeywords.clear();
    FConfig.includeKeywordsCustom.clear();
    for (int row = 0; row < lstInclude->count(); ++row) {
        const QListWidgetItem* entry = lstInclude->item(row);
        // The ID comes from the row, not from the entry's stored value, so saving renumbers custom
        // entries by position and replaces provisional IDs from NextFreeId.
        const std::string id = std::to_string(EntryId(row));
        const std::string text = entry->text().toStdString();
        if (TSettingsList::Ticked(entry)) {
            FConfig.CheckedIncludes += id + ",";
            // A ticked entry may hold several patterns separated by ';'; each one is added to
            // includeKeywords.
            SplitToList(text, FConfig.includeKeywords, ';');
        }
        // Custom keywords are kept ticked or not, under their new ID; built-ins are never stored
        // as items.
        if (TSettingsList::Tag(entry) == etCustomKey)
            FConfig.includeKeywordsCustom.push_back(MakeListItem(text, id));
    }
}

void TFilterPage::SaveExclusions() {
    // All five exclusion lists are rebuilt from the rows alone.
    FConfig.excludePath.clear();
    FConfig.excludeKeywords.clear();
    FConfig.CheckedExcludes = ",";
    FConfig.excludePathCustom.clear();
    FConfig.excludeKeywordsCustom.clear();
    for (int row = 0; row < lstExclude->count(); ++row) {
        const QListWidgetItem* entry = lstExclude->item(row);
        const int tag = TSettingsList::Tag(entry);
        const std::string id = std::to_string(EntryId(row));
        const std::string text = entry->text().toStdString();
        if (TSettingsList::Ticked(entry)) {
            FConfig.CheckedExcludes += id + ",";
            // Patterns split at ";" as the loader splits them, so a scan now and a scan
            // after the next start filter alike; a folder is one path, ";" and all.
            if (tag == etCustomFolder)
                FConfig.excludePath.push_back(text);
            else
                SplitToList(text, FConfig.excludeKeywords, ';');
        }
        // Unticked custom entries are kept too, so they come back unticked at the next load.
        if (tag == etCustomKey)
            FConfig.excludeKeywordsCustom.push_back(MakeListItem(text, id));
        else if (tag == etCustomFolder)
            FConfig.excludePathCustom.push_back(MakeListItem(text, id));
    }
}

void TFilterPage::btnAddKeyClick(QObject* Sender) {
    // Any sender other than btnAddIncludeKey selects the exclusion side.
    TSettingsList* list = Sender == btnAddIncludeKey ? lstInclude : lstExclude;
    QString keyword;
    // A cancelled or empty input adds nothing.
    if (!InputKeyword(keyword, GetLangText(QStringLiteral("Message"), QStringLiteral("InputKey")),
                      GetLangText(QStringLiteral("Message"), QStringLiteral("InputKeyMsg")),
                      window()) ||
        keyword.isEmpty())
        return;
    if (!keyword.contains(u'*') && !keyword.contains(u'?'))
        keyword = u'*' + keyword + u'*';
    // Built-in pattern texts are searched as well; on a match the existing row is selected instead
    // of adding a duplicate, and the bottom-up search picks the last match.
    for (int row = list->count() - 1; row >= 0; --row) {
        if (SameIgnoringAsciiCase(list->item(row)->text(), keyword)) {
            list->setCurrentRow(row);
            list->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The entry is also written to the custom list at once, with its provisional ID, so it
    // survives a Cancel.
    const QString id = AppendCustom(list, keyword, etCustomKey);
    std::vector<std::string>& custom =
        list == lstInclude ? FConfig.includeKeywordsCustom : FConfig.excludeKeywordsCustom;
    custom.push_back(MakeListItem(keyword.toStdString(), id.toStdString()));
}

void TFilterPage::btnAddFolderClick() {
    const QString folder = SelectFolder(window(), QString(), QString());
    // An empty answer means the dialog was cancelled.
    if (folder.isEmpty())
        return;
    // Folders are not checked for duplicates, unlike keywords.
    const QString id = AppendCustom(lstExclude, folder, etCustomFolder);
    FConfig.excludePathCustom.push_back(MakeListItem(folder.toStdString(), id.toStdString()));
}

QString TFilterPage::AppendCustom(TSettingsList* List, const QString& Text, int Tag) {
    const QString id = QString::number(NextFreeId(List));
    // The new entry is added ticked, then selected and focused.
    List->AddEntry(Text, id, true, std::nullopt, Tag);
    List->setCurrentRow(List->count() - 1);
    List->setFocus(Qt::OtherFocusReason);
    return id;
}

// The provisional ID of a new entry, kept until the page is saved: the number of entries
// after appending (its ID at the next save), unless an entry of this side, shown or kept in
// the configuration, or the ticked-ID string already uses it. A Cancel leaves the entry in
// the configuration with this ID, where a shared ID would tick it along with another entry.
int TFilterPage::NextFreeId(const TSettingsList* List) const {
    QList<int> used;
    for (int row = 0; row < List->count(); ++row)
        NoteIds(TSettingsList::Value(List->item(row)).toStdString(), used);
    if (List == lstInclude) {
        NoteIds(FConfig.includeKeywordsCustom, used);
        NoteIds(FConfig.CheckedIncludes, used);
    } else {
        NoteIds(FConfig.excludeKeywordsCustom, used);
        NoteIds(FConfig.excludePathCustom, used);
        NoteIds(FConfig.CheckedExcludes, used);
    }
    // Example: with 8 rows the wanted ID is EntryId(8); if that is free it is used.
    const int wanted = EntryId(List->count());
    if (!used.contains(wanted))
        return wanted;
    // The wanted ID is taken here, so used is not empty; the answer is one past the highest ID in
    // use, and never below the wanted one.
    return std::max(wanted, *std::max_element(used.begin(), used.end()) + 1);
}
