// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/pictures/DecodeDeadline.h"

#include <cstddef>
#include <cstdint>
#include <libraw/libraw_datastream.h>

/// libraw's source over bytes in memory that reports the end of its data once its deadline
/// has passed, so a RAW file that keeps libraw busy is given up.
class TDeadlineRawStream final : public LibRaw_buffer_datastream {
public:
    TDeadlineRawStream(const std::uint8_t* data, std::size_t size, TDecodeDeadline& deadline);

    int read(void* ptr, size_t size, size_t count) override;
    int get_char() override;
    char* gets(char* str, int size) override;
    int eof() override;

private:
    TDecodeDeadline& FDeadline;
};
