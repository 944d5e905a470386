// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Md5Lanes.h"

#include "engine/Md5Context.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

TMd5Digest Reference(const std::string& data) {
    TMd5Context md5;
    md5.Update(data.data(), data.size());
    return md5.Final();
}

class Md5LanesTest : public testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        if (GetParam() > TMd5Lanes::Width())
            GTEST_SKIP() << "this processor runs at most " << TMd5Lanes::Width() << " lanes";
    }
};

// Every length around the padding's edges (55/56, 63/64, 119/120 bytes), longer messages
// mixed in among them, so that lanes end at different blocks and take the next message.
TEST_P(Md5LanesTest, EveryDigestEqualsTheOneAtATimeDigest) {
    std::mt19937 random(7);
    std::vector<std::string> messages;
    for (std::size_t size = 0; size <= 200; ++size) {
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        messages.push_back(std::move(data));
        if (size % 17 == 0)
            messages.emplace_back(1000 + 97 * size, static_cast<char>(size));
    }
    messages.emplace_back(8191, 'x');
    messages.emplace_back("abc");
    for (const std::size_t count : {messages.size(), std::size_t{3}, std::size_t{1}}) {
        std::vector<TMd5Lanes::TJob> jobs;
        for (std::size_t i = 0; i < count; ++i)
            jobs.push_back({messages[i].data(), messages[i].size(), {}});
        TMd5Lanes::Run(jobs, GetParam());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(jobs[i].Digest.Text(), Reference(messages[i]).Text())
                << count << " messages, length " << messages[i].size();
    }
    TMd5Lanes::TJob abc{"abc", 3, {}};
    TMd5Lanes::TJob pair[2] = {abc, abc};
    TMd5Lanes::Run(pair, GetParam());
    EXPECT_EQ(pair[1].Digest.Text(), "900150983CD24FB0D6963F7D28E17F72");
}

INSTANTIATE_TEST_SUITE_P(Widths, Md5LanesTest, testing::Values(1u, 8u, 16u));

} // namespace
