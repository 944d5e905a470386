// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pictures/DeadlineRawStream.h"

#include <cstdio>

TDeadlineRawStream::TDeadlineRawStream(const std::uint8_t* data, std::size_t size,
                                       TDecodeDeadline& deadline)
    // libraw only reads the buffer, though its signature does not say so.
    : LibRaw_buffer_datastream(const_cast<std::uint8_t*>(data), size), FDeadline(deadline) {}

int TDeadlineRawStream::read(void* ptr, size_t size, size_t count) {
    // When the deadline has passed, a read of zero items looks to libraw like the end of the
    // buffer.
    return FDeadline.Passed() ? 0 : LibRaw_buffer_datastream::read(ptr, size, count);
}

int TDeadlineRawStream::get_char() {
    // EOF here, nullptr from gets and 1 from eof are each libraw's own sign of exhausted input, so
    // every way it reads stops at the deadline.
    return FDeadline.Passed() ? EOF : LibRaw_buffer_datastream::get_char();
}

char* TDeadlineRawStream::gets(char* str, int size) {
    return FDeadline.Passed() ? nullptr : LibRaw_buffer_datastream::gets(str, size);
}

// All four overrides ask Passed, so the first call after the deadline fixes the result for every
// later one.
int TDeadlineRawStream::eof() {
    return FDeadline.Passed() ? 1 : LibRaw_buffer_datastream::eof();
}
