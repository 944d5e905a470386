// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/ZipErrorText.h"

#include <zip.h>

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a std::string before zip_error_fini releases the text the error holds.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}
