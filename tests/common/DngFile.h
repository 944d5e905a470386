// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A small DNG as cameras write them: IFD0 holds the JPEG preview, its sub-IFD the raw sensor
// data (a few pixels wider and taller than the preview, 16 bits, a Bayer pattern), so libraw
// reads the picture from the preview and its size from the sensor.
inline QByteArray DngWithPreview(const QByteArray& jpeg, int width, int height) {
    // Value holds the little-endian bytes of Count items of Type, exactly as they go into the
    // file.
    struct TEntry {
        std::uint16_t Tag, Type;
        std::uint32_t Count;
        QByteArray Value;
    };
    // 16-bit values, low byte first, to match the "II" byte order.
    const auto shorts = [](std::initializer_list<std::uint16_t> values) {
        QByteArray out;
        for (const std::uint16_t v : values)
            out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
        return out;
    };
    // 32-bit values, least significant byte first.
    const auto longs = [](std::initializer_list<std::uint32_t> values) {
        QByteArray out;
        for (const std::uint32_t v : values)
            for (int i = 0; i < 4; ++i)
                out.append(static_cast<char>(v >> (8 * i)));
        return out;
    };
    // One IFD at offset at, its longer values after it; the next-IFD link is 0.
    const auto ifd = [&](std::vector<TEntry> entries, std::uint32_t at) {
        // Entries are sorted because TIFF requires ascending tags within an IFD.
        std::sort(entries.begin(), entries.end(),
                  [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
        QByteArray head = shorts({static_cast<std::uint16_t>(entries.size())}), extra;
        // Out-of-line values start right after the IFD: 2 bytes of count, 12 per entry and 4 for
        // the next link. For example, 15 entries at offset 8 put the first one at 8 + 2 + 180 + 4
        // = 194.
        const std::uint32_t extraAt = at + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
        for (const TEntry& e : entries) {
            head += shorts({e.Tag, e.Type}) + longs({e.Count});
            // A value of up to four bytes sits in the entry itself, padded with zeros; a longer
            // one is stored after the IFD and the entry holds its offset.
            if (e.Value.size() <= 4) {
                head += e.Value.leftJustified(4, '\0');
            } else {
                head += longs({extraAt + static_cast<std::uint32_t>(extra.size())});
                extra += e.Value;
                // Pads each out-of-line value to an even length so the next one starts on an even
                // offset.
                if (extra.size() % 2)
                    extra += '\0';
            }
        }
        return head + longs({0}) + extra;
    };
    // Width and height are cut to 16 bits, the size the entries store them in.
    const auto w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    // The sensor is 8 pixels wider and 6 taller than the preview.
    const auto rawWidth = static_cast<std::uint16_t>(w + 8),
               rawHeight = static_cast<std::uint16_t>(h + 6);
    // All-zero pixels, 2 bytes each.
    const QByteArray raw(rawWidth * rawHeight * 2, '\0');
    const auto jpegSize = static_cast<std::uint32_t>(jpeg.size());
    // The offsets depend on the IFDs' sizes, which do not depend on the offsets: two passes.
    std::uint32_t rawIfdAt = 0, dataAt = 0;
    QByteArray first, second;
    // The first pass builds both IFDs with zero offsets only to learn their sizes. Those sizes do
    // not change with the offsets, so the second pass writes the right ones.
    for (int pass = 0; pass < 2; ++pass) {
        // The JPEG starts at dataAt and is padded to an even length, so the raw pixels follow at
        // dataAt + size + size % 2.
        const std::uint32_t rawAt = dataAt + jpegSize + (jpegSize % 2);
        // String counts include the terminating NUL: 'Tarnwick' has 8 letters, so its count is 9.
        // The entry holding dataAt points at the JPEG and the one holding rawIfdAt links the
        // sub-IFD.
        first = ifd({{254, 4, 1, longs({1})},
                     {256, 3, 1, shorts({w})},
                     {257, 3, 1, shorts({h})},
                     {258, 3, 3, shorts({8, 8, 8})},
                     {259, 3, 1, shorts({7})},
                     {262, 3, 1, shorts({6})},
                     {271, 2, 9, QByteArray("Tarnwick", 9)},
                     {272, 2, 5, QByteArray("Test", 5)},
                     {273, 4, 1, longs({dataAt})},
                     {277, 3, 1, shorts({3})},
                     {278, 3, 1, shorts({h})},
                     {279, 4, 1, longs({jpegSize})},
                     {330, 4, 1, longs({rawIfdAt})},
                     {50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4)},
                     {50708, 2, 9, QByteArray("Tarnwick", 9)}},
                    8);
        // The sub-IFD follows IFD0, which starts at 8, right after the header.
        rawIfdAt = 8 + static_cast<std::uint32_t>(first.size());
        second = ifd({{254, 4, 1, longs({0})},
                      {256, 3, 1, shorts({rawWidth})},
                      {257, 3, 1, shorts({rawHeight})},
                      {258, 3, 1, shorts({16})},
                      {259, 3, 1, shorts({1})},
                      {262, 3, 1, shorts({32803})},
                      {273, 4, 1, longs({rawAt})},
                      {277, 3, 1, shorts({1})},
                      {278, 3, 1, shorts({rawHeight})},
                      {279, 4, 1, longs({static_cast<std::uint32_t>(raw.size())})},
                      {284, 3, 1, shorts({1})},
                      {33421, 3, 2, shorts({2, 2})},
                      {33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4)},
                      {50717, 4, 1, longs({65535})}},
                     rawIfdAt);
        // The JPEG follows the sub-IFD directly.
        dataAt = rawIfdAt + static_cast<std::uint32_t>(second.size());
    }
    // "II*\0" is the little-endian TIFF header, followed by the offset of the first IFD, 8. The
    // rest of the file is IFD0, the sub-IFD, the JPEG with a pad byte if its length is odd, and
    // then the raw pixels.
    QByteArray out = QByteArray("II*\0", 4) + longs({8}) + first + second;
    out += jpeg;
    if (jpeg.size() % 2)
        out += '\0';
    return out + raw;
}
