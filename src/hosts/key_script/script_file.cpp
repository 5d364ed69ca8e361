// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/key_script/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qv {
namespace {

std::string TooLarge() { return "it is larger than " + std::to_string(MaxScriptBytes >> 20) + " MiB"; }

std::string KindProblem(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file or a pipe";
    return "it is not a regular file or a pipe";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : Fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    int Get() const { return Fd; }

private:
    int Fd;
};

}  // namespace

std::variant<ScriptText, std::string> ReadScriptFile(const std::string& path, bool (*stopped)()) {
    // A named pipe is opened as usual, waiting for its writer. Anything else
    // is opened with O_NONBLOCK, so that a device cannot hold the open, and
    // looked at before it is read.
    struct stat info {};
    const bool namedPipe = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (namedPipe ? 0 : O_NONBLOCK)));
    if (file.Get() < 0) return std::string(std::strerror(errno));
    if (::fstat(file.Get(), &info) != 0) return std::string(std::strerror(errno));
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) return KindProblem(info.st_mode);
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > MaxScriptBytes) return TooLarge();
    if (const int flags = ::fcntl(file.Get(), F_GETFL);
        flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::string(std::strerror(errno));

    ScriptText script;
    if (S_ISREG(info.st_mode)) script.Text.reserve(static_cast<std::size_t>(info.st_size));
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR && (stopped == nullptr || !stopped())) continue;
            return std::string(std::strerror(errno));
        }
        const std::size_t size = script.Text.size() + static_cast<std::size_t>(got);
        if (size > MaxScriptBytes) return TooLarge();
        // Grown by hand, to powers of two as the limit is one: the string's
        // own growth doubles whatever it holds, and would hold twice the
        // limit just before an endless stream is refused.
        if (size > script.Text.capacity()) script.Text.reserve(std::bit_ceil(size));
        script.Text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return script;
}

}  // namespace qv
