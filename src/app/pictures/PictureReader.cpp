// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pictures/PictureReader.h"

#include "app/pictures/DeadlineBuffer.h"
#include "app/pictures/DeadlineRawStream.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// Qt reads the kind directly, Heif goes to libheif and Raw to libraw. TiffLike tries libraw first,
// then Qt. None is not a picture.
enum class TKind { None, Qt, Heif, Raw, TiffLike };

bool Starts(const std::uint8_t* head, std::size_t size, std::string_view magic,
            std::size_t at = 0) {
    // The size check comes before memcmp, so a short head is never read past its end; at lets a
    // tag be matched at an offset.
    return size >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
}

TKind KindOf(const std::uint8_t* head, std::size_t size) {
    using namespace std::string_view_literals;
    // These signatures sit at offset 0, except WebP, which needs "RIFF" at 0 and a second tag at
    // offset 8.
    if (Starts(head, size, "\xFF\xD8\xFF"sv) || Starts(head, size, "\x89PNG\r\n\x1A\n"sv) ||
        Starts(head, size, "GIF87a"sv) || Starts(head, size, "GIF89a"sv) ||
        Starts(head, size, "BM"sv) ||
        (Starts(head, size, "RIFF"sv) && Starts(head, size, "WEBP"sv, 8)))
        return TKind::Qt;
    // For a box-structured file the type tag sits at offset 4 and the brand at 8. A brand in
    // neither list gives None at once, without trying the later tests.
    if (Starts(head, size, "ftyp"sv, 4)) {
        for (const std::string_view brand : {"crx "sv})
            if (Starts(head, size, brand, 8))
                return TKind::Raw;
        for (const std::string_view brand : {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv,
                                             "heis"sv, "mif1"sv, "msf1"sv, "avif"sv, "avis"sv})
            if (Starts(head, size, brand, 8))
                return TKind::Heif;
        return TKind::None;
    }
    if (Starts(head, size, "FUJIFILMCCD-RAW"sv) || Starts(head, size, "IIRO"sv) ||
        Starts(head, size, "IIRS"sv) || Starts(head, size, "MMOR"sv) ||
        Starts(head, size, "IIU\0"sv))
        return TKind::Raw;
    // This is the TIFF header in both byte orders; such a file may be an ordinary TIFF or a RAW,
    // so Decode resolves it by trying libraw first.
    if (Starts(head, size, "II*\0"sv) || Starts(head, size, "MM\0*"sv))
        return TKind::TiffLike; // a plain TIFF, or one of the many RAW formats built on it
    return TKind::None;
}

bool WithinLimits(std::uint64_t width, std::uint64_t height) {
    // The arguments are 64-bit, so the product cannot overflow for sides within kMaxSide. A zero
    // side is refused.
    return width > 0 && height > 0 && width <= TPictureReader::kMaxSide &&
           height <= TPictureReader::kMaxSide && width * height <= TPictureReader::kMaxPixels;
}

// The size that fits width x height into maxSide, keeping the shape.
QSize FitInto(QSize size, int maxSide) {
    // For example, 4000x3000 with maxSide 1000 becomes 1000x750. expandedTo keeps a very thin
    // shape at least one pixel wide: 10000x1 would otherwise scale to 1000x0.
    if (std::max(size.width(), size.height()) <= maxSide)
        return size;
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// image turned and mirrored as transformations say.
QImage Turned(QImage image, QImageIOHandler::Transformations transformations) {
    if (transformations == QImageIOHandler::TransformationNone)
        return image;
    // The steps are composed in this order: turn, then mirror, then flip.
    QTransform t;
    if (transformations & QImageIOHandler::TransformationRotate90)
        t.rotate(90);
    if (transformations & QImageIOHandler::TransformationMirror)
        t.scale(-1, 1);
    if (transformations & QImageIOHandler::TransformationFlip)
        t.scale(1, -1);
    return image.transformed(t);
}

TPictureSkip TakeGrey(QImage image, std::uint32_t fullWidth, std::uint32_t fullHeight,
                      TGreyPicture& out) {
    if (image.isNull())
        return psDamaged;
    // convertTo leaves a null image when it cannot allocate, hence the second check; Grayscale8
    // stores one byte per pixel.
    image.convertTo(QImage::Format_Grayscale8);
    if (image.isNull())
        return psDamaged;
    out.Width = image.width();
    out.Height = image.height();
    out.FullWidth = fullWidth;
    out.FullHeight = fullHeight;
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height));
    // The copy goes row by row because QImage pads each scan line to a multiple of four bytes,
    // while Pixels is packed: a width of 3 has 4 bytes per line.
    for (int y = 0; y < out.Height; ++y)
        std::memcpy(out.Pixels.data() +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(out.Width),
                    image.constScanLine(y), static_cast<std::size_t>(out.Width));
    return psNone;
}

TPictureSkip DecodeWithQt(const std::uint8_t* data, std::size_t size, int maxSide,
                          TDecodeDeadline& deadline, TGreyPicture& out,
                          QImageIOHandler::Transformations extra = {}) {
    // call_once sets the process-wide limit a single time, even when several workers decode at
    // once.
    static std::once_flag limit;
    // The decoded picture is small; anything that wants far more memory is not one.
    std::call_once(limit, [] { QImageReader::setAllocationLimit(256); });
    TDeadlineBuffer buffer(data, size, deadline);
    if (!buffer.open(QIODevice::ReadOnly))
        return psUnreadable;
    QImageReader reader(&buffer);
    // The format comes from the bytes, not from a name, since the device has none.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return deadline.Hit() ? psTimedOut : psDamaged;
    const QSize declared = reader.size();
    // The declared size is checked before any pixel is decoded, so an oversized header is refused
    // cheaply.
    if (declared.isValid() && !WithinLimits(static_cast<std::uint64_t>(declared.width()),
                                            static_cast<std::uint64_t>(declared.height())))
        return psTooLarge;
    if (declared.isValid())
        reader.setScaledSize(FitInto(declared, maxSide));
    QImage image = reader.read();
    // A reader cut short may still hand over the part it decoded.
    if (deadline.Hit())
        return psTimedOut;
    if (image.isNull())
        return psDamaged;
    // Auto-transform turns the image but not the declared size, so a quarter turn swaps the full
    // size: declared 4000x3000 with Rotate90 becomes 3000x4000.
    QSize full = declared.isValid() ? declared : image.size();
    // extra is merged in, so a quarter turn stated by a RAW container also swaps the full size.
    const auto turned = reader.transformation() | extra;
    if (turned & QImageIOHandler::TransformationRotate90)
        full.transpose();
    // An orientation the container states outside the embedded picture.
    image = Turned(std::move(image), extra);
    // Without a declared size the limits can only be checked after decoding, on the upright size.
    if (!declared.isValid() && !WithinLimits(static_cast<std::uint64_t>(full.width()),
                                             static_cast<std::uint64_t>(full.height())))
        return psTooLarge;
    // This covers readers that ignored the scaled size or had none to use.
    if (std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return TakeGrey(std::move(image), static_cast<std::uint32_t>(full.width()),
                    static_cast<std::uint32_t>(full.height()), out);
}

// A HEIC/HEIF or AVIF picture in colour, turned as its container says, fitted into bound
// (never larger than it is); full gets its own upright size.
TPictureSkip DecodeHeifColour(const std::uint8_t* data, std::size_t size, QSize bound, QImage& out,
                              QSize& full) {
    using TContext = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
    using THandle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
    using TImage = std::unique_ptr<heif_image, decltype(&heif_image_release)>;
    TContext context(heif_context_alloc(), &heif_context_free);
    if (!context)
        return psUnreadable;
    // libheif reads data in place, without copying. The caller's bytes outlive the context, which
    // is freed on return.
    if (heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code !=
        heif_error_Ok)
        return psDamaged;
    heif_image_handle* rawHandle = nullptr;
    // The handle is wrapped only after success, so a failed call leaves nothing to release.
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return psDamaged;
    THandle handle(rawHandle, &heif_image_handle_release);
    // The width and height here are those after the container's rotation and mirroring.
    full = QSize(heif_image_handle_get_width(handle.get()),
                 heif_image_handle_get_height(handle.get()));
    if (full.width() <= 0 || full.height() <= 0)
        return psDamaged;
    // The limits are checked on the upright size before decoding, so an oversized picture costs no
    // pixel work.
    if (!WithinLimits(static_cast<std::uint64_t>(full.width()),
                      static_cast<std::uint64_t>(full.height())))
        return psTooLarge;
    heif_image* rawImage = nullptr;
    // Interleaved RGB gives three bytes per pixel, matching Format_RGB888 below.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return psDamaged;
    TImage image(rawImage, &heif_image_release);
    int stride = 0;
    const std::uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return psDamaged;
    // The view borrows libheif's pixels: the scaled or copied picture owns its own.
    const QImage view(pixels, w, h, stride, QImage::Format_RGB888);
    // For example, 4032x3024 with a 1000x1000 bound scales to 1000x750; a picture that already
    // fits is only copied.
    if (w <= bound.width() && h <= bound.height())
        out = view.copy();
    else
        out = view.scaled(view.size().scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out.isNull() ? psDamaged : psNone;
}

TPictureSkip DecodeHeif(const std::uint8_t* data, std::size_t size, int maxSide,
                        TGreyPicture& out) {
    QImage image;
    QSize full;
    // The bound is square, so the longer side ends at most at maxSide.
    const TPictureSkip skip = DecodeHeifColour(data, size, QSize(maxSide, maxSide), image, full);
    if (skip != psNone)
        return skip;
    return TakeGrey(std::move(image), static_cast<std::uint32_t>(full.width()),
                    static_cast<std::uint32_t>(full.height()), out);
}

// libraw's orientation code as Qt's transformations.
QImageIOHandler::Transformations FlipOf(int flip) {
    // Only these three codes are mapped; any other value, 0 included, leaves the picture unturned.
    switch (flip) {
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 5:
        return QImageIOHandler::TransformationRotate270;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// A camera RAW file through its embedded preview; psNotPicture when libraw does not know
// the file, so that a plain TIFF can go to Qt.
TPictureSkip DecodeRaw(const std::uint8_t* data, std::size_t size, int maxSide,
                       TDecodeDeadline& deadline, TGreyPicture& out) {
    // Declared before libraw, which reads from it up to its own end.
    TDeadlineRawStream stream(data, size, deadline);
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // A nonzero return from the progress handler asks libraw to cancel, so stages that do not read
    // the stream still stop at the deadline.
    raw->set_progress_handler(
        [](void* user, LibRaw_progress, int, int) {
            return static_cast<TDecodeDeadline*>(user)->Passed() ? 1 : 0;
        },
        &deadline);
    if (raw->open_datastream(&stream) != LIBRAW_SUCCESS)
        return deadline.Hit() ? psTimedOut : psNotPicture;
    const auto& sizes = raw->imgdata.sizes;
    std::uint32_t width = sizes.width, height = sizes.height;
    const QImageIOHandler::Transformations flip = FlipOf(sizes.flip);
    // libraw's sizes are before orientation, so a quarter turn swaps them: flip 6 turns 6000x4000
    // into 4000x6000.
    if (flip & QImageIOHandler::TransformationRotate90)
        std::swap(width, height);
    if (raw->unpack_thumb() != LIBRAW_SUCCESS)
        return deadline.Hit() ? psTimedOut : psDamaged;
    const auto& thumb = raw->imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength == 0)
        return psDamaged;
    TPictureSkip skip = psDamaged;
    // A JPEG preview goes through Qt with the RAW's orientation passed as extra.
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        // The preview's own orientation tag, if it has one, is left alone: the RAW's wins.
        skip = DecodeWithQt(reinterpret_cast<const std::uint8_t*>(thumb.thumb), thumb.tlength,
                            maxSide, deadline, out, flip);
    } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP && thumb.tcolors == 3 &&
               std::size_t{thumb.twidth} * thumb.theight * 3 <= thumb.tlength) {
        // The view borrows libraw's preview memory; turning, scaling and the grey copy each make
        // their own pixels before raw is freed. The length test above ensures twidth*theight*3
        // bytes exist.
        QImage image(reinterpret_cast<const uchar*>(thumb.thumb), thumb.twidth, thumb.theight,
                     thumb.twidth * 3, QImage::Format_RGB888);
        skip = TakeGrey(
            Turned(image, flip).scaled(FitInto(image.size(), maxSide), Qt::KeepAspectRatio), width,
            height, out);
    }
    // The RAW's own upright size replaces the preview's size that TakeGrey recorded.
    if (skip == psNone && width > 0 && height > 0) {
        out.FullWidth = width;
        out.FullHeight = height;
    }
    return skip;
}

} // namespace

bool TPictureReader::Sniff(const std::uint8_t* head, std::size_t size) const {
    // Sniff only looks at the signature, so head need only hold the first bytes.
    return KindOf(head, size) != TKind::None;
}

TPictureSkip TPictureReader::Decode(const std::uint8_t* data, std::size_t size, int maxSide,
                                    TGreyPicture& out) const {
    TDecodeDeadline deadline(FTimeLimit);
    // Only the first kHeadBytes are used to choose the decoder; the decoder then gets the whole
    // data.
    switch (KindOf(data, std::min<std::size_t>(size, kHeadBytes))) {
    case TKind::None:
        return psNotPicture;
    case TKind::Qt:
        return DecodeWithQt(data, size, maxSide, deadline, out);
    case TKind::Heif:
        return DecodeHeif(data, size, maxSide, out);
    case TKind::Raw:
        return DecodeRaw(data, size, maxSide, deadline, out);
    case TKind::TiffLike: {
        // Only psNotPicture falls through to Qt. A timeout or damage from libraw stands, and Qt
        // shares the same deadline, so it gets only the time left.
        const TPictureSkip raw = DecodeRaw(data, size, maxSide, deadline, out);
        return raw == psNotPicture ? DecodeWithQt(data, size, maxSide, deadline, out) : raw;
    }
    }
    // This is reached only for a value outside the enumeration.
    return psNotPicture;
}

std::shared_ptr<const TPictureDecoder> TPictureReader::Shared() {
    // The static local is initialised once, thread-safely, so every caller shares one reader.
    static const auto reader = [] {
        // Qt's image plugins are loaded here, on the caller's thread, not by the first worker
        // that reads a picture: without an application object they would belong to that
        // worker, whose thread data is gone when the plugins are unloaded at exit.
        QImageReader::supportedImageFormats();
        return std::make_shared<const TPictureReader>();
    }();
    return reader;
}

// ---- The results' preview in colour ----

QImage HeifPreviewImage(QIODevice& File, QSize Bound) {
    // Files this large are no photo; reading them whole for a glance would cost too much.
    constexpr qint64 kMaxBytes = 256 << 20;
    // peek leaves the position where it was, so the readAll below still starts at the same place.
    const QByteArray head = File.peek(TPictureDecoder::kHeadBytes);
    if (KindOf(reinterpret_cast<const std::uint8_t*>(head.constData()),
               static_cast<std::size_t>(head.size())) != TKind::Heif ||
        File.size() > kMaxBytes)
        return {};
    // The whole file is read into memory, at most kMaxBytes (256 MiB).
    const QByteArray data = File.readAll();
    QImage image;
    QSize full;
    if (DecodeHeifColour(reinterpret_cast<const std::uint8_t*>(data.constData()),
                         static_cast<std::size_t>(data.size()), Bound, image, full) != psNone)
        return {};
    return image;
}

QImage RawPreviewImage(QIODevice& File, QSize Bound) {
    constexpr qint64 kMaxBytes = 256 << 20;
    const QByteArray head = File.peek(TPictureDecoder::kHeadBytes);
    const TKind kind = KindOf(reinterpret_cast<const std::uint8_t*>(head.constData()),
                              static_cast<std::size_t>(head.size()));
    if ((kind != TKind::Raw && kind != TKind::TiffLike) || File.size() > kMaxBytes)
        return {};
    const QByteArray data = File.readAll();
    // The deadline is the same one the reader's decoding uses. It guards both the stream and the
    // JPEG device below.
    TDecodeDeadline deadline(TPictureReader::kTimeLimit);
    TDeadlineRawStream stream(reinterpret_cast<const std::uint8_t*>(data.constData()),
                              static_cast<std::size_t>(data.size()), deadline);
    const auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_datastream(&stream) != LIBRAW_SUCCESS || raw->unpack_thumb() != LIBRAW_SUCCESS)
        return {};
    const auto& thumb = raw->imgdata.thumbnail;
    if (!thumb.thumb || thumb.tlength == 0)
        return {};
    QImage image;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        // Auto-transform is not enabled here; the orientation applied later comes only from the
        // RAW.
        TDeadlineBuffer buffer(reinterpret_cast<const std::uint8_t*>(thumb.thumb), thumb.tlength,
                               deadline);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid() || !WithinLimits(static_cast<std::uint64_t>(size.width()),
                                             static_cast<std::uint64_t>(size.height())))
            return {};
        // The preview is scaled only when it is larger than the bound: 1600x1200 into 400x400 is
        // read as 400x300.
        if (size.width() > Bound.width() || size.height() > Bound.height())
            reader.setScaledSize(size.scaled(Bound, Qt::KeepAspectRatio));
        image = reader.read();
    } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP && thumb.tcolors == 3 &&
               std::size_t{thumb.twidth} * thumb.theight * 3 <= thumb.tlength) {
        // The copy is needed because the preview's memory belongs to raw, which is freed on
        // return.
        image = QImage(reinterpret_cast<const uchar*>(thumb.thumb), thumb.twidth, thumb.theight,
                       thumb.twidth * 3, QImage::Format_RGB888)
                    .copy();
    }
    if (image.isNull())
        return {};
    // The picture is turned after reading, which can swap which side exceeds the bound, so the fit
    // is checked again.
    image = Turned(std::move(image), FlipOf(raw->imgdata.sizes.flip));
    if (image.width() <= Bound.width() && image.height() <= Bound.height())
        return image;
    return image.scaled(Bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
