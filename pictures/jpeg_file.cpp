#include "pictures/jpeg_file.h"

#ifdef TILVANE_HAVE_LIBJPEG
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#endif

// Rows come out in the board's own pixel layout only from a library with
// the extended colour spaces.
#if defined(TILVANE_HAVE_LIBJPEG) && defined(JCS_EXTENSIONS)

#include "pictures/area_reducer.h"

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

// Reads what follows the last row up to the end marker: a file cut short
// after its picture data, or one whose segments run past its end, is
// noted as ended early. False when the decoder gave up.
bool finish(Decoder &d)
{
    if (setjmp(d.failed))
        return false;
    return jpeg_finish_decompress(&d.info) == TRUE;
}

// Reads count rows into rows, one after the other rowBytes apart; how many
// it read, or -1 when the decoder gave up.
int readRows(Decoder &d, uchar *rows, qsizetype rowBytes, int count)
{
    if (setjmp(d.failed))
        return -1;
    int done = 0;
    while (done < count) {
        JSAMPROW row = rows + done * rowBytes;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            break;
        ++done;
    }
    return done;
}

// The decoder's rows are averaged into the smaller picture as they come,
// on the reading thread, while a thread of its own decodes the next ones:
// the two take turns over a ring of batches of rows.
class RowRing {
public:
    static constexpr int BatchRows = 16;
    static constexpr int Batches = 4;

    RowRing(Decoder &d, int width, int height)
        : d_(d), rowBytes_(qsizetype(width) * 4), height_(height), rows_(size_t(rowBytes_) * BatchRows * Batches)
    {
        decoder_ = std::thread([this] { decode(); });
    }

    ~RowRing()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        decoder_.join();
    }

    RowRing(const RowRing &) = delete;
    RowRing &operator=(const RowRing &) = delete;

    // Row i, once decoded; every row before it has been used. Null when
    // the decoder gave up before it.
    const uchar *row(qint64 i)
    {
        // The decoder hears of the rows used once a batch, and whenever
        // this thread has to wait for it.
        if (i >= decoded_ || i % BatchRows == 0) {
            std::unique_lock lock(mutex_);
            used_ = i;
            changed_.notify_all();
            if (i >= decoded_) {
                changed_.wait(lock, [this, i] { return available_ > i || failed_; });
                if (available_ <= i)
                    return nullptr;
                decoded_ = available_;
            }
        }
        return rows_.data() + (i % (BatchRows * Batches)) * rowBytes_;
    }

private:
    void decode()
    {
        qint64 next = 0;
        while (next < height_) {
            {
                // A batch's room is free once every row in it has been used.
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this, next] { return stopped_ || next - used_ < BatchRows * (Batches - 1); });
                if (stopped_)
                    return;
            }
            const int count = int(std::min<qint64>(BatchRows, height_ - next));
            const qsizetype at = (next % (BatchRows * Batches)) * rowBytes_;
            const int done = readRows(d_, rows_.data() + at, rowBytes_, count);
            {
                const std::lock_guard lock(mutex_);
                if (done != count) {
                    failed_ = true;
                } else {
                    next += count;
                    available_ = next;
                }
            }
            changed_.notify_all();
            if (done != count)
                return;
        }
    }

    Decoder &d_;
    const qsizetype rowBytes_;
    const qint64 height_;
    std::vector<uchar> rows_;
    std::mutex mutex_;
    std::condition_variable changed_;
    qint64 available_ = 0; // rows decoded, under the lock
    qint64 used_ = 0;      // the row being used; those before it are done with
    bool failed_ = false;
    bool stopped_ = false;
    qint64 decoded_ = 0; // what the reading thread last saw of available_
    std::thread decoder_;
};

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
        std::optional<RowRing> ring;
        try {
            ring.emplace(d, decoded.width(), decoded.height());
        } catch (const std::system_error &) {
            // No thread to be had: the rows are decoded here, one by one.
        }
        if (ring) {
            result.picture =
                AreaReducer<4, false>::read(decoded, false, size, [&ring](qint64 i) { return ring->row(i); });
            ring.reset();
        } else {
            std::vector<uchar> row(size_t(decoded.width()) * 4);
            result.picture = AreaReducer<4, false>::read(decoded, false, size, [&d, &row](qint64) {
                return readRows(d, row.data(), qsizetype(row.size()), 1) == 1 ? row.data() : nullptr;
            });
        }
        if (result.picture.isNull() || !finish(d) || d.endedEarly) {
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
