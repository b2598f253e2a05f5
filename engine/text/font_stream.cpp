#include "engine/text/font_stream.h"

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define FONT_STREAM_PREAD 1
#endif

#include FT_SYSTEM_H

namespace eng::fonts {

#ifdef FONT_STREAM_PREAD
namespace {

unsigned long read_at(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    // FreeType seeks with a count of 0 and takes anything but 0 back as an error.
    if (count == 0) return offset <= stream->size ? 0 : 1;
    const int fd = int(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void close_stream(FT_Stream stream) {
    ::close(int(stream->descriptor.value));
    delete stream;
}

}  // namespace
#endif

FT_Error open_face_from_file(FT_Library library, const std::string& path, int index, FT_Face* face) {
    *face = nullptr;
#ifdef FONT_STREAM_PREAD
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto* stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(st.st_size);
    stream->descriptor.value = fd;
    stream->pathname.pointer = nullptr;
    stream->read = read_at;
    stream->close = close_stream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    // FreeType closes a stream given to it (through `close`) when the face goes, and also
    // when the face cannot be opened.
    const FT_Error error = FT_Open_Face(library, &args, index, face);
    if (error) *face = nullptr;
    return error;
#else
    return FT_New_Face(library, path.c_str(), index, face);
#endif
}

}  // namespace eng::fonts
