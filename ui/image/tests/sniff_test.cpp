/*
 * Feeds short byte strings to sniff_image_format and compares the format it names, or nullopt for
 * bytes that match none. A second test pins down which entries of kImageFormats are marked as
 * decoded.
 */
#include <gtest/gtest.h>

#include "ui/image/image_format.hpp"
#include "ui/image/tests/image_fixtures.hpp"

namespace ui {
namespace {

using testing::bytes_of;

TEST(SniffImageFormat, NamesEachFormatByItsLeadingBytes) {
    struct Case {
        std::string_view bytes;
        std::optional<ImageFormat> format;
    };
    using namespace std::string_view_literals;
    // Entries with zero bytes need the sv suffix, which keeps the literal's full length; a plain
    // literal would end at its first zero. The AVIF entry is split in two because \x1c would
    // otherwise take the f of ftyp as another hex digit.
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n...."sv, ImageFormat::Png},
        {"\xff\xd8\xff\xe0"sv, ImageFormat::Jpeg},
        {"GIF89a...", ImageFormat::Gif},
        {"GIF87a...", ImageFormat::Gif},
        {"RIFF\x10\0\0\0WEBPVP8L"sv, ImageFormat::Webp},
        {"RIFF\x10\0\0\0WAVEfmt "sv, std::nullopt},  // a RIFF file that is no WebP
        {"P1\n1 1\n0", ImageFormat::Pnm},
        {"P6 1 1 255 ...", ImageFormat::Pnm},
        {"P7\nWIDTH 1", ImageFormat::Pnm},
        {"P8\n", std::nullopt},   // no such PNM
        {"Pixel", std::nullopt},  // a P with no digit
        {"II*\0...."sv, ImageFormat::Tiff},
        {"MM\0*...."sv, ImageFormat::Tiff},
        {"BM......", ImageFormat::Bmp},
        {"\0\0\1\0\1\0"sv, ImageFormat::Ico},
        {"\0\0\1\0\0\0"sv, std::nullopt},  // an icon directory with no entries
        {"DDS |...", ImageFormat::Dds},
        {"#?RADIANCE\n", ImageFormat::RadianceHdr},
        {"\0\0\0\x1c"
         "ftypavif"sv,
         ImageFormat::Avif},
        {"\x76\x2f\x31\x01"sv, ImageFormat::OpenExr},
        {"qoif\0\0\0\1"sv, ImageFormat::Qoi},
        {"farbfeld", ImageFormat::Farbfeld},
        {"8BPS", ImageFormat::Psd},
        {"<svg xmlns='http://www.w3.org/2000/svg'/>", std::nullopt},
        {"", std::nullopt},
        {"\x89PN"sv, std::nullopt},  // cut-off signature
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(sniff_image_format(bytes_of(c.bytes)), c.format);
    }
}

// Sniffing also names formats that are absent here, such as DDS and QOI: being recognised does not
// mean being decoded. The comparison covers order too, so moving entries in kImageFormats breaks
// it as well.
TEST(SniffImageFormat, DecodedFormatsAreTheEightSupportedOnes) {
    std::vector<std::string_view> decoded;
    for (const ImageFormatInfo& info : kImageFormats) {
        if (info.decoded) {
            decoded.push_back(info.name);
        }
    }
    EXPECT_EQ(decoded,
              (std::vector<std::string_view>{"PNG", "JPEG", "GIF", "WebP", "PNM", "TIFF", "BMP", "ICO"}));
}

}  // namespace
}  // namespace ui
