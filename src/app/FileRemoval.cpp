#include "app/FileRemoval.h"

#include "platform/Trash.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

TRemoveResult DeleteFileDirect(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return {true, 0};
    if (::unlink(Path.c_str()) != 0)
        return {false, errno};
    return {true, 0};
}

TRemoveResult DeleteToRecycleBin(const std::string& Path) {
    const platform::TTrashResult result = platform::MoveToTrash(Path);
    return {result.Ok, result.Error};
}
