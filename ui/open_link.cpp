/*
 * Passes the address unchanged to the platform layer's URL opener.
 */
#include "ui/open_link.h"

#include "platform/platform.h"

void OpenLink(const QString &address)
{
    platform().openUrl(address);
}
