/*
 * Tests z85_encode and the invoke key helpers. Keys are twenty characters drawn from the Z85
 * alphabet, and each call gives a new one. invoke_key_matches accepts only an identical key,
 * writes one stderr line for each refusal and must never echo the expected key.
 */
#include "bridge/invoke_key.hpp"

#include <gtest/gtest.h>

#include <set>

#include "bridge/z85.hpp"

using namespace norvek::bridge;

namespace {

TEST(Z85, EncodesTheTestVectorOfRfc32)
{
    const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
    // An empty span encodes to an empty string, while input whose length is not a multiple of
    // four, such as the three bytes below, gives nullopt.
    EXPECT_EQ(z85_encode(std::span<const std::uint8_t>{}), "");
    const std::uint8_t extremes[] = {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    // Every four-byte group becomes five characters, so eight bytes give ten and four zero bytes
    // give five '0' characters.
    EXPECT_EQ(z85_encode(extremes), "00000%nSc0");
    const std::uint8_t odd[] = {1, 2, 3};
    EXPECT_EQ(z85_encode(odd), std::nullopt);
}

TEST(InvokeKey, IsTwentyZ85CharactersAndNewEachTime)
{
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string key = make_invoke_key();
        // Twenty Z85 characters correspond to sixteen bytes, at five characters for every four
        // bytes.
        ASSERT_EQ(key.size(), 20u);
        EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
        seen.insert(key);
    }
    // Fifty distinct keys from fifty calls show that each call draws a fresh key.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(InvokeKey, MatchesOnlyTheSameKey)
{
    const std::string key = "0123456789abcdefghij";
    EXPECT_TRUE(invoke_key_matches(key, key));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(invoke_key_matches("0123456789abcdefghiJ", key));
    EXPECT_FALSE(invoke_key_matches(key + "x", key));
    EXPECT_FALSE(invoke_key_matches(key.substr(0, 19), key));
    EXPECT_FALSE(invoke_key_matches("", key));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
    // The first half of the expected key must not appear in the log, so a refusal report does not
    // disclose the key.
    EXPECT_EQ(err.find(key.substr(0, 10)), std::string::npos) << "a key was written: " << err;
}

} // namespace
