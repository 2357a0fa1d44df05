#include "pictures/picture_read_ahead.h"

#include "pictures/picture_file.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// Shared with the reading thread, which is never waited for: a file on a
// mount that does not answer keeps it, not the program, from ending.
struct PictureReadAhead::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QString path;
    std::optional<QByteArray> bytes;
};

namespace {
std::shared_ptr<PictureReadAhead> &started()
{
    static std::shared_ptr<PictureReadAhead> readAhead;
    return readAhead;
}
} // namespace

PictureReadAhead::PictureReadAhead(std::shared_ptr<State> state) : state_(std::move(state)) {}

void PictureReadAhead::start(const QString &path)
{
    if (!path.isEmpty())
        start([path] { return path; });
}

void PictureReadAhead::start(std::function<QString()> choosePath)
{
    auto state = std::make_shared<State>();
    try {
        std::thread([choosePath = std::move(choosePath), state] {
            const QString path = choosePath();
            std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : ReadJpegFileBytes(path);
            const std::lock_guard lock(state->mutex);
            state->path = path;
            state->bytes = std::move(bytes);
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return; // no thread to be had: the picture is read when it is needed
    }
    started() = std::make_shared<PictureReadAhead>(std::move(state));
}

std::shared_ptr<PictureReadAhead> PictureReadAhead::take()
{
    return std::exchange(started(), nullptr);
}

std::optional<QByteArray> PictureReadAhead::bytesFor(const QString &path)
{
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [this] { return state_->finished; });
    if (path != state_->path)
        return std::nullopt;
    return std::exchange(state_->bytes, std::nullopt);
}
