// A file named from outside (by the user, a setting or a record), opened for reading: without
// blocking, so that a FIFO or a device cannot hold the caller until someone writes to it; only a
// regular file; and read no further than the size it had when it was opened, so that a file that
// grows without end (or a link to one such as /dev/zero) costs no more than it showed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

class COutsideFile {
public:
    COutsideFile() = default;
    // Opens at once; IsOpen and Refusal tell how it went.
    explicit COutsideFile(const std::string& path) { Open(path); }
    ~COutsideFile();
    COutsideFile(const COutsideFile&) = delete;
    COutsideFile& operator=(const COutsideFile&) = delete;

    // False when it cannot be opened or is not a regular file: Refusal says why, without the name
    // (the caller's message names the file), and errno is the cause (EINVAL for another kind).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Refusal() const { return m_refusal; }
    int Fd() const { return m_fd; }
    // The size found at the open, and the rest of what fstat said then.
    uint64_t Size() const { return m_size; }
    const struct stat& Info() const { return m_info; }
    void Close();

    // The next bytes, up to n and never past Size(); 0 at that end (or where the file was cut
    // short), -1 on an error of the read.
    ssize_t Read(void* buffer, size_t n);
    // Bytes at an offset, all of them or false; never past Size().
    bool ReadAt(uint64_t offset, void* buffer, size_t n) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_read = 0;
    struct stat m_info {};
    std::string m_refusal;
};

// The whole of a file named from outside; false with the reason (as Refusal gives it) when it is
// not read. A file larger than maxBytes is refused as too large.
bool ReadOutsideFile(const std::string& path, std::string& bytes, std::string* reason,
                     uint64_t maxBytes = UINT64_MAX);
