// SPDX-License-Identifier: GPL-3.0-or-later
// Backup throughput of the archive writer on a mixed set of files.
//
//   backup_bench <work folder> [size in MiB, default 1024]
//
// Writes the set once to <work folder>/set (reused when its marker is there): by bytes about
// 40 % text (deflated), 35 % photos and 15 % videos of random bytes (stored) and 10 % other
// binary data with some repetition (deflated). The set is read once before timing, so the
// figure is the writer's (compression, checksums, writing and flushing the archive), not the
// read speed of a cold disk. The archive goes to <work folder>/backup and is removed after.
#include "app/backup/BackupArchive.h"
#include "platform/LocalTime.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TKind {
    const char* Folder;
    const char* Extension;
    double Share;
    std::size_t MinBytes, MaxBytes;
    int Style; // 0 text, 1 random, 2 random with repeated runs
};

constexpr TKind kKinds[] = {
    {"docs", "txt", 0.40, 4 << 10, 2 << 20, 0},
    {"photos", "jpg", 0.35, 1 << 20, 6 << 20, 1},
    {"videos", "mp4", 0.15, 20 << 20, 60 << 20, 1},
    {"data", "bin", 0.10, 100 << 10, 4 << 20, 2},
};

std::string Content(std::mt19937_64& random, std::size_t size, int style) {
    std::string bytes;
    bytes.reserve(size);
    static const char* const words[] = {
        "duplicate",  "file",     "folder", "size",  "the", "and", "photo", "backup", "archive",
        "2023-03-01", "12:00:00", "error",  "value", "=",   ";",   "{",     "}",      "return"};
    while (bytes.size() < size) {
        if (style == 0) {
            bytes += words[random() % std::size(words)];
            bytes += random() % 9 ? ' ' : '\n';
        } else {
            const std::uint64_t value = random();
            const std::size_t repeat = style == 2 && random() % 4 == 0 ? 64 : 1;
            for (std::size_t r = 0; r < repeat; ++r)
                bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    bytes.resize(size);
    return bytes;
}

std::vector<std::string> WriteSet(const fs::path& set, std::uint64_t total) {
    std::mt19937_64 random(20230301);
    std::vector<std::string> files;
    const bool ready = fs::exists(set / ".complete");
    for (const TKind& kind : kKinds) {
        fs::create_directories(set / kind.Folder);
        const auto goal = static_cast<std::uint64_t>(kind.Share * static_cast<double>(total));
        std::uint64_t bytes = 0;
        for (int n = 0; bytes < goal; ++n) {
            const std::size_t size = kind.MinBytes + random() % (kind.MaxBytes - kind.MinBytes + 1);
            const fs::path path = set / kind.Folder / (std::to_string(n) + "." + kind.Extension);
            if (!ready)
                std::ofstream(path, std::ios::binary) << Content(random, size, kind.Style);
            files.push_back(path);
            bytes += size;
        }
    }
    std::ofstream(set / ".complete") << "set written\n";
    return files;
}

std::uint64_t ReadAll(const std::vector<std::string>& files) {
    std::uint64_t bytes = 0;
    std::vector<char> buffer(1 << 20);
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
               in.gcount() > 0)
            bytes += static_cast<std::uint64_t>(in.gcount());
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: backup_bench <work folder> [size in MiB]\n");
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const std::uint64_t mib = argc > 2 ? std::stoull(argv[2]) : 1024;
    const std::vector<std::string> files = WriteSet(work / "set", mib << 20);
    const std::uint64_t bytes = ReadAll(files);
    fs::create_directories(work / "backup");

    const auto start = std::chrono::steady_clock::now();
    TBackupArchive archive(
        TBackupArchive::BackupFileName(work / "backup", platform::NowLocalDateTime(), "."));
    bool ok = archive.Open();
    for (const std::string& file : files)
        ok = ok && archive.AddFile(file) == TBackupArchive::arAdded;
    ok = ok && archive.Save();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "backup failed: %s\n", archive.ErrorText().c_str());
        return 1;
    }
    const auto archived = fs::file_size(archive.FileName());
    fs::remove(archive.FileName());
    std::printf("files %zu, input %.1f MiB, archive %.1f MiB (%.0f %%), %.2f s, "
                "%.1f MB/s (%.1f MiB/s)\n",
                files.size(), bytes / 1048576.0, archived / 1048576.0,
                100.0 * static_cast<double>(archived) / static_cast<double>(bytes), seconds,
                bytes / 1e6 / seconds, bytes / 1048576.0 / seconds);
    return 0;
}
