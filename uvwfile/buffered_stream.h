#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// Buffered binary access to C run-time streams for the UVW file: fields come from and go to a
// large buffer, so a million small records cost a few big transfers.

namespace uvw_stream {

constexpr size_t kBufferSize = size_t(1) << 18;

// 64-bit stream positions: `long` is 32 bits on Windows.
inline int64_t Tell(FILE* stream) {
#if defined(_WIN32)
    return _ftelli64(stream);
#else
    return ftello(stream);
#endif
}

inline bool Seek(FILE* stream, int64_t offset, int origin) {
#if defined(_WIN32)
    return _fseeki64(stream, offset, origin) == 0;
#else
    return fseeko(stream, static_cast<off_t>(offset), origin) == 0;
#endif
}

// Reads a stream from its current position and always knows how many bytes remain in it,
// measured from the stream itself, so that counts read from the data can be checked first.
class Reader {
public:
    explicit Reader(FILE* stream) : stream_(stream) {}

    // Learns the remaining length: by seeking to the end when the stream can, else by taking
    // the file the stream holds into the buffer. False when the stream reports an error.
    bool Measure() {
        start_ = Tell(stream_);
        if (start_ >= 0 && Seek(stream_, 0, SEEK_END)) {
            const int64_t end = Tell(stream_);
            if (end >= start_ && Seek(stream_, start_, SEEK_SET)) {
                unread_ = end - start_;
                seekable_ = true;
                // A small file needs no more buffer than its own length.
                buffer_.resize(unread_ < static_cast<int64_t>(kBufferSize)
                                   ? static_cast<size_t>(unread_)
                                   : kBufferSize);
                return true;
            }
        }
        return TakeOneFile();
    }

    int64_t Remaining() const { return static_cast<int64_t>(end_ - pos_) + unread_; }
    // Bytes consumed since Measure.
    int64_t Offset() const { return consumed_; }
    bool Failed() const { return std::ferror(stream_) != 0; }

    // Copies the next n bytes to dst; false when the stream ends or fails first.
    bool Read(void* dst, size_t n) {
        if (end_ - pos_ < n) return ReadAcrossBuffers(static_cast<unsigned char*>(dst), n);
        std::memcpy(dst, buffer_.data() + pos_, n);
        pos_ += n;
        consumed_ += static_cast<int64_t>(n);
        return true;
    }

    bool ReadInt32(int32_t& value) { return Read(&value, sizeof value); }

    // The next n bytes where they lie together in the buffer, not consumed; null when they
    // cannot be had so (more than the buffer holds, or the stream ends first): Read then
    // takes them.
    const unsigned char* Peek(size_t n) {
        if (end_ - pos_ < n && !Gather(n)) return nullptr;
        return buffer_.data() + pos_;
    }
    // The bytes read ahead into the buffer and not consumed yet: n of them.
    const unsigned char* Buffered(size_t& n) const {
        n = end_ - pos_;
        return buffer_.data() + pos_;
    }
    // Consumes n bytes that Peek or Buffered has given.
    void Skip(size_t n) {
        pos_ += n;
        consumed_ += static_cast<int64_t>(n);
    }

    // Puts the stream just after the last byte consumed, giving back what the buffer holds
    // beyond it; a stream that cannot seek stays where it is.
    void Settle() {
        if (seekable_) Seek(stream_, start_ + consumed_, SEEK_SET);
    }

private:
    bool ReadAcrossBuffers(unsigned char* out, size_t n) {
        while (n > 0) {
            if (pos_ == end_) {
                // A big block goes straight from the stream to its destination.
                if (n >= buffer_.size()) return ReadDirect(out, n);
                if (!Refill()) return false;
            }
            const size_t take = n < end_ - pos_ ? n : end_ - pos_;
            std::memcpy(out, buffer_.data() + pos_, take);
            pos_ += take;
            consumed_ += static_cast<int64_t>(take);
            out += take;
            n -= take;
        }
        return true;
    }

    // Moves the unread bytes of the buffer to its front and fills the rest from the stream,
    // until n bytes lie together.
    bool Gather(size_t n) {
        if (n > buffer_.size() || unread_ == 0) return false;
        const size_t have = end_ - pos_;
        std::memmove(buffer_.data(), buffer_.data() + pos_, have);
        pos_ = 0;
        end_ = have;
        const size_t room = buffer_.size() - have;
        const size_t want =
            unread_ < static_cast<int64_t>(room) ? static_cast<size_t>(unread_) : room;
        const size_t got = std::fread(buffer_.data() + have, 1, want, stream_);
        end_ += got;
        unread_ = got < want ? 0 : unread_ - static_cast<int64_t>(got);
        return end_ >= n;
    }

    bool Refill() {
        const size_t want = unread_ < static_cast<int64_t>(buffer_.size())
                                ? static_cast<size_t>(unread_)
                                : buffer_.size();
        const size_t got = want > 0 ? std::fread(buffer_.data(), 1, want, stream_) : 0;
        pos_ = 0;
        end_ = got;
        // A stream that shrank under us has nothing more to give.
        unread_ = got < want ? 0 : unread_ - static_cast<int64_t>(got);
        return got > 0;
    }

    bool ReadDirect(unsigned char* out, size_t n) {
        if (static_cast<int64_t>(n) > unread_) return false;
        const size_t got = std::fread(out, 1, n, stream_);
        consumed_ += static_cast<int64_t>(got);
        unread_ = got < n ? 0 : unread_ - static_cast<int64_t>(got);
        return got == n;
    }

    // A stream that cannot seek (a pipe, a device) is taken into the buffer only as far as the
    // UVW file it begins with reaches, its counts read as they come: nothing after the last
    // face record is read, so an endless stream costs no more than the file it holds. A
    // negative count ends it there; the parser then names the fault.
    bool TakeOneFile() {
        std::clearerr(stream_);
        buffer_.clear();
        int32_t nv, nf, n;
        if (TakeBytes(8) && TakeCount(nv) && TakeBytes(20 * int64_t(nv)) && TakeCount(nf))
            for (int32_t i = 0; i < nf; ++i)
                if (!TakeCount(n) || !TakeBytes(12 + 8 * int64_t(n))) break;
        pos_ = 0;
        end_ = buffer_.size();
        unread_ = 0;
        return !Failed();
    }
    // Appends n bytes of the stream to the buffer; false when it ends first.
    bool TakeBytes(int64_t n) {
        unsigned char chunk[4096];
        while (n > 0) {
            const size_t want = n < int64_t(sizeof chunk) ? static_cast<size_t>(n) : sizeof chunk;
            const size_t got = std::fread(chunk, 1, want, stream_);
            buffer_.insert(buffer_.end(), chunk, chunk + got);
            if (got < want) return false;
            n -= static_cast<int64_t>(got);
        }
        return true;
    }
    bool TakeCount(int32_t& count) {
        const size_t at = buffer_.size();
        if (!TakeBytes(4)) return false;
        std::memcpy(&count, buffer_.data() + at, sizeof count);
        return count >= 0;
    }

    FILE* stream_;
    std::vector<unsigned char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    int64_t unread_ = 0;
    int64_t consumed_ = 0;
    int64_t start_ = 0;
    bool seekable_ = false;
};

// Collects fields in a large buffer and hands it to the stream in big writes; remembers
// whether the stream ever took fewer bytes than it was given.
class Writer {
public:
    explicit Writer(FILE* stream) : stream_(stream), buffer_(new unsigned char[kBufferSize]) {}

    void Write(const void* src, size_t n) {
        if (used_ + n > kBufferSize) {
            Flush();
            // A big block goes straight from its source to the stream.
            if (n >= kBufferSize) {
                Put(src, n);
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, src, n);
        used_ += n;
    }

    void WriteInt32(int32_t value) { Write(&value, sizeof value); }

    void WriteZeros(size_t n) {
        while (n > 0) {
            if (used_ == kBufferSize) Flush();
            const size_t part = n < kBufferSize - used_ ? n : kBufferSize - used_;
            std::memset(buffer_.get() + used_, 0, part);
            used_ += part;
            n -= part;
        }
    }

    // Writes what the buffer holds; true when every byte given so far reached the stream.
    bool Flush() {
        if (used_ > 0) Put(buffer_.get(), used_);
        used_ = 0;
        return ok_;
    }

private:
    void Put(const void* src, size_t n) {
        if (std::fwrite(src, 1, n, stream_) != n) ok_ = false;
    }

    FILE* stream_;
    std::unique_ptr<unsigned char[]> buffer_;
    size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace uvw_stream
