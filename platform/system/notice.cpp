/*
 * Sends each notice to one replaceable function kept in a local static; while none is set,
 * ShowNotice writes the title and text to Qt's warning log.
 */
#include "platform/system/notice.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

std::function<void(const QString &)> &shower()
{
    // Built on first use, whichever code calls first.
    static std::function<void(const QString &)> show;
    return show;
}

} // namespace

void ShowNotice(const QString &text)
{
    if (shower())
        shower()(text);
    else
        qWarning("%s: %s", qPrintable(NoticeTitle()), qPrintable(text));
}

void SetNoticeShower(std::function<void(const QString &text)> show)
{
    shower() = std::move(show);
}

QString NoticeTitle()
{
    return QCoreApplication::translate("Notice", "Tilvane");
}
