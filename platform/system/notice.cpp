#include "platform/system/notice.h"

#include <QtGlobal>

namespace {

std::function<void(const QString &, const QString &)> &shower()
{
    static std::function<void(const QString &, const QString &)> show;
    return show;
}

} // namespace

void ShowNotice(const QString &title, const QString &text)
{
    if (shower())
        shower()(title, text);
    else
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
}

void SetNoticeShower(std::function<void(const QString &title, const QString &text)> show)
{
    shower() = std::move(show);
}
