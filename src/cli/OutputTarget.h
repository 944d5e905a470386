// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fstream>
#include <ostream>
#include <string>

/// Standard output or the file of -o. The file is created only when the result is
/// written, so that it is not itself found by the search (an empty file in "empty" mode);
/// CanWrite checks it beforehand so that a bad name fails before the scan.
class TOutputTarget final {
public:
    explicit TOutputTarget(std::string fileName);

    bool CanWrite();
    bool Open();
    std::ostream& Stream();
    /// Flushes and closes; false when anything failed to be written.
    bool Close();
    /// The reason of the last failure, naming the file.
    const std::string& Error() const { return FError; }

private:
    bool Fail(const std::string& what, int error);

    std::string FFileName;
    std::ofstream FFile;
    std::string FError;
};
