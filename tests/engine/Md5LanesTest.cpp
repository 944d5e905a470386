// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Md5Lanes.h"

#include "engine/Md5Context.h"
#include "engine/Md5State.h"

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
        std::vector<TMd5Lanes::TMessage> jobs;
        for (std::size_t i = 0; i < count; ++i)
            jobs.push_back({messages[i].data(), messages[i].size(), {}});
        TMd5Lanes::Digest(jobs, GetParam());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(jobs[i].Digest.Text(), Reference(messages[i]).Text())
                << count << " messages, length " << messages[i].size();
    }
    TMd5Lanes::TMessage abc{"abc", 3, {}};
    TMd5Lanes::TMessage pair[2] = {abc, abc};
    TMd5Lanes::Digest(pair, GetParam());
    EXPECT_EQ(pair[1].Digest.Text(), "900150983CD24FB0D6963F7D28E17F72");
}

// Contents fed in pieces of uneven sizes, so that a piece ends inside a block, fills one up
// exactly, or stays within the bytes already pending; some states take no piece in a round.
// Each round goes through the lanes for some states and one at a time for others, and a
// digest taken midway must leave the state as it was.
TEST_P(Md5LanesTest, StatesFedInPiecesEqualTheDigestOfTheWhole) {
    std::mt19937 random(11);
    constexpr std::size_t kStates = 37;
    std::vector<std::string> contents(kStates);
    std::vector<TMd5State> states(kStates);
    const std::size_t pieceSizes[] = {0, 1, 3, 55, 56, 63, 64, 65, 127, 128, 200, 1000};
    for (int round = 0; round < 12; ++round) {
        std::vector<std::string> pieces(kStates);
        std::vector<TMd5Lanes::TUpdate> updates;
        for (std::size_t i = 0; i < kStates; ++i) {
            if ((i + static_cast<std::size_t>(round)) % 5 == 0)
                continue;
            pieces[i].resize(pieceSizes[(i * 7 + static_cast<std::size_t>(round)) % 12]);
            for (char& c : pieces[i])
                c = static_cast<char>(random());
            contents[i] += pieces[i];
            if (i % 4 == 3)
                states[i].Update(pieces[i].data(), pieces[i].size());
            else
                updates.push_back({&states[i], pieces[i].data(), pieces[i].size()});
        }
        TMd5Lanes::Update(updates, GetParam());
        for (std::size_t i = 0; i < kStates; ++i)
            ASSERT_EQ(states[i].Final().Text(), Reference(contents[i]).Text())
                << "state " << i << ", round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, Md5LanesTest, testing::Values(1u, 8u, 16u));

} // namespace
