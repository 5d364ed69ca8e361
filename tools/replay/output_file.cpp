#include "tools/replay/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace qv::replay {
namespace {

constexpr std::size_t BufferBytes = 1 << 16;

std::string Problem(int error) { return std::strerror(error); }

// The file a path names, through any symbolic links, so that a link to a
// file keeps pointing at it once the file is replaced.
std::string ResolvedTarget(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

}  // namespace

std::optional<OutputFile> OutputFile::Open(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "the file name is empty";
        return std::nullopt;
    }
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = "it is a directory";
        return std::nullopt;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = Problem(errno);
            return std::nullopt;
        }
        return OutputFile(fd, path, {});
    }

    const std::string target = exists ? ResolvedTarget(path) : path;
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    // Built by appending: "." + std::string trips a false -Wrestrict in
    // GCC 12's string headers at -O3.
    std::string hidden(1, '.');
    hidden.append(std::filesystem::path(target).filename().string()).append(".XXXXXX");
    const std::string pattern = (folder / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = Problem(errno);
        return std::nullopt;
    }
    // mkstemp makes the file private; the output gets the mode of the file
    // it replaces, or the one a newly created file would get.
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        error = Problem(errno);
        ::close(fd);
        ::unlink(name.data());
        return std::nullopt;
    }
    return OutputFile(fd, target, name.data());
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : Fd(other.Fd),
      Target(std::move(other.Target)),
      Temporary(std::move(other.Temporary)),
      Buffer(std::move(other.Buffer)),
      Failure(other.Failure) {
    other.Fd = -1;
    other.Temporary.clear();
}

OutputFile::~OutputFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Temporary.empty()) ::unlink(Temporary.c_str());
}

bool OutputFile::Flush() {
    std::size_t done = 0;
    while (Failure == 0 && done < Buffer.size()) {
        const ssize_t wrote = ::write(Fd, Buffer.data() + done, Buffer.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            Failure = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    Buffer.clear();
    return Failure == 0;
}

void OutputFile::Write(std::string_view bytes) {
    if (Failure != 0) return;
    Buffer.append(bytes);
    if (Buffer.size() >= BufferBytes) Flush();
}

bool OutputFile::Commit(std::string& error) {
    if (Fd < 0) {
        error = "the output was already closed";
        return false;
    }
    Flush();
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0 && Failure == 0) Failure = errno;
    if (Failure == 0 && !Temporary.empty() && ::rename(Temporary.c_str(), Target.c_str()) != 0) Failure = errno;
    if (Failure != 0) {
        error = Problem(Failure);
        return false;
    }
    Temporary.clear();
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    auto file = OutputFile::Open(path, error);
    if (!file) return false;
    file->Write(bytes);
    return file->Commit(error);
}

}  // namespace qv::replay
