// SPDX-License-Identifier: GPL-3.0-or-later
// Similar pictures with the real readers: every copy a photo collection gathers is found
// with its original, no two different photos share a group, and damaged, empty, huge or
// falsely named files are left out with a reason, never crashing or stalling the scan.
#include "app/pictures/PictureReader.h"

#include "../../common/DngFile.h"
#include "../../common/TempFolder.h"
#include "PictureSet.h"
#include "engine/HashCache.h"
#include "engine/PictureHash.h"
#include "engine/SearchHolper.h"

#include <QBuffer>
#include <QFile>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian(std::uint32_t v) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (24 - 8 * i));
    return out;
}

// A PNG whose header claims width x height; its one data chunk is small.
QByteArray PngClaiming(std::uint32_t width, std::uint32_t height) {
    QByteArray ihdr = "IHDR" + BigEndian(width) + BigEndian(height);
    ihdr += QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png += BigEndian(13) + ihdr + BigEndian(Crc32(ihdr));
    const QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    png += BigEndian(8) + idat + BigEndian(Crc32(idat));
    return png;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// picture encoded by libheif as HEIC or AVIF; empty when this libheif has no such encoder.
QByteArray HeifEncoded(const QImage& picture, heif_compression_format format) {
    if (!heif_have_encoder_for_format(format))
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(context, format, &encoder).code == heif_error_Ok &&
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
            heif_error_Ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgb.constScanLine(y),
                        static_cast<std::size_t>(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 80);
        heif_writer writer{1, [](heif_context*, const void* data, std::size_t size, void* user) {
                               static_cast<QByteArray*>(user)->append(
                                   static_cast<const char*>(data), static_cast<qsizetype>(size));
                               return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                           }};
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code !=
                heif_error_Ok ||
            heif_context_write(context, &writer, &out).code != heif_error_Ok)
            out.clear();
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

} // namespace

class PictureReaderTest : public ::testing::Test {
protected:
    void SetUp() override { THashCache::SetSettleMargin(-1'000'000'000); }
    void TearDown() override { THashCache::SetSettleMargin(2'000'000'000); }

    TSearchRequest Request(int similarity = kDefaultPictureSimilarity) const {
        TSearchRequest request;
        request.Mode = dtPictures;
        request.Locations = {folder.Path()};
        const TSizeRange range = SizeRangeForMode(dtPictures, -1, -1);
        request.BeginSize = range.Begin;
        request.EndSize = range.End;
        request.PictureDecoder = TPictureReader::Shared();
        request.PictureSimilarity = similarity;
        return request;
    }

    std::vector<std::vector<std::string>> Search(const TSearchRequest& request) {
        EXPECT_EQ(holder.FindDuplicateFiles(nullptr, request), 0u);
        holder.WaitForSearch();
        std::vector<std::vector<std::string>> groups;
        for (const auto& group : *holder.DuplicateResult()) {
            groups.emplace_back();
            for (const TDuplicateFile* file : group)
                groups.back().push_back(file->FileName());
        }
        return groups;
    }

    TTempFolder folder;
    TSearchHolper holder;
};

// Three photos and a second take of the first one's scene, each with its nine copies: one
// group per photo holding exactly its own copies, the largest first.
TEST_F(PictureReaderTest, EveryCopyIsFoundWithItsOriginalAndNothingElse) {
    std::map<std::string, int> labelOf;
    std::map<int, std::size_t> sizeOf;
    const std::array<std::pair<unsigned, unsigned>, 4> photos = {
        std::pair{1u, 0u}, std::pair{2u, 0u}, std::pair{3u, 0u}, std::pair{1u, 1u}};
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const QImage photo = DrawnPhoto(photos[i].first, photos[i].second);
        const std::string name = "photo" + std::to_string(i);
        for (const TLabelledPicture& p :
             WriteDerivedSet(photo, static_cast<int>(i), folder.Path() + "/" + name, name)) {
            labelOf[p.Path] = p.Original;
            ++sizeOf[p.Original];
        }
    }
    const auto groups = Search(Request());
    ASSERT_EQ(groups.size(), photos.size());
    std::set<int> seen;
    for (const auto& group : groups) {
        const int label = labelOf.at(group.front());
        // The reference has the most pixels; among equals, the most bytes (here the PNG).
        EXPECT_EQ(fs::path(group.front()).filename().string(),
                  "photo" + std::to_string(label) + "-png.png");
        EXPECT_EQ(group.size(), sizeOf[label]) << group.front();
        for (const std::string& path : group)
            EXPECT_EQ(labelOf.at(path), label) << path << " in the group of " << group.front();
        seen.insert(label);
    }
    EXPECT_EQ(seen.size(), photos.size());

    // The turned copy is found with its original as an exact match under rotation, and the
    // dimensions are the pictures' own.
    for (const auto& group : *holder.DuplicateResult())
        for (const TDuplicateFile* file : group) {
            TPictureInfo info;
            ASSERT_TRUE(TPictureInfo::Unpack(file->Md5, info));
            if (std::string(file->Name).find("-turn90") != std::string::npos) {
                EXPECT_EQ(info.Width, 480u);
                EXPECT_EQ(info.Height, 640u);
            } else if (std::string(file->Name).find("-quarter") != std::string::npos) {
                EXPECT_EQ(info.Width, 160u);
            }
        }
}

// Files that are no usable picture are reported with their reason; a name alone makes no
// picture, and the content makes one whatever its name.
TEST_F(PictureReaderTest, BrokenHugeEmptyAndFalseFilesAreLeftOutWithAReason) {
    const std::string dir = folder.Path() + "/";
    const QImage photo = DrawnPhoto(5, 0, 320, 240);
    const QByteArray jpeg = Encoded(photo, "JPEG");
    WriteBytes(dir + "photo.jpg", jpeg);
    WriteBytes(dir + "no-extension", Encoded(photo.scaled(160, 120), "PNG"));
    WriteBytes(dir + "cut.jpg", jpeg.left(120));
    WriteBytes(dir + "garbage.png", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(4000, 'x'));
    WriteBytes(dir + "empty.jpg", {});
    WriteBytes(dir + "bomb.png", PngClaiming(100000, 100000));
    WriteBytes(dir + "text.jpg", "just some words, no picture at all\n");
    WriteBytes(dir + "readme.txt", "not reported: nothing claims this is a picture\n");

    const auto groups = Search(Request());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector<std::string>{dir + "photo.jpg", dir + "no-extension"}));
    std::map<std::string, TPictureSkip> reasons;
    for (const TSkippedPicture& s : holder.LastStats().SkippedPictures)
        reasons[fs::path(s.Path).filename().string()] = s.Reason;
    EXPECT_EQ(reasons, (std::map<std::string, TPictureSkip>{{"bomb.png", psTooLarge},
                                                            {"cut.jpg", psDamaged},
                                                            {"empty.jpg", psEmpty},
                                                            {"garbage.png", psDamaged},
                                                            {"text.jpg", psNotPicture}}));
}

// A second scan with the cache decodes nothing and gives the same groups.
TEST_F(PictureReaderTest, ARescanTakesEveryHashFromTheCache) {
    WriteDerivedSet(DrawnPhoto(7, 0, 320, 240), 0, folder.Path() + "/p", "p");
    const TTempFolder cacheFolder;
    TSearchRequest request = Request();
    request.HashCacheFile = cacheFolder.Path() + "/hashes.sqlite";
    const auto first = Search(request);
    EXPECT_EQ(holder.LastStats().PicturesDecoded, 1 + PictureChanges().size());
    const auto second = Search(request);
    EXPECT_EQ(second, first);
    EXPECT_EQ(holder.LastStats().PicturesDecoded, 0u);
    EXPECT_EQ(holder.LastStats().CacheHits, 1 + PictureChanges().size());
}

// HEIC and AVIF photos, as phones save them, are found with their JPEG copies and keep their
// own dimensions.
TEST_F(PictureReaderTest, HeicAndAvifPhotosAreFoundWithTheirCopies) {
    const QImage photo = DrawnPhoto(9, 0, 400, 300);
    const QByteArray heic = HeifEncoded(photo, heif_compression_HEVC);
    const QByteArray avif = HeifEncoded(photo, heif_compression_AV1);
    if (heic.isEmpty() && avif.isEmpty())
        GTEST_SKIP() << "this libheif encodes neither HEIC nor AVIF";
    const std::string dir = folder.Path() + "/";
    WriteBytes(dir + "mail.jpg", Encoded(photo.scaled(200, 150), "JPEG"));
    WriteBytes(dir + "other.jpg", Encoded(DrawnPhoto(10, 0, 400, 300), "JPEG"));
    std::set<std::string> expected = {dir + "mail.jpg"};
    if (!heic.isEmpty()) {
        WriteBytes(dir + "IMG_0001.HEIC", heic);
        expected.insert(dir + "IMG_0001.HEIC");
    }
    if (!avif.isEmpty()) {
        WriteBytes(dir + "export.avif", avif);
        expected.insert(dir + "export.avif");
    }
    const auto groups = Search(Request());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()), expected);
    EXPECT_TRUE(holder.LastStats().SkippedPictures.empty());
    TPictureInfo info;
    ASSERT_TRUE(TPictureInfo::Unpack((*holder.DuplicateResult())[0].front()->Md5, info));
    EXPECT_EQ(info.Width, 400u);
    EXPECT_EQ(info.Height, 300u);
}

// A picture that takes longer than the reader allows is left out with its reason and never
// cached as such: the next scan, with time to spare, reads it.
TEST_F(PictureReaderTest, APictureThatTakesTooLongIsLeftOutAndReadAgainNextTime) {
    const QImage photo = DrawnPhoto(11, 0, 320, 240);
    const std::string dir = folder.Path() + "/";
    WriteBytes(dir + "a.jpg", Encoded(photo, "JPEG"));
    WriteBytes(dir + "b.png", Encoded(photo, "PNG"));
    WriteBytes(dir + "c.dng", DngWithPreview(Encoded(photo, "JPEG"), 320, 240));
    const TTempFolder cacheFolder;
    TSearchRequest request = Request();
    request.HashCacheFile = cacheFolder.Path() + "/hashes.sqlite";
    request.PictureDecoder = std::make_shared<TPictureReader>(std::chrono::milliseconds(0));
    EXPECT_TRUE(Search(request).empty());
    std::map<std::string, TPictureSkip> reasons;
    for (const TSkippedPicture& s : holder.LastStats().SkippedPictures)
        reasons[fs::path(s.Path).filename().string()] = s.Reason;
    EXPECT_EQ(reasons, (std::map<std::string, TPictureSkip>{
                           {"a.jpg", psTimedOut}, {"b.png", psTimedOut}, {"c.dng", psTimedOut}}));

    request.PictureDecoder = TPictureReader::Shared();
    const auto groups = Search(request);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 3u);
    EXPECT_EQ(holder.LastStats().PicturesDecoded, 3u);
}

// A camera's RAW file is read through the preview it carries, with the picture's own size.
TEST_F(PictureReaderTest, ARawFileIsFoundThroughItsPreview) {
    const QImage photo = DrawnPhoto(12, 0, 400, 300);
    const std::string dir = folder.Path() + "/";
    WriteBytes(dir + "IMG_0002.DNG", DngWithPreview(Encoded(photo, "JPEG"), 400, 300));
    WriteBytes(dir + "IMG_0002.jpg", Encoded(photo.scaled(200, 150), "JPEG"));
    const auto groups = Search(Request());
    EXPECT_TRUE(holder.LastStats().SkippedPictures.empty());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(std::set<std::string>(groups[0].begin(), groups[0].end()),
              (std::set<std::string>{dir + "IMG_0002.DNG", dir + "IMG_0002.jpg"}));
    // The RAW is the largest picture, measured by its sensor: libraw read it, not Qt's TIFF.
    EXPECT_EQ(groups[0].front(), dir + "IMG_0002.DNG");
    TPictureInfo info;
    ASSERT_TRUE(TPictureInfo::Unpack((*holder.DuplicateResult())[0].front()->Md5, info));
    EXPECT_EQ(info.Width, 408u);
    EXPECT_EQ(info.Height, 306u);
}
