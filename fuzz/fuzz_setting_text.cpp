// Feeds arbitrary texts to the conversions that every reader of a numeric
// setting goes through, and checks that their answers agree with each other.
#include "settings/setting_text.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

void check(const QString &text)
{
    double number = 0;
    const bool isNumber = SettingIsNumber(text, &number);
    if (isNumber && !std::isfinite(number))
        std::abort();

    qint16 whole = 0;
    const bool isWhole = SettingToInt16(text, &whole);
    if (isWhole && (!isNumber || std::fabs(number - whole) > 0.5))
        std::abort();

    float single = 0;
    const bool isSingle = SettingToSingle(text, &single);
    if (isSingle && (!isNumber || !std::isfinite(single)))
        std::abort();
    // Whatever fits in 16 bits fits in a single.
    if (isWhole && !isSingle)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    // The store hands over whatever a hand-edited file held, decoded as UTF-8;
    // Latin-1 and raw UTF-16 reach other code units.
    check(QString::fromUtf8(bytes, qsizetype(size)));
    check(QString::fromLatin1(bytes, qsizetype(size)));
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    check(QString::fromStdU16String(units));
    return 0;
}
