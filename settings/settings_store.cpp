#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char *const Section = "Settings";

// The store's file is read and written by this program's own INI codec,
// registered with QSettings so that QSettings still does the locking, the
// merging of other writers' changes and the atomic replacement of the file.
// Qt's own INI reader turns a hand-edited value into a list at every comma
// and decodes "@Variant(...)" and friends as serialized objects; here every
// value is plain text, whatever it looks like. The written file stays
// readable by Qt's INI reader: the same key escaping, the same quoting.

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool isHexDigit(QChar c)
{
    return hexValue(c) >= 0;
}

QString unescapeKey(QStringView text)
{
    QString key;
    key.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 5 < text.size() && text[i + 1] == u'U') {
            bool ok = false;
            const uint unit = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                key += QChar(char16_t(unit));
                i += 5;
                continue;
            }
        }
        if (c == u'%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            key += QChar(char16_t(text.mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
            continue;
        }
        key += c == u'\\' ? QChar(u'/') : c;
    }
    return key;
}

QByteArray escapeKey(const QString &key)
{
    QByteArray out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_' || u == '-' || u == '.') {
            out += char(u);
        } else if (u == '/') {
            out += '\\';
        } else if (u < 256) {
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U" + QByteArray::number(u, 16).toUpper().rightJustified(4, '0');
        }
    }
    return out;
}

// One value: quoted runs, backslash escapes, "@@" for a leading "@".
// An unquoted ";" starts a comment. Commas are text.
QString unescapeValue(QStringView text)
{
    QString value;
    value.reserve(text.size());
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == u';') {
            while (!value.isEmpty() && value.back().isSpace())
                value.chop(1);
            break;
        }
        if (c != u'\\' || i + 1 == text.size()) {
            value += c;
            continue;
        }
        const QChar e = text[++i];
        switch (e.unicode()) {
        case 'a': value += QChar(u'\a'); break;
        case 'b': value += QChar(u'\b'); break;
        case 'f': value += QChar(u'\f'); break;
        case 'n': value += QChar(u'\n'); break;
        case 'r': value += QChar(u'\r'); break;
        case 't': value += QChar(u'\t'); break;
        case 'v': value += QChar(u'\v'); break;
        case 'x': {
            uint unit = 0;
            qsizetype digits = 0;
            while (i + 1 < text.size() && isHexDigit(text[i + 1]) && digits < 4) {
                unit = unit * 16 + uint(hexValue(text[++i]));
                ++digits;
            }
            value += QChar(char16_t(unit));
            break;
        }
        default:
            if (e >= u'0' && e <= u'7') {
                uint unit = uint(e.unicode() - '0');
                for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= u'0'
                                     && text[i + 1] <= u'7'; ++digits)
                    unit = unit * 8 + uint(text[++i].unicode() - '0');
                value += QChar(char16_t(unit));
            } else {
                value += e; // \\ \" \' \? and anything unknown stand for themselves
            }
        }
    }
    if (value.startsWith(QLatin1String("@@")))
        value.remove(0, 1);
    return value;
}

QByteArray escapeValue(const QString &value)
{
    QString text = value;
    if (text.startsWith(u'@'))
        text.prepend(u'@');
    bool needsQuotes = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    QString out;
    out.reserve(text.size() + 2);
    bool escapeNextHexDigit = false;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (escapeNextHexDigit && isHexDigit(c)) {
            out += QStringLiteral("\\x") + QString::number(u, 16);
            continue;
        }
        escapeNextHexDigit = false;
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); needsQuotes = true; break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case ',': case ';': case '=': case '#':
            out += c;
            needsQuotes = true;
            break;
        default:
            if (u < 0x20 || u == 0x7f) {
                out += QStringLiteral("\\x") + QString::number(u, 16);
                escapeNextHexDigit = true;
            } else {
                out += c;
            }
        }
    }
    if (needsQuotes)
        out = QLatin1Char('"') + out + QLatin1Char('"');
    return out.toUtf8();
}

bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    QStringView rest;
    const QString text = QString::fromUtf8(bytes);
    rest = text;
    if (rest.startsWith(QChar(0xfeff)))
        rest = rest.mid(1);
    QString prefix;
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u'\n' && rest[end] != u'\r')
            ++end;
        const QStringView line = rest.left(end).trimmed();
        rest = rest.mid(end + (end < rest.size() ? 1 : 0));
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;
        if (line.front() == u'[') {
            QStringView name = line.mid(1);
            if (name.endsWith(u']'))
                name.chop(1);
            QString section = unescapeKey(name.trimmed());
            if (section == QLatin1String("General"))
                section.clear();
            else if (section == QLatin1String("%General"))
                section = QStringLiteral("General");
            prefix = section.isEmpty() ? QString() : section + QLatin1Char('/');
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue; // no key: nothing to keep
        const QString key = unescapeKey(line.left(equals).trimmed());
        if (key.isEmpty())
            continue;
        map.insert(prefix + key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return true;
}

bool writeIni(QIODevice &device, const QSettings::SettingsMap &map)
{
    QByteArray out;
    QString section;
    bool first = true;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(u'/');
        const QString keySection = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        if (first || keySection != section) {
            if (!first)
                out += '\n';
            section = keySection;
            out += '[' + (slash >= 0 && section == QLatin1String("General") ? QByteArray("%General")
                                                                               : escapeKey(section))
                + "]\n";
            first = false;
        }
        out += escapeKey(it.key().mid(slash + 1)) + '=' + escapeValue(it.value().toString()) + '\n';
    }
    return device.write(out) == out.size();
}

QSettings::Format textIniFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readIni, writeIni, Qt::CaseSensitive);
    return format;
}

// A game killed between creating it and writing its owner
// into it leaves it empty. Such a lock names nobody, so QSettings would only
// take it for abandoned after half a minute, and the next write would hang
// the game for that long. An empty lock that nobody holds (its owner keeps a
// file lock on it while it lives) and that stays empty a moment later is
// removed.
void clearAbandonedLock(const QString &file)
{
#ifdef Q_OS_UNIX
    const QByteArray lockPath = QFile::encodeName(file + QStringLiteral(".lock"));
    auto isEmptyFile = [&lockPath] {
        struct stat st {};
        return ::stat(lockPath.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    };
    if (isEmptyFile()) {
        const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (!held) {
                QThread::msleep(20);
                if (isEmptyFile())
                    ::unlink(lockPath.constData());
            }
        }
    }
#endif
}

QString &overriddenPath()
{
    static QString path;
    return path;
}

QString defaultLocation()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Tilvane");
#else
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tilvane/Tilvane.conf");
#endif
}

// One long-lived store object: QSettings keeps its own view of the file in
// step with the disk (it re-reads a file that changed on disk and merges
// its pending writes at every sync), so reads still see other writers.
//
// Writes wait here, not in QSettings: QSettings rewrites the whole file
// (lock, copy, two fdatasyncs, rename) at the next turn of the event loop
// after any write, which during a drag of the preview is once per pointer
// move. Pending writes go to disk together a short while after the first
// of them, at FlushSettings, and when the application quits. A later write
// does not push the flush further away, so a long drag still reaches the
// disk every half second; a kill that gives no chance to flush loses at
// most that half second.
constexpr int FlushDelayMs = 500;

QString groupedKey(const QString &key)
{
    return QLatin1String(Section) + QLatin1Char('/') + key;
}

struct Store {
    std::unique_ptr<QSettings> settings;
    // Key within the section, and value. There are never more than a dozen
    // keys: a short list searched in order beats a hash, and a drag, which
    // writes the same two keys at every pointer move, finds them at its
    // front and only replaces a shared value.
    QList<std::pair<QString, QString>> pending;
    bool flushArmed = false;
    QPointer<QCoreApplication> quitHooked;

    ~Store()
    {
        // The last chance for writes made after the event loop ended.
        if (settings && !pending.isEmpty()) {
            for (const auto &[key, value] : std::as_const(pending))
                settings->setValue(groupedKey(key), value);
            settings->sync();
        }
    }
};

Store &storeHolder()
{
    static Store store;
    return store;
}

QSettings &store()
{
    auto &holder = storeHolder().settings;
    if (!holder) {
        const QString location = SettingsLocation();
#ifdef Q_OS_WIN
        if (overriddenPath().isEmpty()) {
            holder = std::make_unique<QSettings>(location, QSettings::NativeFormat);
            return *holder;
        }
#endif
        clearAbandonedLock(location);
        holder = std::make_unique<QSettings>(location, textIniFormat());
    }
    return *holder;
}

// Hands the pending writes to QSettings and has it write the file now.
void writePending()
{
    Store &s = storeHolder();
    s.flushArmed = false;
    if (s.pending.isEmpty() && !s.settings)
        return;
    QSettings &settings = store();
    const QList<std::pair<QString, QString>> pending = std::exchange(s.pending, {});
    for (const auto &[key, value] : pending)
        settings.setValue(groupedKey(key), value);
#ifdef Q_OS_WIN
    if (overriddenPath().isEmpty()) {
        settings.sync();
        return;
    }
#endif
    clearAbandonedLock(SettingsLocation());
    settings.sync();
}

void armFlush()
{
    Store &s = storeHolder();
    if (s.flushArmed)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        // No event loop of ours to come back to: write through.
        writePending();
        return;
    }
    if (s.quitHooked != app) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { FlushSettings(); });
        s.quitHooked = app;
    }
    s.flushArmed = true;
    QTimer::singleShot(FlushDelayMs, Qt::CoarseTimer, app, [] {
        if (storeHolder().flushArmed)
            writePending();
    });
}

} // namespace

QString SettingsLocation()
{
    return overriddenPath().isEmpty() ? defaultLocation() : overriddenPath();
}

void SetSettingsLocationForTesting(const QString &iniFilePath)
{
    Store &s = storeHolder();
    if (s.settings || !s.pending.isEmpty())
        writePending();
    s.settings.reset();
    overriddenPath() = iniFilePath;
}

QString ReadSetting(const QString &key)
{
    for (const auto &[waitingKey, value] : std::as_const(storeHolder().pending))
        if (waitingKey == key)
            return value;
    return store().value(groupedKey(key)).toString();
}

void WriteSetting(const QString &key, const QString &text)
{
    Store &s = storeHolder();
    for (auto &[waitingKey, value] : s.pending) {
        if (waitingKey == key) {
            value = text;
            return; // a flush is already on its way
        }
    }
    s.pending.append({key, text});
    armFlush();
}

void FlushSettings()
{
    Store &s = storeHolder();
    if (!s.settings && s.pending.isEmpty())
        return;
    writePending();
}
