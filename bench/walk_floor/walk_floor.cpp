// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a walk on this machine: how fast the folders of a tree can merely be listed,
// and each file's statx be asked for, with nothing else done. Compares plain statx calls
// with io_uring batches (when built with liburing) on one and two threads.
//
//   walk_floor TREE            listing, listing with statx, statx alone, io_uring statx
//   walk_floor TREE --short    listing and listing with statx only
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if __has_include(<liburing.h>) && defined(WALK_FLOOR_URING)
#include <liburing.h>
// io_uring is used only when the header is found and WALK_FLOOR_URING is defined at build time.
#define HAVE_URING 1
#endif

namespace {

struct TFolder {
    std::string Path;
    // Entries whose d_type is not DT_REG or DT_DIR are neither listed nor followed. This includes
    // DT_UNKNOWN.
    std::vector<std::string> Names; // regular files only
};

// Collect fills gFolders once before any timing, and the threads only read it after that. gBytes
// is atomic because two threads add to it at once.
std::vector<TFolder> gFolders;
std::atomic<unsigned long long> gBytes{0};
constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;
constexpr int kFlags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC;

// The layout matches the records that getdents64 writes: inode, offset, record length, type, then
// the NUL-terminated name.
struct TDirent64 {
    ino64_t Ino;
    off64_t Off;
    unsigned short Reclen;
    unsigned char Type;
    char Name[];
};

// The walk is depth first. A folder that cannot be opened is skipped silently, and O_NOFOLLOW
// keeps a symlink from being entered in place of a folder. Each folder is stored before its
// subfolders.
void Collect(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // fdopendir takes over fd, so closedir below also closes it.
    DIR* dir = fdopendir(fd);
    TFolder folder{path, {}};
    std::vector<std::string> below;
    while (const dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        if (entry->d_type == DT_DIR)
            below.push_back(path + "/" + entry->d_name);
        else if (entry->d_type == DT_REG)
            folder.Names.push_back(entry->d_name);
    }
    closedir(dir);
    gFolders.push_back(std::move(folder));
    for (const auto& sub : below)
        Collect(sub);
}

int OpenFolder(std::size_t i) {
    return open(gFolders[i].Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// List every folder; with stat, also ask for every regular file's statx as listed.
void List(std::size_t from, std::size_t step, bool stat) {
    // The buffer is thread_local so the two threads never share it. Being static keeps the 64 KiB
    // off the stack.
    static thread_local char buffer[64 * 1024];
    for (std::size_t i = from; i < gFolders.size(); i += step) {
        const int fd = OpenFolder(i);
        long got;
        // Reading stops at 0, the end of the folder, or at -1 on an error. Without stat the inner
        // loop never runs, so the listing is read and thrown away.
        while ((got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0)
            for (long at = 0; stat && at < got;) {
                const auto* entry = reinterpret_cast<const TDirent64*>(buffer + at);
                // The offset moves on before the entry is checked, so a skipped entry still
                // advances it.
                at += entry->Reclen;
                struct statx st;
                // The lookup is made relative to the open folder, so the kernel does not walk the
                // full path again. "." and ".." are DT_DIR and are left out.
                if (entry->Type == DT_REG && statx(fd, entry->Name, kFlags, kMask, &st) == 0)
                    gBytes += st.stx_size;
            }
        close(fd);
    }
}

// statx for the names collected beforehand: the calls alone.
void StatOnly(std::size_t from, std::size_t step) {
    // The names come from Collect, so no listing cost is in this figure.
    for (std::size_t i = from; i < gFolders.size(); i += step) {
        const int fd = OpenFolder(i);
        struct statx st;
        for (const auto& name : gFolders[i].Names)
            if (statx(fd, name.c_str(), kFlags, kMask, &st) == 0)
                gBytes += st.stx_size;
        close(fd);
    }
}

#ifdef HAVE_URING
void StatRing(std::size_t from, std::size_t step, unsigned depth) {
    io_uring ring;
    io_uring_queue_init(depth, &ring, 0);
    std::vector<struct statx> out(depth);
    for (std::size_t i = from; i < gFolders.size(); i += step) {
        const int fd = OpenFolder(i);
        const auto& names = gFolders[i].Names;
        for (std::size_t k = 0; k < names.size();) {
            unsigned n = 0;
            // A batch takes at most depth names. With 150 names and depth 64, the batches are 64,
            // 64 and 22.
            for (; n < depth && k + n < names.size(); ++n) {
                io_uring_sqe* sqe = io_uring_get_sqe(&ring);
                io_uring_prep_statx(sqe, fd, names[k + n].c_str(), kFlags, kMask, &out[n]);
                // user_data holds the slot in out. Completions may arrive in any order, so this
                // index ties each result back to its own statx buffer.
                sqe->user_data = n;
            }
            io_uring_submit_and_wait(&ring, n);
            for (unsigned c = 0; c < n; ++c) {
                io_uring_cqe* cqe;
                io_uring_wait_cqe(&ring, &cqe);
                // A res of 0 means the statx succeeded. Failures add nothing.
                if (cqe->res == 0)
                    gBytes += out[cqe->user_data].stx_size;
                io_uring_cqe_seen(&ring, cqe);
            }
            k += n;
        }
        close(fd);
    }
    io_uring_queue_exit(&ring);
}
#endif

// The figure covers the whole process, so the helper thread's user and system time is counted too.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Work> void Time(const char* what, std::size_t files, Work work) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The rate divides the file count from Collect by wall time, even for runs that only list
    // folders.
    std::printf("%-28s wall %.3f s  cpu %.3f s  %9.0f files/s\n", what, wall, CpuSeconds() - cpu,
                files / wall);
}

// The helper thread takes the odd folder indices and the caller the even ones, interleaved by
// index.
template <typename Work> void OnTwoThreads(Work work) {
    std::thread helper([&] { work(1, 2); });
    work(0, 2);
    helper.join();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: walk_floor TREE [--short]\n");
        return 2;
    }
    Collect(argv[1]);
    std::size_t files = 0;
    for (const auto& folder : gFolders)
        files += folder.Names.size();
    std::printf("%zu folders, %zu files\n", gFolders.size(), files);
    const bool brief = argc > 2 && std::strcmp(argv[2], "--short") == 0;
    // The three rounds repeat the same runs, so the effect of a warm cache on the first run can be
    // seen.
    for (int round = 0; round < 3; ++round) {
        Time("list, 2 threads", files,
             [] { OnTwoThreads([](std::size_t f, std::size_t s) { List(f, s, false); }); });
        Time("list + statx, 2 threads", files,
             [] { OnTwoThreads([](std::size_t f, std::size_t s) { List(f, s, true); }); });
        if (brief)
            continue;
        Time("statx, 1 thread", files, [] { StatOnly(0, 1); });
        // StatOnly already takes (from, step), so it is passed to OnTwoThreads directly.
        Time("statx, 2 threads", files, [] { OnTwoThreads(StatOnly); });
#ifdef HAVE_URING
        for (unsigned depth : {16u, 64u, 256u}) {
            char label[64];
            std::snprintf(label, sizeof label, "io_uring d%u, 1 thread", depth);
            Time(label, files, [depth] { StatRing(0, 1, depth); });
            std::snprintf(label, sizeof label, "io_uring d%u, 2 threads", depth);
            Time(label, files, [depth] {
                OnTwoThreads([depth](std::size_t f, std::size_t s) { StatRing(f, s, depth); });
            });
        }
#endif
    }
    return 0;
}
