// The decoder's block classifiers, each held to a byte-by-byte reading: every
// one that builds on this machine is tested here, whichever the decoder uses.
#include "block_masks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace {

using Block = std::array<unsigned char, 64>;

rv::BlockMasks classifyByteByByte(const Block &block)
{
    rv::BlockMasks masks{0, 0, 0, 0, 0};
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char byte = block[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (byte >= '0' && byte <= '9')
            masks.digits |= bit;
        if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
            masks.blanks |= bit;
        if (byte == '\n')
            masks.lineFeeds |= bit;
        if (byte == '\r')
            masks.carriageReturns |= bit;
        if (byte == ',')
            masks.commas |= bit;
    }
    return masks;
}

struct Classifier
{
    const char *name;
    rv::BlockMasks (*classify)(const unsigned char *) noexcept;
};

const Classifier classifiers[] = {
    {"portable", rv::classifyBlockPortable},
#if RATINGVIEW_HAVE_SSE2_MASKS
    {"SSE2", rv::classifyBlockSse2},
#endif
};

void expectAsByteByByte(const Classifier &classifier, const Block &block)
{
    const rv::BlockMasks expected = classifyByteByByte(block);
    const rv::BlockMasks masks = classifier.classify(block.data());
    EXPECT_EQ(masks.digits, expected.digits) << classifier.name << ": digits";
    EXPECT_EQ(masks.blanks, expected.blanks) << classifier.name << ": blanks";
    EXPECT_EQ(masks.lineFeeds, expected.lineFeeds) << classifier.name << ": line feeds";
    EXPECT_EQ(masks.carriageReturns, expected.carriageReturns)
        << classifier.name << ": carriage returns";
    EXPECT_EQ(masks.commas, expected.commas) << classifier.name << ": commas";
}

// Each of the 256 byte values at each of the 64 places, among bytes of every
// kind, so that a carry or a borrow into a neighbour shows.
TEST(BlockMasks, EveryByteAtEveryPlace)
{
    std::mt19937 random(64);
    const std::string kinds = "0123456789 \t\r\n,/:+-x\x80\xFF";
    for (const Classifier &classifier : classifiers) {
        for (unsigned place = 0; place < 64; ++place) {
            for (unsigned value = 0; value < 256; ++value) {
                Block block;
                for (unsigned char &byte : block)
                    byte = static_cast<unsigned char>(kinds[random() % kinds.size()]);
                block[place] = static_cast<unsigned char>(value);
                expectAsByteByByte(classifier, block);
                if (::testing::Test::HasFailure())
                    FAIL() << classifier.name << ": byte " << value << " at " << place;
            }
        }
    }
}

// Blocks of random bytes of any value.
TEST(BlockMasks, RandomBlocks)
{
    std::mt19937 random(1251);
    for (const Classifier &classifier : classifiers) {
        for (int round = 0; round < 10'000; ++round) {
            Block block;
            for (unsigned char &byte : block)
                byte = static_cast<unsigned char>(random());
            expectAsByteByByte(classifier, block);
            if (::testing::Test::HasFailure())
                FAIL() << classifier.name << ": round " << round;
        }
    }
}

// Where the processor has a vector unit the program uses, its classifier is
// among those tested.
TEST(BlockMasks, TheVectorClassifierIsBuilt)
{
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ(std::size(classifiers), 2u);
#else
    GTEST_SKIP() << "no vector classifier for this processor";
#endif
}

} // namespace
