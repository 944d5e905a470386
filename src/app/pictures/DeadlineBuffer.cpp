// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pictures/DeadlineBuffer.h"

#include <algorithm>
#include <cstring>

TDeadlineBuffer::TDeadlineBuffer(const std::uint8_t* data, std::size_t size,
                                 TDecodeDeadline& deadline)
    : FData(data), FSize(size), FDeadline(deadline) {}

qint64 TDeadlineBuffer::readData(char* data, qint64 maxSize) {
    // Once the deadline has passed, -1 reports a read error, and Qt's readers stop asking for
    // more.
    if (FDeadline.Passed())
        return -1;
    const qint64 at = pos();
    // A position at or past the end returns 0, which means end of data.
    if (at < 0 || static_cast<std::size_t>(at) >= FSize || maxSize <= 0)
        return 0;
    // For example, with 100 bytes, position 90 and maxSize 64, ten bytes are copied; QIODevice
    // then advances pos() by the count returned.
    const std::size_t count =
        std::min(static_cast<std::size_t>(maxSize), FSize - static_cast<std::size_t>(at));
    std::memcpy(data, FData + at, count);
    return static_cast<qint64>(count);
}
