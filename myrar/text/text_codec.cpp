/*
 * Converts text between UTF-8 and UTF-16, and strips surrogates for the code page 936 converters.
 * utf8ToWide decodes each byte sequence into a code point, checks it and re-encodes it through
 * appendUtf16. wideToUtf8 runs the other way, joining surrogate pairs. Ill-formed input never
 * fails: it becomes U+FFFD, and isValidUtf8 counts those marks to judge a text.
 */
#include "myrar/text/text_codec.h"

#include <cstdint>

namespace myrar {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A code point above U+FFFF becomes a surrogate pair: for U+1F600, 0xF600 remains after
// subtracting 0x10000; its top ten bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

} // namespace

std::u16string withoutSurrogates(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (!isSurrogate(c)) {
            out.push_back(c);
            continue;
        }
        // A whole pair is consumed here, so it yields one "?" just as a lone surrogate does, not
        // two.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i;
        }
        out.push_back(u'?');
    }
    return out;
}

std::u16string utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // Each lead byte sets the number of continuation bytes, its own payload bits and the
            // smallest code point that needs this length, which catches overlong forms: C3 A9
            // gives (3 << 6) | 0x29 = U+00E9.
            extra = 1, cp = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, minimum = 0x10000;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // Overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and encoded
        // surrogates each give one U+FFFD.
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(static_cast<char16_t>(kReplacement));
            // After a complete but disallowed sequence, all its bytes are skipped. After a broken
            // one, only the lead byte is skipped, so the byte that broke it is read again as a new
            // lead.
            i = valid ? j : i + 1;
            continue;
        }
        appendUtf16(out, cp);
        i = j;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    std::u16string wide = utf8ToWide(text);
    // utf8ToWide marks every ill-formed sequence with U+FFFD, which a well-formed text holds
    // only where it spells that character itself.
    std::size_t marks = 0;
    for (char16_t c : wide) {
        marks += c == kReplacement;
    }
    // Literal EF BF BD sequences are counted without overlap, so each spelled U+FFFD pairs with
    // exactly one mark.
    std::size_t spelled = 0;
    for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string_view::npos;
         at = text.find("\xEF\xBF\xBD", at + 3)) {
        ++spelled;
    }
    return marks == spelled;
}

std::string wideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isSurrogate(text[i])) {
            // A lone surrogate has no UTF-8 form, so it is written as U+FFFD (EF BF BD).
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace myrar
