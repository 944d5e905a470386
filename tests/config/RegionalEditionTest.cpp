// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/RegionalEdition.h"

#include "platform/OrliRegistry.h"
#include "platform/RegistryStore.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TEditionCase {
    const char* Name;
    std::function<void(TOrliRegistry&)> Store; ///< writes into the program's key
    bool Regional;
};

class RegionalEditionTest : public ::testing::TestWithParam<TEditionCase> {
protected:
    // TearDown sets the default store back to null, so the in-memory store one case installs is
    // not seen by the next test.
    void TearDown() override { TRegistryStore::SetDefault(nullptr); }
};

// Only the number 1 turns the regional services on; anything else keeps the usual ones.
TEST_P(RegionalEditionTest, OnlyTheNumberOneMeansRegional) {
    // The store is built from an empty string and made the default, so ReadRegionalEdition reads
    // what this case wrote rather than anything outside the test.
    auto store = std::make_shared<TRegistryStore>(std::string());
    TRegistryStore::SetDefault(store);
    {
        // The registry lives in its own scope, so it is destroyed after the write and before
        // ReadRegionalEdition reads through the default store.
        TOrliRegistry registry(store);
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Orlimen\\Tarnwick", true));
        GetParam().Store(registry);
    }
    ReadRegionalEdition();
    EXPECT_EQ(RegionalEdition(), GetParam().Regional);
}

// The "Text" case stores the string "1", so the value must be the integer 1 and not just read as
// 1.
INSTANTIATE_TEST_SUITE_P(
    Values, RegionalEditionTest,
    ::testing::Values(
        TEditionCase{"Missing", [](TOrliRegistry&) {}, false},
        TEditionCase{"One", [](TOrliRegistry& r) { r.WriteInteger("IsJP", 1); }, true},
        TEditionCase{"Zero", [](TOrliRegistry& r) { r.WriteInteger("IsJP", 0); }, false},
        TEditionCase{"Two", [](TOrliRegistry& r) { r.WriteInteger("IsJP", 2); }, false},
        TEditionCase{"Text", [](TOrliRegistry& r) { r.WriteString("IsJP", "1"); }, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

} // namespace
