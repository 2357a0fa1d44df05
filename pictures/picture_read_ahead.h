#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The picture a start reopens, read from disk on a thread of its own from the
// very start of the program, while Qt connects to the display and the
// window is built: a large photograph is the longest part of a start that
// reopens it. Only a JPEG is read ahead, and only its bytes: that needs the
// file alone, nothing of Qt's that wants the application object.
class PictureReadAhead {
public:
    // Starts reading path. The reading is kept for the first take().
    static void start(const QString &path);
    // The same for the path choosePath gives, asked on the reading's own
    // thread (it may read a file to choose); an empty path reads nothing.
    static void start(std::function<QString()> choosePath);
    // The reading start() began, handed over once; null when there is none.
    static std::shared_ptr<PictureReadAhead> take();

    // Waits for the reading: the bytes of path's picture, as
    // ReadJpegFileBytes gives them, when it read path. Nothing for another
    // path; nothing when the file is not a JPEG or could not be read
    // (reading it again tells why); nothing the second time.
    std::optional<QByteArray> bytesFor(const QString &path);

    struct State;
    explicit PictureReadAhead(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> state_;
};
