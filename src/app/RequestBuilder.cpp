// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RequestBuilder.h"

#include "platform/LocaleInfo.h"

// Copies the search settings from the configuration; SearchRequestFor may return nothing, and then
// no picture setting is applied.
std::optional<TSearchRequest> SearchRequestOf(const TAppConfig& Config) {
    TSearchSettings settings;
    settings.ModeIndex = Config.CompareMode;
    settings.MinSize = Config.MinSize;
    settings.MaxSize = Config.MaxSize;
    settings.Locations = Config.includePath;
    settings.IncludeMasks = Config.includeKeywords;
    settings.ExcludeFolders = Config.excludePath;
    settings.ExcludeMasks = Config.excludeKeywords;
    settings.HashCache = Config.HashCache;
    settings.OtherNames = Config.FolderOtherNames;
    settings.EmptyFolders = Config.FolderEmpty;
    std::optional<TSearchRequest> request = SearchRequestFor(std::move(settings));
    // The front end that can read pictures gives the request its reader.
    if (request && request->Mode == dtPictures)
        request->PictureSimilarity = Config.PictureSimilarity;
    return request;
}

// DryRun and LinkAnyOwner keep their defaults (false); the window never sets them here.
TDeletionChoice DeletionChoiceOf(const TAppConfig& Config, TTickedAction Action,
                                 TDuplicateType Mode, std::vector<std::string> ProtectedFolders) {
    TDeletionChoice choice;
    choice.Action = Action;
    choice.Mode = Mode;
    choice.Trash = Config.RecycleDelete;
    choice.Backup = Config.AutoBackup;
    choice.BackupFolder = Config.backPath;
    choice.ProtectedFolders = std::move(ProtectedFolders);
    return choice;
}

TDeleteOptions DeleteOptionsOf(const TAppConfig& Config, TDeletionChoice Choice) {
    TDeleteOptions options;
    options.Mode = Choice.Mode;
    options.RecycleDelete = Choice.Trash;
    options.AutoBackup = Choice.Backup;
    options.BackupFolder = std::move(Choice.BackupFolder);
    // taDelete sets neither flag, so the run deletes files; taHardLink and taShare each set
    // exactly one.
    options.HardLink = Choice.Action == taHardLink;
    options.ShareStorage = Choice.Action == taShare;
    options.ProtectedFolders = std::move(Choice.ProtectedFolders);
    options.DryRun = Choice.DryRun;
    options.LinkAnyOwner = Choice.LinkAnyOwner;
    // These three values come from the settings or the locale, not from Choice, so every front end
    // gets the same content check, journal folder and archive naming.
    options.VerifyBeforeDelete = Config.VerifyBeforeDelete;
    options.JournalFolder = Config.DataPath;
    options.DecimalSeparator = platform::NumberSeparators().Decimal;
    return options;
}

// Groups are numbered by their position. Example: Result {{a, b}, {c}} gives the rows a and b in
// group 0 and c in group 1, none of them checked.
std::vector<TItemRow> ItemRowsOf(const TDuplicateResult& Result) {
    std::vector<TItemRow> rows;
    for (std::size_t g = 0; g < Result.size(); ++g)
        for (const TDuplicateFile* file : Result[g]) {
            TItemRow row;
            row.DupFile = file;
            row.Group = static_cast<std::uint32_t>(g);
            rows.push_back(row);
        }
    return rows;
}
