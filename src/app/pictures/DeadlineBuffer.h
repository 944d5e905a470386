// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/pictures/DecodeDeadline.h"

#include <QIODevice>
#include <cstddef>
#include <cstdint>

/// A read-only device over bytes in memory that reports the end of its data once its
/// deadline has passed, so Qt's image readers, which read in small pieces, stop early.
class TDeadlineBuffer final : public QIODevice {
public:
    TDeadlineBuffer(const std::uint8_t* data, std::size_t size, TDecodeDeadline& deadline);

    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(FSize); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    TDecodeDeadline& FDeadline;
};
