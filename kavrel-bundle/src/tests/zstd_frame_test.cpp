#include "kavrel-bundle/src/format/zstd_frame.hpp"

#include <gtest/gtest.h>

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavrel-bundle/src/tests/byte_fixture.hpp"

// Frames made by the zstd tool at build time (make_zstd_fixtures.sh).
#ifndef KAVREL_ZSTD_FIXTURES
#error "KAVREL_ZSTD_FIXTURES must name the folder of the generated Zstandard frames"
#endif

namespace kavrel::bundle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::compressed;
using testing::concat;

constexpr std::uint64_t kNoLimit = 4ull << 30;

Bytes read_fixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(KAVREL_ZSTD_FIXTURES) / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes decoded_bytes(const DecodedBuffer& buffer) {
    return Bytes(buffer.bytes().begin(), buffer.bytes().end());
}

std::uint64_t window_of(const Bytes& frame) {
    ZSTD_frameHeader header{};
    EXPECT_EQ(ZSTD_getFrameHeader(&header, frame.data(), frame.size()), 0u);
    return header.windowSize;
}

TEST(ZstdFrame, DecodesFramesOfTheCommandLineTool) {
    for (const std::string input : {"zeros", "random", "text"}) {
        const Bytes original = read_fixture(input + ".bin");
        ASSERT_FALSE(original.empty());
        for (const std::string level : {"1", "19", "22"}) {
            for (const std::string check : {"check", "no-check"}) {
                for (const std::string source : {"file", "stdin"}) {
                    const std::string name = input + "-" + level + "-" + check + "-" + source + ".zst";
                    SCOPED_TRACE(name);
                    const auto decoded = decode_zstd_frame(read_fixture(name), kNoLimit);
                    ASSERT_TRUE(decoded.has_value());
                    EXPECT_EQ(decoded_bytes(*decoded), original);
                }
            }
        }
    }
}

TEST(ZstdFrame, AcceptsAWindowOf128MiBAndRefusesALargerOne) {
    const Bytes text = read_fixture("text.bin");
    const Bytes window_128 = read_fixture("window-128mib.zst");
    const Bytes window_256 = read_fixture("window-256mib.zst");
    ASSERT_EQ(window_of(window_128), 128ull << 20);
    ASSERT_EQ(window_of(window_256), 256ull << 20);

    const auto accepted = decode_zstd_frame(window_128, kNoLimit);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(decoded_bytes(*accepted), text);
    EXPECT_EQ(decode_zstd_frame(window_256, kNoLimit).error(), ZstdFrameError::Damaged);
}

TEST(ZstdFrame, RefusesASingleSegmentFrameAbove128MiB) {
    // A frame header whose content size, and so its window, is 134,217,729 bytes.
    const Bytes frame = {
        0x28, 0xB5, 0x2F, 0xFD,  // magic
        0xE0,                    // descriptor: 8-byte content size, single segment, no checksum
        0x01, 0x00, 0x00, 0x08,  // content size 0x0000000008000001, low half
        0x00, 0x00, 0x00, 0x00,  // high half
        0x01, 0x00, 0x00,        // last block, raw, size 0
    };
    ASSERT_EQ(frame.size(), 16u);
    ASSERT_EQ(window_of(frame), 134'217'729u);
    EXPECT_EQ(decode_zstd_frame(frame, kNoLimit).error(), ZstdFrameError::Damaged);
}

TEST(ZstdFrame, RefusesWhatIsNotExactlyOneFrame) {
    const Bytes frame = compressed(read_fixture("text.bin"));
    // A skippable frame: its magic, a 4-byte length, then that many bytes of anything.
    const Bytes skippable = {0x50, 0x2A, 0x4D, 0x18, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'};
    const Bytes empty_frame = compressed({});

    const struct {
        const char* what;
        Bytes input;
    } cases[] = {
        {"nothing", {}},
        {"a few bytes that are no frame", {'z', 's', 't', 'd', '!'}},
        {"a skippable frame", skippable},
        {"a skippable frame in front of a frame", concat({skippable, frame})},
        {"a frame followed by a skippable frame", concat({frame, skippable})},
        {"two frames in a row", concat({frame, frame})},
        {"a frame followed by an empty frame", concat({frame, empty_frame})},
        {"a frame followed by one stray byte", concat({frame, {0x00}})},
        {"a frame whose content checksum doesn't match",
         [] {
             Bytes changed = read_fixture("text-19-check-file.zst");
             changed.back() ^= 0x01;
             return changed;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decode_zstd_frame(c.input, kNoLimit);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), ZstdFrameError::Damaged);
    }
}

TEST(ZstdFrame, RefusesEveryTruncationOfAFrame) {
    for (const char* name :
         {"text-19-check-file.zst", "text-1-no-check-stdin.zst", "zeros-1-check-stdin.zst"}) {
        const Bytes frame = read_fixture(name);
        for (std::size_t size = 0; size < frame.size(); size += 1 + size / 64) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(size) + " bytes");
            const auto decoded = decode_zstd_frame(std::span(frame).first(size), kNoLimit);
            ASSERT_FALSE(decoded.has_value());
            EXPECT_EQ(decoded.error(), ZstdFrameError::Damaged);
        }
    }
}

TEST(ZstdFrame, StopsAtTheOutputLimitAndAcceptsExactlyIt) {
    const Bytes zeros = read_fixture("zeros.bin");
    const Bytes text = read_fixture("text.bin");
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {
        {"zeros-19-check-file.zst", zeros.size()},  // declares its content size
        {"zeros-1-no-check-stdin.zst", zeros.size()},
        {"text-19-check-stdin.zst", text.size()},  // does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = read_fixture(c.name);
        const auto exact = decode_zstd_frame(frame, c.size);
        ASSERT_TRUE(exact.has_value());
        EXPECT_EQ(exact->size(), c.size);
        EXPECT_EQ(decode_zstd_frame(frame, c.size - 1).error(), ZstdFrameError::TooLarge);
        EXPECT_EQ(decode_zstd_frame(frame, 0).error(), ZstdFrameError::TooLarge);
    }

    const auto empty = decode_zstd_frame(compressed({}), 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), 0u);
}

TEST(ZstdFrame, EndsAtTheStopWithoutDecoding) {
    // Both ways through: one frame declares its size and is decoded into place, the other is first
    // counted. The stop wins over the limit and over damage found later.
    std::atomic<bool> stop{false};
    for (const char* name : {"text-19-check-file.zst", "text-19-check-stdin.zst"}) {
        SCOPED_TRACE(name);
        const Bytes frame = read_fixture(name);
        stop = false;
        const auto whole = decode_zstd_frame(frame, kNoLimit, &stop);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(decoded_bytes(*whole), read_fixture("text.bin"));
        stop = true;
        EXPECT_EQ(decode_zstd_frame(frame, kNoLimit, &stop).error(), ZstdFrameError::Stopped);
        EXPECT_EQ(decode_zstd_frame(std::span(frame).first(frame.size() - 1), kNoLimit, &stop).error(),
                  ZstdFrameError::Stopped);
    }
}

TEST(ZstdFrame, DoesNotTrustTheDeclaredContentSize) {
    // The tool's frame from standard input carries no content size; declare 4 GiB, the limit, in its
    // header. A decoder that allocated from it would spend 4 GiB (or fail for want of memory: too
    // large); this one sees that no frame of its length can hold that much, which makes it a
    // damaged frame. A declaration over the limit is refused as too large from the header alone.
    Bytes frame = read_fixture("text-1-no-check-stdin.zst");
    ASSERT_EQ(frame[4] & 0xE0, 0x00);  // no content size, not single-segment
    frame[4] |= 0xC0;                  // an 8-byte content size follows the window descriptor
    Bytes declared = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    Bytes claiming = frame;
    claiming.insert(claiming.begin() + 6, declared.begin(), declared.end());
    EXPECT_EQ(decode_zstd_frame(claiming, kNoLimit).error(), ZstdFrameError::Damaged);
    declared[0] = 0x01;
    claiming = frame;
    claiming.insert(claiming.begin() + 6, declared.begin(), declared.end());
    EXPECT_EQ(decode_zstd_frame(claiming, kNoLimit).error(), ZstdFrameError::TooLarge);
}

}  // namespace
}  // namespace kavrel::bundle
