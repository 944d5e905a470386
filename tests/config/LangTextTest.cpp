// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LangText.h"

#include "LanguageFixture.h"

namespace {

/// A font with the four members CopyFontFace uses, plus one it must leave alone.
struct TFakeFont {
    std::string Family;
    // Minus one marks a size as unset; the pixel case in CopyFontFaceTakesFaceAndSizeOnly gives
    // its source a point size of -1 and a pixel size of 14, and expects the target to take the 14.
    double PointSize = -1;
    int PixelSize = -1;
    // Weight has no getter and setter, and the test expects the target to keep its own 400 rather
    // than take the source's 700.
    int Weight = 400;
    std::string family() const { return Family; }
    void setFamily(const std::string& F) { Family = F; }
    double pointSizeF() const { return PointSize; }
    void setPointSizeF(double S) { PointSize = S; }
    int pixelSize() const { return PixelSize; }
    void setPixelSize(int S) { PixelSize = S; }
};

// Writes two language files, each with one Message key, and points the global language folder at
// them before every test.
class LangTextTest : public TLanguageFolderTest {
protected:
    void SetUp() override {
        TLanguageFolderTest::SetUp();
        WriteLanguage("English.ini", "[Message]\nHello=Hello\n");
        WriteLanguage("German.ini", "[Message]\nHello=Hallo\n");
        SetLanguageFolder(Folder);
    }
    void TearDown() override {
        // Clearing the store callback first means no lambda that captures a test's locals, such as
        // events, is still registered after that test ends.
        SetLanguageStore(nullptr);
        SetLanguageFolder({});
        TLanguageFolderTest::TearDown();
    }
};

// Order traced from the expected events: the store callback runs while the old file is still
// loaded, so it sees Hello; handlers run after the new file is loaded, so they see Hallo; a
// removed handler gets no further calls, and the last switch leaves English.ini current.
TEST_F(LangTextTest, SwitchStoresTheNameThenLoadsItThenTellsTheHandlers) {
    std::vector<std::string> events;
    SetLanguageStore([&](const std::string& base) {
        events.push_back("store " + base + " while " + GetLangText("Message", "Hello", ""));
    });
    const int id = AddLanguageChangedHandler(
        [&] { events.push_back("changed to " + GetLangText("Message", "Hello", "")); });
    // SetLanguage adds no event, so unlike SwitchLanguage it calls neither the store nor the
    // handlers.
    SetLanguage("English");
    SwitchLanguage("German");
    RemoveLanguageChangedHandler(id);
    SwitchLanguage("English");
    const std::vector<std::string> expected{"store German while Hello", "changed to Hallo",
                                            "store English while Hallo"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(CurrentLanguagePath(), Folder / "English.ini");
}

// The QString overload is expected to match section and key without regard to case, and a missing
// key returns the caller's fallback. German.ini has no font entries, so the font name and size are
// expected to be Tahoma and 8.
TEST_F(LangTextTest, QStringAndUtf8LookupsAgree) {
    SetLanguage("German");
    EXPECT_EQ(GetLangText(QStringLiteral("message"), QStringLiteral("HELLO")),
              QStringLiteral("Hallo"));
    EXPECT_EQ(GetLangText("Message", "Missing", "Fallback"), "Fallback");
    EXPECT_EQ(GetLangFontName(), "Tahoma");
    EXPECT_EQ(GetLangFontSize(), 8);
}

// LanguageFolder returns the folder set in SetUp, and ListLanguages is expected to find both files
// written there.
TEST_F(LangTextTest, ListAndDetectUseTheChosenFolder) {
    EXPECT_EQ(LanguageFolder(), Folder);
    EXPECT_EQ(ListLanguages().size(), 2u);
    EXPECT_EQ(DetectLanguage(), "English"); // neither file names a LangCode
}

// Expects a Languages folder holding English.ini next to the test program; the failure message
// prints the path that was tried.
TEST(LanguageFolder, BuildTreeHasTheLanguagesBesideTheProgram) {
    const std::filesystem::path folder = DefaultLanguageFolder();
    EXPECT_EQ(folder.filename(), "Languages");
    EXPECT_TRUE(std::filesystem::exists(folder / "English.ini")) << folder;
}

TEST(LanguageFont, CopyFontFaceTakesFaceAndSizeOnly) {
    TFakeFont source{"Noto Sans", 11, -1, 700};
    TFakeFont target{"Tahoma", 8, -1, 400};
    CopyFontFace(target, source);
    EXPECT_EQ(target.Family, "Noto Sans");
    EXPECT_EQ(target.PointSize, 11);
    EXPECT_EQ(target.Weight, 400);
    TFakeFont pixels{"Pixel", -1, 14, 400};
    CopyFontFace(target, pixels);
    EXPECT_EQ(target.PixelSize, 14);
}

// Names are expected to match without regard to case; a name without the _CHARSET suffix and an
// empty name both give 1, the same value as default_charset.
TEST(LanguageFont, CharsetNamesWithoutRegardToCase) {
    const std::vector<std::pair<const char*, int>> cases{{"ANSI_CHARSET", 0},
                                                         {"default_charset", 1},
                                                         {"Shiftjis_Charset", 128},
                                                         {"GB2312_CHARSET", 134},
                                                         {"CHINESEBIG5_CHARSET", 136},
                                                         {"RUSSIAN_CHARSET", 204},
                                                         {"EASTEUROPE_CHARSET", 238},
                                                         {"OEM_CHARSET", 255},
                                                         {"MAC_CHARSET", 77},
                                                         {"GB2312", 1},
                                                         {"", 1}};
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(CharsetFromName(name), value) << name;
    }
}

} // namespace
