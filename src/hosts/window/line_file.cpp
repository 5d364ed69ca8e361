// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/key_script/shown_text.h"

namespace qv {

std::string CannotWriteLine(std::string_view what, std::string_view path, std::string_view reason) {
    std::string line = "quindravolex: cannot write the ";
    line.append(what).append(" ").append(QuotedPath(path)).append(": ").append(reason);
    return line;
}

std::unique_ptr<LineFile> LineFile::Open(const std::string& path, std::string what, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<LineFile>(new LineFile(fd, path, std::move(what)));
}

LineFile::~LineFile() { ::close(Fd); }

void LineFile::Put(std::string_view line) {
    if (Failure) return;
    // A file removed (or replaced) while the game runs takes its lines
    // nowhere: that is a failed write too.
    struct stat info {};
    if (::fstat(Fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0) return Fail(ENOENT);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t wrote = ::write(Fd, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return Fail(wrote < 0 ? errno : EIO);
        done += static_cast<std::size_t>(wrote);
    }
    Whole += static_cast<off_t>(done);
}

void LineFile::Fail(int error) {
    Failure = true;
    // What part of the line went out is taken back; a pipe or a terminal
    // cannot take it back, and is left as it is.
    [[maybe_unused]] const int cut = ::ftruncate(Fd, Whole);
    const std::string line = CannotWriteLine(What, Path, std::strerror(error)) + "; it ends at its last whole line\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace qv
