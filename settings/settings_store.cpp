#include "settings/settings_store.h"

#include "platform/system/files.h"
#include "platform/system/notice.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QLocale>
#include <QLockFile>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {

const char *const Section = "Settings";

// The store's file is read and written by this program's own INI codec.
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
    // Most keys hold no escape at all: taken as they stand.
    if (!text.contains(u'%') && !text.contains(u'\\'))
        return text.toString();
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
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
            || u == '.') {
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
    // Most values hold no quote, escape or comment: taken as they stand.
    if (!text.contains(u'"') && !text.contains(u';') && !text.contains(u'\\')) {
        QString value = text.toString();
        if (value.startsWith(QLatin1String("@@")))
            value.remove(0, 1);
        return value;
    }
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
                for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'7';
                     ++digits)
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
    // Most values need no escape: written as they stand.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7f || u == '\\' || u == '"' || u == ',' || u == ';' || u == '=' || u == '#';
    });
    if (plain)
        return needsQuotes ? (QLatin1Char('"') + text + QLatin1Char('"')).toUtf8() : text.toUtf8();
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
        case '"':
            out += QLatin1String("\\\"");
            needsQuotes = true;
            break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case ',':
        case ';':
        case '=':
        case '#':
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

// The text of the file: UTF-8, as the store writes it, unless it starts
// with the byte-order mark of UTF-16, as an editor on Windows saves it.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    if (bytes.startsWith("\xff\xfe"))
        encoding = QStringDecoder::Utf16LE;
    else if (bytes.startsWith("\xfe\xff"))
        encoding = QStringDecoder::Utf16BE;
    QStringDecoder decoder(encoding);
    return decoder(bytes);
}

bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    QStringView rest;
    const QString text = decodeText(bytes);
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

QByteArray iniText(const QSettings::SettingsMap &map)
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
            out += '['
                   + (slash >= 0 && section == QLatin1String("General") ? QByteArray("%General") : escapeKey(section))
                   + "]\n";
            first = false;
        }
        out += escapeKey(it.key().mid(slash + 1)) + '=' + escapeValue(it.value().toString()) + '\n';
    }
    return out;
}

// Writes wait in memory for a while: a drag of the preview writes two
// values at every pointer move, and each write to disk is a whole file
// (lock, read, copy, fdatasync, rename). Pending writes go to disk together
// a short while after the first of them, at FlushSettings, and when the
// application quits. A later write does not push the flush further away, so
// a long drag still reaches the disk every half second; a kill that gives no
// chance to flush loses at most that half second.
constexpr int FlushDelayMs = 500;

// Another copy of the game holds the lock only for the moment of a write.
// A lock held longer than this is no writer's: a folder in the lock file's
// place, a hung process. The game then goes on with its values in memory.
constexpr int LockWaitMs = 1500;

// The store's file holds a dozen short lines. A file many times larger is
// none of its making (a log written to the wrong place, a sparse file of
// gigabytes) and is not read: reading and parsing it would hold up the
// start for as long as it is large, and every save would read it again.
constexpr qint64 MaxFileSize = 2 * 1024 * 1024;
// Lines cost far more to take in than their bytes: two megabytes of short
// lines would still hold a start up for a second and more.
constexpr qsizetype MaxFileLines = 10000;

// memchr leaps over the long runs between two line ends.
qsizetype countOf(const QByteArray &bytes, char wanted)
{
    qsizetype n = 0;
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    while ((at = static_cast<const char *>(std::memchr(at, wanted, size_t(end - at)))) != nullptr) {
        ++n;
        ++at;
    }
    return n;
}

qsizetype lineCount(const QByteArray &bytes)
{
    return qMax(countOf(bytes, '\n'), countOf(bytes, '\r'));
}

QString groupedKey(const QString &key)
{
    return QLatin1String(Section) + QLatin1Char('/') + key;
}

} // namespace

class SettingsStorePrivate {
public:
    SettingsStorePrivate(const QString &location, SettingsStore::Backend backend) : location(location), backend(backend)
    {
        if (backend == SettingsStore::Backend::MemoryOnly) {
            loaded = true;
            memoryOnly = true;
        }
    }

    const QString location;
    const SettingsStore::Backend backend;
    // The file as last read or written, all sections, so that a rewrite
    // keeps what others put there.
    QSettings::SettingsMap values;
    bool loaded = false;
    // Set when the file cannot be read or written: from then on, for the
    // rest of the run, values live in memory only and the disk is left
    // alone (a file that could not be read must not be replaced by what
    // little the game knows).
    bool memoryOnly = false;
    bool playerTold = false;
    std::unique_ptr<QSettings> registry;
    // Key within the section, and value. There are never more than a dozen
    // keys: a short list searched in order beats a hash, and a drag, which
    // writes the same two keys at every pointer move, finds them at its
    // front and only replaces a shared value.
    QList<std::pair<QString, QString>> pending;
    bool flushArmed = false;
    QPointer<QCoreApplication> quitHooked;
    // What the flush timer and the quit hook run in: they go with the store.
    QObject context;
};

namespace {

using Store = SettingsStorePrivate;

// The store the free functions act on; null for the memory-only one.
SettingsStore *&current()
{
    static SettingsStore *store = nullptr;
    return store;
}

SettingsStore &currentStore()
{
    if (current())
        return *current();
    // No store was made current: nothing says where settings belong, so
    // nothing is written anywhere, least of all into the player's own
    // settings by a tool or a test that forgot to choose a file.
    static SettingsStore memoryOnly(QString(), SettingsStore::Backend::MemoryOnly);
    return memoryOnly;
}

enum class Told { Reason, WholeText };

// Says once per run, without stopping the game, that the settings stay in
// memory, naming the file and the reason.
void tellPlayer(Store &s, const QString &reason, Told told = Told::Reason)
{
    s.memoryOnly = true;
    if (s.playerTold)
        return;
    s.playerTold = true;
    const QString text = told == Told::WholeText
                             ? reason
                             : QCoreApplication::translate("Settings", "The settings cannot be saved in \"%1\": %2.\n"
                                                                       "Changes are kept until the game is closed.")
                                   .arg(QDir::toNativeSeparators(s.location), reason);
    ShowNotice(text);
}

bool parse(const QByteArray &bytes, QSettings::SettingsMap *map)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readIni(buffer, *map);
}

// Reads the whole file. False, with the reason, when it is there but
// cannot be read as a file, or is far larger than the store ever makes it.
bool readFile(const QString &path, QSettings::SettingsMap *map, QString *why, bool *tooLarge = nullptr)
{
    QByteArray bytes;
    bool exists = false;
    if (!ReadRegularFile(path, &bytes, &exists, why, MaxFileSize, tooLarge))
        return false;
    if (const qsizetype lines = lineCount(bytes); lines > MaxFileLines) {
        if (tooLarge)
            *tooLarge = true;
        *why = QCoreApplication::translate("Settings", "it holds %1 lines, more than the %2 it may")
                   .arg(lines)
                   .arg(MaxFileLines);
        return false;
    }
    map->clear();
    return parse(bytes, map);
}

// Whether a save could replace the file: a new file made in the folder a
// save writes into (a linked file's target's), and the file itself not
// read-only. A store that reads a complete file writes nothing until a
// setting changes, perhaps not before shutdown, when no notice can be seen:
// asked at the start, the player hears of it while it can still be mended.
bool canReplace(const QString &path, QString *why)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    const QFileInfo target(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
    if (!target.isWritable()) {
        *why = QCoreApplication::translate("SettingsStore", "the file is read-only");
        return false;
    }
    QTemporaryFile probe(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!probe.open()) {
        *why = QCoreApplication::translate("SettingsStore", "no file can be made in its folder \"%1\" (%2)")
                   .arg(QDir::toNativeSeparators(target.absolutePath()), FileErrorText(probe));
        return false;
    }
    return true;
}

void load(Store &s)
{
    if (s.loaded)
        return;
    s.loaded = true;
    if (s.backend == SettingsStore::Backend::Native) {
        s.registry = std::make_unique<QSettings>(s.location, QSettings::NativeFormat);
        return;
    }
    QString why;
    bool tooLarge = false;
    if (readFile(s.location, &s.values, &why, &tooLarge)) {
        if (!canReplace(s.location, &why))
            tellPlayer(s, why);
        return;
    }
    if (!tooLarge) {
        tellPlayer(s, why);
        return;
    }
    // Not the store's own file, whatever it is: it is kept as it is, never
    // replaced by the few values the game would write into it.
    tellPlayer(s,
               QCoreApplication::translate(
                   "Settings", "The settings file \"%1\" is left as it is: %2.\n"
                               "The game runs on its default settings, and changes are kept until it is closed.")
                   .arg(QDir::toNativeSeparators(s.location), why),
               Told::WholeText);
}

// Puts values into the file: under its lock, the file is read afresh (other
// copies of the game may have written since), the values merged in and the
// whole written to a new file that then replaces the old one, so a kill at
// any moment leaves either the old file or the new. A symbolic link in the
// file's place is written through and stays a link.
// found, when given, is told what the file held under the lock, before the
// changes went in.
bool writeFile(const QString &path, const QList<std::pair<QString, QString>> &changes, QSettings::SettingsMap *merged,
               QString *why, const std::function<void(const QSettings::SettingsMap &)> &found = {})
{
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!LockFileForChange(path, &lock, LockWaitMs, why))
        return false;
    if (!readFile(path, merged, why))
        return false;
    if (found)
        found(*merged);
    for (const auto &[key, value] : changes)
        merged->insert(groupedKey(key), value);

    // A file the next start would refuse to read is not written at all.
    const QByteArray text = iniText(*merged);
    if (lineCount(text) > MaxFileLines) {
        *why = QCoreApplication::translate("Settings", "it would hold more than the %1 lines it may").arg(MaxFileLines);
        return false;
    }
    if (text.size() > MaxFileSize) {
        *why = QCoreApplication::translate("Settings", "it would grow to %1, more than the %2 it may be")
                   .arg(DataSizeText(text.size(), 1), DataSizeText(MaxFileSize, 0));
        return false;
    }
    return SaveFileWhole(path, text, why);
}

// Hands the pending writes to the disk now. False when they stay in memory.
// found, when given, sees the file as it was under the lock.
bool writePending(Store &s, const std::function<void(const QSettings::SettingsMap &)> &found = {})
{
    s.flushArmed = false;
    if (s.pending.isEmpty())
        return !s.memoryOnly;
    load(s);
    const QList<std::pair<QString, QString>> pending = std::exchange(s.pending, {});
    if (s.registry) {
        for (const auto &[key, value] : pending)
            s.registry->setValue(groupedKey(key), value);
        s.registry->sync();
        return s.registry->status() == QSettings::NoError;
    }
    if (!s.memoryOnly) {
        QSettings::SettingsMap merged;
        QString why;
        if (writeFile(s.location, pending, &merged, &why, found)) {
            s.values = std::move(merged);
            return true;
        }
        tellPlayer(s, why);
    }
    for (const auto &[key, value] : pending)
        s.values.insert(groupedKey(key), value);
    return false;
}

void armFlush(Store &s)
{
    if (s.flushArmed)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread() || s.context.thread() != app->thread()) {
        // No event loop of ours to come back to: write through.
        writePending(s);
        return;
    }
    if (s.quitHooked != app) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, &s.context, [&s] { writePending(s); });
        s.quitHooked = app;
    }
    s.flushArmed = true;
    QTimer::singleShot(FlushDelayMs, Qt::CoarseTimer, &s.context, [&s] {
        if (s.flushArmed)
            writePending(s);
    });
}

} // namespace

SettingsStore::SettingsStore(const QString &location, Backend backend)
    : d(std::make_unique<SettingsStorePrivate>(location, backend))
{
}

SettingsStore::~SettingsStore()
{
    Q_ASSERT(current() != this);
    // The last chance for writes made after the event loop ended. No
    // window can show anything any more, and the platform layer may be gone.
    d->playerTold = true;
    if (!d->pending.isEmpty())
        writePending(*d);
}

QString SettingsStore::location() const
{
    return d->location;
}

QString SettingsStore::read(const QString &key)
{
    Store &s = *d;
    for (const auto &[waitingKey, value] : std::as_const(s.pending))
        if (waitingKey == key)
            return value;
    load(s);
    if (s.registry)
        return s.registry->value(groupedKey(key)).toString();
    return s.values.value(groupedKey(key)).toString();
}

void SettingsStore::write(const QString &key, const QString &text)
{
    Store &s = *d;
    for (auto &[waitingKey, value] : s.pending) {
        if (waitingKey == key) {
            value = text;
            return; // a flush is already on its way
        }
    }
    s.pending.append({key, text});
    armFlush(s);
}

bool SettingsStore::flush()
{
    return writePending(*d);
}

bool SettingsStore::claim(const QString &key, const QString &text)
{
    Store &s = *d;
    if (read(key) == text)
        return false;
    write(key, text);
    bool heldAlready = false;
    const bool written = writePending(s, [&](const QSettings::SettingsMap &onDisk) {
        heldAlready = onDisk.value(groupedKey(key)).toString() == text;
    });
    // The registry has no lock of ours: there the test above was the claim.
    return written && !heldAlready;
}

QString DefaultSettingsLocation()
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

SettingsStore::Backend DefaultSettingsBackend()
{
#ifdef Q_OS_WIN
    return SettingsStore::Backend::Native;
#else
    return SettingsStore::Backend::IniFile;
#endif
}

QStringList PeekStoredSettings(const QString &location, SettingsStore::Backend backend, const QStringList &keys)
{
    QSettings::SettingsMap values;
    QString why;
    if (backend != SettingsStore::Backend::IniFile || !readFile(location, &values, &why))
        values.clear();
    QStringList texts;
    for (const QString &key : keys)
        texts << values.value(groupedKey(key)).toString();
    return texts;
}

CurrentSettingsStore::CurrentSettingsStore(SettingsStore &store) : previous_(std::exchange(current(), &store)) {}

CurrentSettingsStore::~CurrentSettingsStore()
{
    current() = previous_;
}

QString SettingsLocation()
{
    return currentStore().location();
}

QString ReadSetting(const QString &key)
{
    return currentStore().read(key);
}

void WriteSetting(const QString &key, const QString &text)
{
    currentStore().write(key, text);
}

bool FlushSettings()
{
    return currentStore().flush();
}

bool ClaimSetting(const QString &key, const QString &text)
{
    return currentStore().claim(key, text);
}
