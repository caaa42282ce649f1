/*
 * Opens a named file read-only and without blocking, keeps it only when fstat shows a regular
 * file, and caps each later read at the size fstat reported then. Open first clears the size, the
 * count read and the refusal, so one object can be opened again. Read advances that count and
 * ReadAt leaves it untouched; ReadOutsideFile drives Read to fill a buffer sized from the opened
 * size.
 */
#include "platform/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

COutsideFile::~COutsideFile() {
    Close();
}

void COutsideFile::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool COutsideFile::Open(const std::string& path) {
    Close();
    m_size = m_read = 0;
    m_refusal.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before strerror and restored after it, so the caller reads the failing
        // call's own cause.
        const int cause = errno;
        m_refusal = std::strerror(cause);
        errno = cause;
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int cause = errno;
        close(fd);
        m_refusal = std::strerror(cause);
        errno = cause;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        m_refusal = "it is not a regular file";
        // A directory gives EISDIR; a FIFO, device, socket or any other kind gives EINVAL.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    m_fd = fd;
    m_size = uint64_t(st.st_size);
    m_info = st;
    return true;
}

ssize_t COutsideFile::Read(void* buffer, size_t n) {
    if (m_fd < 0) return -1;
    // Requests are cut to what is left of the opened size: with Size 100 and 90 already read, a
    // request for 50 reads 10, and the next returns 0.
    const uint64_t left = m_size - m_read;
    if (n > left) n = size_t(left);
    if (n == 0) return 0;
    for (;;) {
        const ssize_t got = read(m_fd, buffer, n);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) m_read += uint64_t(got);
        return got;
    }
}

bool COutsideFile::ReadAt(uint64_t offset, void* buffer, size_t n) const {
    if (m_fd < 0 || offset > m_size || n > m_size - offset) return false;
    auto* to = static_cast<char*>(buffer);
    while (n > 0) {
        const ssize_t got = pread(m_fd, to, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        offset += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

bool ReadOutsideFile(const std::string& path, std::string& bytes, std::string* reason, uint64_t maxBytes) {
    COutsideFile file;
    const auto refuse = [&](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!file.Open(path)) return refuse(file.Refusal());
    if (file.Size() > maxBytes) {
        errno = EFBIG;
        return refuse("it is too large");
    }
    bytes.resize(size_t(file.Size()));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = file.Read(bytes.data() + got, bytes.size() - got);
        if (n < 0) return refuse(std::strerror(errno));
        if (n == 0) break;  // cut short since the open
        got += size_t(n);
    }
    // Shrinks to what arrived, so a file cut short since the open still succeeds with its shorter
    // contents.
    bytes.resize(got);
    return true;
}
