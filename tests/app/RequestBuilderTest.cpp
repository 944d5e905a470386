// SPDX-License-Identifier: GPL-3.0-or-later
// The settings turned into a search request and into a deletion run's options.
#include "app/RequestBuilder.h"

#include "engine/HashCache.h"
#include "platform/LocaleInfo.h"

#include <gtest/gtest.h>

namespace {

// CompareMode is the index in the settings' mode list. Min and Max are the configured size range,
// Begin and End are the range the request must carry, and Starts says whether any request is made.
struct TModeCase {
    const char* Name;
    int CompareMode;
    std::int64_t Min, Max;
    bool Starts;
    TDuplicateType Mode;
    std::int64_t Begin, End;
};

class SearchRequestOfTest : public testing::TestWithParam<TModeCase> {};

TEST_P(SearchRequestOfTest, TakesTheModeFromTheModeListAndItsSizeRange) {
    const TModeCase& c = GetParam();
    TAppConfig config;
    config.CompareMode = c.CompareMode;
    config.MinSize = c.Min;
    config.MaxSize = c.Max;
    const std::optional<TSearchRequest> request = SearchRequestOf(config);
    ASSERT_EQ(request.has_value(), c.Starts);
    if (!c.Starts)
        return;
    EXPECT_EQ(request->Mode, c.Mode);
    EXPECT_EQ(request->BeginSize, c.Begin);
    EXPECT_EQ(request->EndSize, c.End);
}

// Expected mapping: 0 is name, 1 is sample hash, 2 is whole hash, 3 is empty files, 4 is folders,
// 5 is backup check and 6 is pictures. A mode of -1 or 7 gives no request. A sample hash raises a
// minimum of -1 or 0 to 1. Empty files force 0 to 0 whatever is set. Folders ignore the range and
// use 0 to -1. Where the range is kept, -1 is passed on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Modes, SearchRequestOfTest,
    testing::Values(TModeCase{"NameNoLimits", 0, -1, -1, true, dtFileName, -1, -1},
                    TModeCase{"NameLimits", 0, 5, 99, true, dtFileName, 5, 99},
                    TModeCase{"SampleNoMinimum", 1, -1, -1, true, dtMd5Part, 1, -1},
                    TModeCase{"SampleZeroMinimum", 1, 0, 7, true, dtMd5Part, 1, 7},
                    TModeCase{"WholeMinimum", 2, 4096, -1, true, dtMd5, 4096, -1},
                    TModeCase{"EmptyFiles", 3, 100, 200, true, dtDataSize, 0, 0},
                    TModeCase{"NegativeMode", -1, -1, -1, false, dtMd5, 0, 0},
                    TModeCase{"Folders", 4, 4096, 9, true, dtFolders, 0, -1},
                    TModeCase{"BackupCheck", 5, -1, -1, true, dtMissing, 1, -1},
                    TModeCase{"PicturesEmptyOnesToo", 6, -1, -1, true, dtPictures, 0, -1},
                    TModeCase{"Mode7", 7, -1, -1, false, dtMd5, 0, 0}),
    [](const testing::TestParamInfo<TModeCase>& Info) { return Info.param.Name; });

// Each of the four lists lands in its own request field. The hash cache file is the default one
// only while the setting is on, and empty otherwise.
TEST(SearchRequestOfTest, EveryListLandsInItsOwnFieldAndTheCacheFollowsTheSetting) {
    TAppConfig config;
    config.CompareMode = 2;
    config.includePath = {"/loc"};
    config.includeKeywords = {"*.in"};
    config.excludePath = {"/skip"};
    config.excludeKeywords = {"*.out"};
    config.HashCache = true;
    std::optional<TSearchRequest> request = SearchRequestOf(config);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Locations, std::vector<std::string>{"/loc"});
    EXPECT_EQ(request->IncludeMasks, std::vector<std::string>{"*.in"});
    EXPECT_EQ(request->ExcludeFolders, std::vector<std::string>{"/skip"});
    EXPECT_EQ(request->ExcludeMasks, std::vector<std::string>{"*.out"});
    EXPECT_EQ(request->HashCacheFile, THashCache::DefaultFile());
    config.HashCache = false;
    request = SearchRequestOf(config);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->HashCacheFile.empty());
}

// DeletionChoiceOf supplies the window's action and mode: taHardLink sets HardLink, and the
// protected folders pass through in order. The settings supply the rest: backPath becomes
// BackupFolder and DataPath becomes JournalFolder, both keeping their trailing slash.
TEST(DeleteOptionsOfTest, TheWindowsChoiceAndTheSettingsMeetInTheOptions) {
    TAppConfig config;
    config.RecycleDelete = false;
    config.AutoBackup = true;
    config.backPath = "/backups/";
    config.DataPath = "/config/";
    config.VerifyBeforeDelete = false;
    const TDeleteOptions options = DeleteOptionsOf(
        config, DeletionChoiceOf(config, taHardLink, dtMd5Part, {"/kept", "/result-kept"}));
    EXPECT_FALSE(options.RecycleDelete);
    EXPECT_TRUE(options.AutoBackup);
    EXPECT_EQ(options.BackupFolder, "/backups/");
    EXPECT_TRUE(options.HardLink);
    EXPECT_EQ(options.Mode, dtMd5Part);
    EXPECT_EQ(options.ProtectedFolders, (std::vector<std::string>{"/kept", "/result-kept"}));
    EXPECT_FALSE(options.VerifyBeforeDelete);
    EXPECT_EQ(options.JournalFolder, "/config/");
    // The archive's name is written with the separator the backup manager reads it with.
    EXPECT_EQ(options.DecimalSeparator, platform::NumberSeparators().Decimal);
    EXPECT_FALSE(options.DryRun);
    EXPECT_FALSE(options.LinkAnyOwner);
}

// Every field set on a hand-made choice wins over the settings' defaults. HardLink stays false
// because the choice left it unset.
TEST(DeleteOptionsOfTest, AFrontEndsOwnChoiceOverridesTheSettingsWay) {
    TAppConfig config; // trash and archive by default
    TDeletionChoice choice;
    choice.Trash = false;
    choice.Backup = false;
    choice.DryRun = true;
    choice.LinkAnyOwner = true;
    const TDeleteOptions options = DeleteOptionsOf(config, choice);
    EXPECT_FALSE(options.RecycleDelete);
    EXPECT_FALSE(options.AutoBackup);
    EXPECT_FALSE(options.HardLink);
    EXPECT_TRUE(options.DryRun);
    EXPECT_TRUE(options.LinkAnyOwner);
}

// Three groups, the middle one empty, give three rows in group-then-file order.
TEST(ItemRowsOfTest, OneRowPerFileNumberedByItsGroupNothingTicked) {
    const TFolderEntry folder{"/f/", 1, 3};
    TDuplicateFile a{}, b{}, c{};
    for (auto [file, name] : {std::pair{&a, "a"}, std::pair{&b, "b"}, std::pair{&c, "c"}}) {
        file->FolderEntry = &folder;
        file->Name = name;
    }
    const TDuplicateResult result{{&a, &b}, {}, {&c}};
    const std::vector<TItemRow> rows = ItemRowsOf(result);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].DupFile, &a);
    EXPECT_EQ(rows[1].Group, 0u);
    EXPECT_EQ(rows[2].DupFile, &c);
    EXPECT_EQ(rows[2].Group, 2u); // an empty group keeps its number
    // A fresh row carries no tick, protection, hiding or deletion mark.
    for (const TItemRow& row : rows)
        EXPECT_FALSE(row.Checked || row.Protected || row.Hidden || row.Deleted);
}

} // namespace
