#include "main_window/jpeg_file.h"

#ifdef TILVANE_HAVE_LIBJPEG
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#endif

// Rows come out in the board's own pixel layout only from a library with
// the extended colour spaces.
#if defined(TILVANE_HAVE_LIBJPEG) && defined(JCS_EXTENSIONS)

#include "main_window/area_reducer.h"

#include <csetjmp>
#include <vector>

namespace {

// The library reports a fatal error by calling error_exit, which must not
// return: it jumps back to the last place the reading marked. Warnings
// come through emit_message; those that say the data, or a part of it,
// ended early are remembered and the picture refused, as the general
// decoder's are: the library fills in what is missing with grey.
struct Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    bool endedEarly = false;
};

[[noreturn]] void failReading(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Decoder *>(info->client_data)->failed, 1);
}

void noteWarning(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        reinterpret_cast<Decoder *>(info->client_data)->endedEarly = true;
}

void printNothing(j_common_ptr) {}

// The smallest scale at which the decoder's picture is still at least size
// in both directions; false when even the whole one is not. Only halves,
// quarters and eighths are tried: the library has its fast (vector) paths
// for those, and an in-between scale costs more than the larger picture
// it saves.
bool chooseScale(jpeg_decompress_struct &info, QSize size)
{
    for (unsigned int eighths : {1U, 2U, 4U, 8U}) {
        info.scale_num = eighths;
        info.scale_denom = 8;
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= size.width() && int(info.output_height) >= size.height())
            return true;
    }
    return false;
}

// Everything that may jump back on failure is in here, and touches only
// the decoder and plain values: nothing with a destructor lives between
// the mark and a jump.
JpegRead::Outcome start(Decoder &d, QByteArrayView file, QSize size)
{
    if (setjmp(d.failed))
        return JpegRead::Outcome::Damaged;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char *>(file.data()),
                 static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return JpegRead::Outcome::Damaged;
    const J_COLOR_SPACE stored = d.info.jpeg_color_space;
    if (stored != JCS_YCbCr && stored != JCS_GRAYSCALE && stored != JCS_RGB)
        return JpegRead::Outcome::NotHandled;
    if (int(d.info.image_width) < size.width() || int(d.info.image_height) < size.height())
        return JpegRead::Outcome::NotHandled;
    d.info.out_color_space = JCS_EXT_BGRX;
    if (!chooseScale(d.info, size))
        return JpegRead::Outcome::NotHandled;
    if (!jpeg_start_decompress(&d.info))
        return JpegRead::Outcome::Damaged;
    return JpegRead::Outcome::Read;
}

bool readRow(Decoder &d, JSAMPROW row)
{
    if (setjmp(d.failed))
        return false;
    return jpeg_read_scanlines(&d.info, &row, 1) == 1;
}

} // namespace

JpegRead ReadReducedJpeg(QByteArrayView file, QSize size)
{
    JpegRead result;
    if (size.isEmpty() || file.isEmpty())
        return result;
    Decoder d;
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = failReading;
    d.errors.emit_message = noteWarning;
    d.errors.output_message = printNothing;
    d.info.client_data = &d;
    jpeg_create_decompress(&d.info);
    result.outcome = start(d, file, size);
    if (result.outcome == JpegRead::Outcome::Read) {
        const QSize decoded(int(d.info.output_width), int(d.info.output_height));
        std::vector<uchar> row(size_t(decoded.width()) * 4);
        result.picture = AreaReducer<4, false>::read(decoded, false, size, [&d, &row](qint64) -> const uchar * {
            return readRow(d, row.data()) ? row.data() : nullptr;
        });
        if (result.picture.isNull() || d.endedEarly) {
            result.outcome = JpegRead::Outcome::Damaged;
            result.picture = QImage();
        }
    }
    // Tearing down cannot fail; what the decoder still holds is let go.
    jpeg_destroy_decompress(&d.info);
    return result;
}

#else

JpegRead ReadReducedJpeg(QByteArrayView, QSize)
{
    return {};
}

#endif
