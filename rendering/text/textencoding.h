// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <optional>

// How the bytes of a text file, card content or a recipient list, were read.
struct TextEncoding
{
    enum class Source
    {
        Utf8,          // valid UTF-8, with or without a byte-order mark
        ByteOrderMark, // UTF-16, as its byte-order mark says
        Detected,      // not UTF-8: the legacy encoding it looks like
        Named,         // as the user named it
        Undetected,    // not UTF-8, and like no legacy encoding: read as UTF-8
    };
    Source source = Source::Utf8;
    QByteArray name = "UTF-8"; // as the codec calls itself: "Big5", "windows-1252", ...
    bool replaced = false;     // bytes valid in none of it became U+FFFD

    bool operator==(const TextEncoding &other) const;
};

// Whether the maker of a card should hear how its text was read: not plain UTF-8, and not what
// they named, or with bytes that became U+FFFD.
bool worthNotice(const TextEncoding &encoding);

// The name of the encoding `name` names, as the codec calls itself; nothing for a name no codec
// knows.
std::optional<QByteArray> encodingNamed(const QString &name);

// Whether text in `name` breaks lines with more than one byte (UTF-16, UTF-32), so that it must
// be decoded before it is split.
bool isWideEncoding(const QByteArray &name);

// How `text`, which has no wide byte-order mark, is read: as `named` when given, else UTF-8 when
// valid so, else the encoding the charset detector finds among GB18030, Big5, Shift_JIS, EUC-KR
// and the Windows code pages, else UTF-8; `replaced` says whether any bytes are valid in none of
// it.
TextEncoding chooseEncoding(const QByteArray &text, const std::optional<QByteArray> &named);

// The wide encoding that a byte-order mark at the start of `start` names, or nothing.
std::optional<QByteArray> byteOrderEncoding(const QByteArray &start);

// `bytes` of a text in the non-wide `encoding`, decoded: malformed sequences become U+FFFD and a
// byte-order mark stays.
QString decodeText(const QByteArray &bytes, const QByteArray &encoding);

// Turns a wide text fed in pieces into UTF-8: a code unit or a surrogate pair split between two
// pieces is joined, and a lone surrogate or a last odd byte becomes U+FFFD. A byte-order mark
// stays.
class WideTextDecoder
{
public:
    explicit WideTextDecoder(const QByteArray &encoding);

    QByteArray decode(const char *bytes, int size);
    // What is left at the end of the text.
    QByteArray finish();
    bool replaced() const { return anyReplaced; }

private:
    QByteArray utf8Of(QString text);

    QTextCodec *codec;
    QTextCodec::ConverterState state{QTextCodec::IgnoreHeader};
    QString highSurrogate; // the first half of a pair whose second may follow
    bool anyReplaced = false;
};

// A whole wide text as UTF-8, as WideTextDecoder gives it; `replaced` is set when any of it
// became U+FFFD.
QByteArray wideTextAsUtf8(const QByteArray &text, const QByteArray &encoding, bool &replaced);
