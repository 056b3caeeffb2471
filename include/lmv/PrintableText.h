// A program's message is one line on the standard error, whatever the names in it hold: a file
// name may hold a newline, a tab, an escape or bytes that are no text, and printed as they are
// they would break the line or the terminal.
#pragma once

#include <QByteArray>
#include <QChar>

#include <string>

namespace lmv {

// `bytes` with what is printable text (UTF-8) kept as it is and every other byte (control
// characters such as a newline, bytes that are not UTF-8, characters that print nothing) as \xHH.
inline QByteArray printableText(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    auto escape = [&out](uchar b) {
        static const char digits[] = "0123456789abcdef";
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    const int n = bytes.size();
    for (int i = 0; i < n;) {
        const uchar lead = uchar(bytes[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        uint code = length == 1 ? lead : length == 2 ? (lead & 0x1fu) : length == 3 ? (lead & 0x0fu) : (lead & 0x07u);
        for (int k = 1; k < length; ++k) {
            if (i + k >= n || (uchar(bytes[i + k]) & 0xc0) != 0x80) {
                length = 0;
                break;
            }
            code = (code << 6) | (uchar(bytes[i + k]) & 0x3fu);
        }
        // Overlong forms, surrogates and code points past the last are no text either.
        static const uint shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (length == 0 || code < shortest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            escape(uchar(bytes[i]));
            ++i;
            continue;
        }
        if (QChar::isPrint(code) && code != QChar::ReplacementCharacter)
            out.append(bytes.constData() + i, length);
        else
            for (int k = 0; k < length; ++k)
                escape(uchar(bytes[i + k]));
        i += length;
    }
    return out;
}

inline std::string printableText(const std::string& bytes)
{
    return printableText(QByteArray::fromStdString(bytes)).toStdString();
}

}  // namespace lmv
