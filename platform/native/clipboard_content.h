#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QUrl>

// What the clipboard held when the game asked for it.
struct ClipboardContent {
    enum class Kind {
        Nothing,  // empty, or nothing the game can take (text, a web address)
        Files,    // copied local files: urls
        Picture,  // picture data: its encoded bytes, or the picture itself
        NoAnswer, // the program that owns the clipboard did not answer in time
    };
    Kind kind = Kind::Nothing;
    QList<QUrl> urls;
    QByteArray data;
    QImage image;
};
