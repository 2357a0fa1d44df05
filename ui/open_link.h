#pragma once

#include <QString>

// Opens an address with the desktop's default handler. Nothing is reported.
void OpenLink(const QString &address);
