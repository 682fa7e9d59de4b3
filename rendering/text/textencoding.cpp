// SPDX-License-Identifier: MIT
#include "rendering/text/textencoding.h"

#include "rendering/support/cdeleter.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>

namespace {

using CharsetDetector = std::unique_ptr<uchardet, CDeleter<&uchardet_delete>>;

// Decoded in pieces, so that a whole list is not held twice over as UTF-16 while it is checked.
constexpr int piece = 1 << 16;

// The detector decides long before this; a longer list only costs time.
constexpr int detectorSample = 8 << 20;

bool isUtf8(const QByteArray &text)
{
    QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    for (int from = 0; from < text.size() && state.invalidChars == 0; from += piece)
        codec->toUnicode(text.constData() + from, std::min(piece, text.size() - from), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool inRange(unsigned char value, unsigned char low, unsigned char high)
{
    return value >= low && value <= high;
}

// Whether `text` is made of GB18030's one-, two- and four-byte sequences, and whether every
// character of more than one byte is made of bytes above ASCII alone, as Chinese text nearly
// always is and text in a Latin code page hardly ever is. Qt's codec does not count what it
// replaces, so the structure is checked here.
bool isGb18030(const QByteArray &text, bool *allHighBytes = nullptr)
{
    const auto byte = [&text](int index) {
        return index < text.size() ? static_cast<unsigned char>(text[index]) : 0;
    };
    bool high = true;
    for (int index = 0; index < text.size();) {
        const unsigned char lead = byte(index);
        if (lead < 0x80) {
            index += 1;
        } else if (!inRange(lead, 0x81, 0xFE)) {
            return false;
        } else if (inRange(byte(index + 1), 0x40, 0x7E) || inRange(byte(index + 1), 0x80, 0xFE)) {
            high = high && byte(index + 1) >= 0x80;
            index += 2;
        } else if (inRange(byte(index + 1), 0x30, 0x39) && inRange(byte(index + 2), 0x81, 0xFE) &&
                   inRange(byte(index + 3), 0x30, 0x39)) {
            index += 4;
        } else {
            return false;
        }
    }
    if (allHighBytes)
        *allHighBytes = high;
    return true;
}

// The encodings the detector may choose, by the names it gives, and the codec each is read with.
// ISO-8859-1 and -9 are read as the Windows code pages that hold them whole.
struct LegacyEncoding
{
    const char *detected;
    const char *codec;
    bool latin; // a Latin code page, what the detector says of short Chinese text too
};
constexpr LegacyEncoding legacyEncodings[] = {
    {"GB18030", "GB18030", false},
    {"GB2312", "GB18030", false},
    {"GBK", "GB18030", false},
    {"BIG5", "Big5", false},
    {"SHIFT_JIS", "Shift_JIS", false},
    {"EUC-KR", "EUC-KR", false},
    {"UHC", "EUC-KR", false},
    {"WINDOWS-1250", "windows-1250", true},
    {"WINDOWS-1251", "windows-1251", false},
    {"WINDOWS-1252", "windows-1252", true},
    {"WINDOWS-1253", "windows-1253", false},
    {"WINDOWS-1254", "windows-1254", true},
    {"WINDOWS-1255", "windows-1255", false},
    {"WINDOWS-1256", "windows-1256", false},
    {"WINDOWS-1257", "windows-1257", true},
    {"WINDOWS-1258", "windows-1258", true},
    {"ISO-8859-1", "windows-1252", true},
    {"ISO-8859-9", "windows-1254", true},
};

std::optional<QByteArray> detectedEncoding(const QByteArray &text)
{
    const CharsetDetector detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), text.constData(),
                                          std::size_t(std::min(text.size(), detectorSample))) != 0)
        return std::nullopt;
    uchardet_data_end(detector.get());
    const QByteArray found = QByteArray(uchardet_get_charset(detector.get())).toUpper();
    for (const LegacyEncoding &legacy : legacyEncodings) {
        if (found != legacy.detected)
            continue;
        // A few Chinese characters look Latin to the detector; Latin text is hardly ever made
        // of high bytes in pairs that GB18030 reads.
        bool allHighBytes = false;
        if (legacy.latin && isGb18030(text, &allHighBytes) && allHighBytes)
            return QByteArray("GB18030");
        return QByteArray(legacy.codec);
    }
    return std::nullopt;
}

// Whether every byte of `text` is valid in `encoding`, which is not wide.
bool decodesCleanly(const QByteArray &text, const QByteArray &encoding)
{
    if (encoding == "UTF-8")
        return isUtf8(text);
    if (encoding == "GB18030")
        return isGb18030(text);
    // The legacy codecs do not count what they replace, and none of them can encode U+FFFD, so
    // any that comes out stands for bytes that were not valid.
    QTextCodec *const codec = QTextCodec::codecForName(encoding);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    for (int from = 0; from < text.size(); from += piece) {
        const QString part =
            codec->toUnicode(text.constData() + from, std::min(piece, text.size() - from), &state);
        if (part.contains(QChar(QChar::ReplacementCharacter)))
            return false;
    }
    return state.remainingChars == 0;
}

bool isLoneSurrogate(const QString &text, int index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate())
        return index + 1 >= text.size() || !text.at(index + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return index == 0 || !text.at(index - 1).isHighSurrogate();
    return false;
}

} // namespace

bool TextEncoding::operator==(const TextEncoding &other) const
{
    return source == other.source && name == other.name && replaced == other.replaced;
}

bool worthNotice(const TextEncoding &encoding)
{
    return encoding.replaced || (encoding.source != TextEncoding::Source::Utf8 &&
                                 encoding.source != TextEncoding::Source::Named);
}

std::optional<QByteArray> encodingNamed(const QString &name)
{
    QTextCodec *const codec = QTextCodec::codecForName(name.toLatin1());
    if (!codec)
        return std::nullopt;
    return codec->name();
}

bool isWideEncoding(const QByteArray &name)
{
    return name.startsWith("UTF-16") || name.startsWith("UTF-32");
}

std::optional<QByteArray> byteOrderEncoding(const QByteArray &start)
{
    if (start.startsWith("\xFF\xFE"))
        return QByteArray("UTF-16LE");
    if (start.startsWith("\xFE\xFF"))
        return QByteArray("UTF-16BE");
    return std::nullopt;
}

TextEncoding chooseEncoding(const QByteArray &text, const std::optional<QByteArray> &named)
{
    using Source = TextEncoding::Source;
    if (named)
        return {Source::Named, *named, !decodesCleanly(text, *named)};
    if (isUtf8(text))
        return {};
    if (const std::optional<QByteArray> detected = detectedEncoding(text))
        return {Source::Detected, *detected, !decodesCleanly(text, *detected)};
    // Not what the detector knows, but whole as GB18030, as a GBK export is.
    if (isGb18030(text))
        return {Source::Detected, "GB18030", false};
    return {Source::Undetected, "UTF-8", true};
}

QString decodeText(const QByteArray &bytes, const QByteArray &encoding)
{
    // Finding a codec by name takes a lock every thread shares, and each card of a list decodes
    // its own lines as UTF-8: that codec is found once.
    static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec *const codec = encoding == "UTF-8" ? utf8 : QTextCodec::codecForName(encoding);
    // A stateless decode would swallow a leading byte-order mark; the card keeps it.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->toUnicode(bytes.constData(), bytes.size(), &state);
}

WideTextDecoder::WideTextDecoder(const QByteArray &encoding)
    : codec(QTextCodec::codecForName(encoding))
{}

QByteArray WideTextDecoder::decode(const char *bytes, int size)
{
    QString text = highSurrogate + codec->toUnicode(bytes, size, &state);
    highSurrogate.clear();
    if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
        highSurrogate = text.right(1);
        text.chop(1);
    }
    return utf8Of(std::move(text));
}

QByteArray WideTextDecoder::finish()
{
    QString rest = std::move(highSurrogate); // alone, it becomes a replacement character
    highSurrogate.clear();
    if (state.remainingChars > 0) {
        rest += QChar(QChar::ReplacementCharacter);
        anyReplaced = true;
        state.remainingChars = 0;
    }
    return utf8Of(std::move(rest));
}

QByteArray WideTextDecoder::utf8Of(QString text)
{
    // UTF-8 has no lone surrogates; Qt would write them as '?'.
    for (int index = 0; index < text.size(); ++index) {
        if (isLoneSurrogate(text, index)) {
            text[index] = QChar(QChar::ReplacementCharacter);
            anyReplaced = true;
        }
    }
    return text.toUtf8();
}

QByteArray wideTextAsUtf8(const QByteArray &text, const QByteArray &encoding, bool &replaced)
{
    WideTextDecoder decoder(encoding);
    QByteArray utf8;
    for (int from = 0; from < text.size(); from += piece)
        utf8 += decoder.decode(text.constData() + from, std::min(piece, text.size() - from));
    utf8 += decoder.finish();
    replaced = decoder.replaced();
    return utf8;
}
