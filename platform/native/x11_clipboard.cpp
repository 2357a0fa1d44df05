/*
 * Reads the X11 CLIPBOARD selection for the game over a private display connection. It first asks
 * the owner which targets it offers, then tries copied local files, then PNG, then other image
 * types Qt can read, and returns the first that yields data. Transfer owns a hidden input-only
 * window whose property receives each converted value, including large values sent in INCR pieces.
 * waitFor polls the connection against a deadline and a cancel check. An owner that never answers
 * ends the whole fetch as NoAnswer, while a refused target only moves on to the next one.
 */
#include "platform/native/x11_clipboard.h"

#ifdef TILVANE_HAVE_XCB
#include <QImageReader>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// xcb allocates its replies and events with malloc, so these owners release them with free.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

class Connection {
public:
    // A null display name means the display named by the environment; the connection's error
    // state, not the pointer, tells failure, which ok() checks.
    Connection() : c_(xcb_connect(nullptr, &screenNumber_)) {}
    ~Connection() { xcb_disconnect(c_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    xcb_connection_t *get() const { return c_; }
    bool ok() const { return xcb_connection_has_error(c_) == 0; }
    xcb_screen_t *screen() const
    {
        // Walks the screen list up to the screen number xcb_connect filled in, stopping early if
        // the list is shorter.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNumber_ && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data;
    }

private:
    int screenNumber_ = 0;
    xcb_connection_t *c_;
};

// only_if_exists is 0, so the atom is created when absent; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray atomName(xcb_connection_t *c, xcb_atom_t a)
{
    const Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    if (!reply)
        return QByteArray();
    return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

enum class Outcome { Done, Refused, NoAnswer };

class Transfer {
public:
    Transfer(Connection &connection, std::chrono::milliseconds patience, qint64 maxBytes,
             const std::function<bool()> &cancelled)
        : connection_(connection), c_(connection.get()), patience_(patience), maxBytes_(maxBytes), cancelled_(cancelled)
    {
        window_ = xcb_generate_id(c_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1x1 input-only child of the root that is never mapped. It only holds the property the
        // owner writes into, and through PROPERTY_CHANGE it reports each new value during an INCR
        // transfer.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, connection.screen()->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        clipboard_ = atom(c_, "CLIPBOARD");
        // The program's own property name keeps the answer apart from any other property on the
        // window.
        property_ = atom(c_, "TILVANE_CLIPBOARD");
        incr_ = atom(c_, "INCR");
    }

    bool hasOwner()
    {
        const Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
        return reply && reply->owner != XCB_WINDOW_NONE;
    }

    // Asks the owner for the clipboard as target and collects the answer,
    // in one piece or in many (the owner's choice for large data).
    Outcome convert(xcb_atom_t target, QByteArray *data, xcb_atom_t *type)
    {
        data->clear();
        // Deleting first means a value left over from an earlier conversion cannot be taken for
        // this answer.
        xcb_delete_property(c_, window_, property_);
        xcb_convert_selection(c_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        Reply<xcb_generic_event_t> event =
            waitFor([](const xcb_generic_event_t *e) { return (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY; });
        if (!event)
            return Outcome::NoAnswer;
        // A notify whose property is NONE is the owner refusing this target.
        if (reinterpret_cast<xcb_selection_notify_event_t *>(event.get())->property == XCB_ATOM_NONE)
            return Outcome::Refused;
        if (!readProperty(data, type))
            return Outcome::Refused;
        // An INCR-typed value carries only a size hint; the real data follows in pieces.
        if (*type != incr_)
            return Outcome::Done;

        // In pieces: each new value of the property is the next piece, and
        // an empty one ends the transfer. Deleting the property asks for
        // the next.
        data->clear();
        // Deleting the INCR value tells the owner to send the first piece.
        xcb_delete_property(c_, window_, property_);
        xcb_flush(c_);
        for (;;) {
            Reply<xcb_generic_event_t> piece = waitFor([this](const xcb_generic_event_t *e) {
                if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
                return p->window == window_ && p->atom == property_ && p->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!piece)
                return Outcome::NoAnswer;
            QByteArray chunk;
            if (!readProperty(&chunk, type))
                return Outcome::Refused;
            xcb_delete_property(c_, window_, property_);
            xcb_flush(c_);
            if (chunk.isEmpty())
                return Outcome::Done;
            // The running total is capped at maxBytes; going over refuses the target rather than
            // truncating it.
            if (data->size() + chunk.size() > maxBytes_)
                return Outcome::Refused;
            data->append(chunk);
        }
    }

private:
    template <typename Wanted>
    Reply<xcb_generic_event_t> waitFor(Wanted wanted)
    {
        const Clock::time_point deadline = Clock::now() + patience_;
        for (;;) {
            // Drains every queued event. Events that do not match are freed and dropped, including
            // stale notifies from earlier conversions.
            while (xcb_generic_event_t *e = xcb_poll_for_event(c_)) {
                Reply<xcb_generic_event_t> event(e);
                if (wanted(e))
                    return event;
            }
            if (!connection_.ok() || cancelled_())
                return nullptr;
            // Naps last at most 50 ms: with 120 ms left, the waits are about 50, 50, then 20,
            // checking cancel and the connection between them.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            // Short naps, so a cancel is seen at once.
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<qint64>(left.count(), 50)));
        }
    }

    bool readProperty(QByteArray *data, xcb_atom_t *type)
    {
        data->clear();
        // offset counts 32-bit units while length is in bytes. Each request asks for 1 << 18
        // units, so after a first full chunk of 1048576 bytes the offset becomes 262144.
        uint32_t offset = 0; // in 32-bit units
        for (;;) {
            const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, 1 << 18), nullptr));
            if (!reply)
                return false;
            *type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            // Checked before appending, so a value larger than maxBytes is refused whole.
            if (data->size() + length > maxBytes_)
                return false;
            data->append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
            if (reply->bytes_after == 0)
                return true;
            offset += uint32_t(length / 4);
        }
    }

    Connection &connection_;
    xcb_connection_t *c_;
    std::chrono::milliseconds patience_;
    qint64 maxBytes_;
    const std::function<bool()> &cancelled_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, property_ = 0, incr_ = 0;
};

// Kept apart from Nothing so the caller can tell a silent owner from an empty clipboard.
ClipboardContent noAnswer()
{
    ClipboardContent content;
    content.kind = ClipboardContent::Kind::NoAnswer;
    return content;
}

} // namespace

ClipboardContent FetchX11Clipboard(std::chrono::milliseconds patience, qint64 maxBytes,
                                   const std::function<bool()> &cancelled)
{
    Connection connection;
    // No display or a broken connection is reported as an empty clipboard, not as NoAnswer.
    if (!connection.ok())
        return ClipboardContent();
    Transfer transfer(connection, patience, maxBytes, cancelled);
    // With no owner there is nobody to convert for, so the fetch ends without waiting.
    if (!transfer.hasOwner())
        return ClipboardContent();

    // What the owner offers, asked once.
    QByteArray data;
    xcb_atom_t type = XCB_ATOM_NONE;
    xcb_connection_t *c = connection.get();
    switch (transfer.convert(atom(c, "TARGETS"), &data, &type)) {
    case Outcome::NoAnswer: return noAnswer();
    case Outcome::Refused: return ClipboardContent();
    case Outcome::Done: break;
    }
    QList<QByteArray> offered;
    // TARGETS answers a list of atoms; integer division ignores any trailing partial atom, and
    // each name costs one round trip.
    const auto *atoms = reinterpret_cast<const xcb_atom_t *>(data.constData());
    for (qsizetype i = 0; i < data.size() / qsizetype(sizeof(xcb_atom_t)); ++i)
        offered << atomName(c, atoms[i]);

    // Copied files first, as a file manager offers them; then the picture
    // in PNG, which keeps every pixel, or else in any format Qt reads.
    QList<QByteArray> wanted{"text/uri-list", "image/png"};
    // After PNG, any other image type the owner offers is added in the owner's order, but only if
    // Qt can read it; SVG types are left out.
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QByteArray &name : offered)
        if (name.startsWith("image/") && readable.contains(name) && !name.contains("svg"))
            wanted << name;
    for (const QByteArray &name : wanted) {
        if (!offered.contains(name))
            continue;
        switch (transfer.convert(atom(c, name), &data, &type)) {
        case Outcome::NoAnswer: return noAnswer();
        // A refused target moves on to the next; only a silent owner ends the fetch.
        case Outcome::Refused: continue;
        case Outcome::Done: break;
        }
        ClipboardContent content;
        if (name == "text/uri-list") {
            // Blank lines and # comment lines are skipped and non-local URLs dropped; a list with
            // no local file falls through to the picture types.
            for (const QByteArray &line : data.split('\n')) {
                const QByteArray item = line.trimmed();
                if (item.isEmpty() || item.startsWith('#'))
                    continue;
                const QUrl url = QUrl::fromEncoded(item);
                if (url.isLocalFile())
                    content.urls << url;
            }
            if (content.urls.isEmpty())
                continue;
            content.kind = ClipboardContent::Kind::Files;
            return content;
        }
        // An empty value tries the next format rather than returning an empty picture.
        if (data.isEmpty())
            continue;
        content.kind = ClipboardContent::Kind::Picture;
        content.data = data;
        return content;
    }
    return ClipboardContent();
}
#else
// Without XCB support there is no clipboard to read, so the fetch reports Nothing.
ClipboardContent FetchX11Clipboard(std::chrono::milliseconds, qint64, const std::function<bool()> &)
{
    return ClipboardContent();
}
#endif
