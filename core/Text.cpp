/*
 * Converts and measures UTF-8 text, and moves it to and from 8-bit code pages. SequenceLength is
 * the one decoder: CutToChars, CharCount, SanitizeUtf8 and Utf8ToCodePage all step through text
 * with it, and each treats a malformed byte as one character. Code page conversions use a
 * 256-entry table per code page. Each table is built once through iconv and kept in a process-wide
 * cache by name, so iconv runs only on the first use of a code page. The exchange code page is a
 * separate process-wide setting, which SetExchangeCodePage validates before storing it.
 */
#include "Text.h"

#include "Errors.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <map>
#include <unordered_map>

namespace velnor {
namespace {

// Marks a byte that the code page leaves undefined; it lies above every Unicode code point, so it
// never collides with a real mapping.
constexpr char32_t Invalid = 0xFFFFFFFF;

// Length of the UTF-8 sequence starting at s[i], 0 when it is malformed.
std::size_t SequenceLength(std::string_view s, std::size_t i, char32_t* codePoint = nullptr)
{
    // The lead byte fixes the length and the payload bits. 0xC0 and 0xC1 are refused here because
    // they could only start an overlong two-byte form. Example: bytes C3 A9 give len 2 and cp
    // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        len = 1;
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed; the text is never read past
    // its end.
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Every continuation byte must have the form 10xxxxxx.
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    // codePoint is written only for a well-formed sequence.
    if (codePoint)
        *codePoint = cp;
    return len;
}

// Encodes a code point in its shortest UTF-8 form; its only caller passes values taken from a code
// page table.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Owns one iconv conversion descriptor and closes it on destruction; copying is deleted, so the
// descriptor is closed exactly once.
class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from)
        : cd_(iconv_open(to.c_str(), from.c_str()))
    {
        // iconv_open reports failure as (iconv_t)-1. The message names whichever side is not
        // UTF-32LE, which is the code page that was asked for.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw VelnorError("Unknown code page: " + (to == "UTF-32LE" ? from : to));
    }
    ~IconvHandle() { iconv_close(cd_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// The 256 characters of an 8-bit code page, both ways.
struct CodePageTable {
    std::array<char32_t, 256> toUnicode{};
    // Reverse map. When two bytes decode to the same code point, the lowest byte is kept, because
    // emplace does not overwrite an existing key.
    std::unordered_map<char32_t, unsigned char> fromUnicode;
    bool asciiAsIs = false; // bytes below 0x80 are the ASCII characters, as in UTF-8
};

bool AllAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decodes each byte alone into UTF-32LE. A byte counts as defined only when iconv succeeds and
// yields exactly one 4-byte unit.
CodePageTable BuildTable(const std::string& codePage)
{
    IconvHandle cd("UTF-32LE", codePage);
    CodePageTable table;
    for (int b = 0; b < 256; ++b) {
        // Resets the descriptor's state, so a failure on one byte does not carry over to the next.
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        unsigned char out[8] = {};
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        const std::size_t r = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        char32_t cp = Invalid;
        // The four output bytes are assembled little-endian, matching the UTF-32LE target.
        if (r != static_cast<std::size_t>(-1) && sizeof out - outLeft == 4)
            cp = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
        table.toUnicode[static_cast<std::size_t>(b)] = cp;
        if (cp != Invalid)
            table.fromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
    table.asciiAsIs = true;
    // fromUnicode.at(b) runs only after toUnicode[b] == b has put b into fromUnicode. The check
    // fails if a lower byte already claimed that code point.
    for (char32_t b = 0; b < 0x80; ++b)
        table.asciiAsIs = table.asciiAsIs && table.toUnicode[b] == b && table.fromUnicode.at(b) == b;
    return table;
}

const CodePageTable& TableFor(const std::string& codePage)
{
    // std::map nodes never move, so a returned reference stays valid as more code pages are added.
    static std::map<std::string, CodePageTable> tables;
    auto it = tables.find(codePage);
    // An unknown code page throws from BuildTable before anything is inserted, so the cache only
    // ever holds built tables.
    if (it == tables.end())
        it = tables.emplace(codePage, BuildTable(codePage)).first;
    return it->second;
}

std::string& ExchangeCodePageSetting()
{
    // A function-local static, so the default is in place regardless of the order of static
    // initialisation.
    static std::string codePage = "WINDOWS-1253";
    return codePage;
}

} // namespace

// Walks n characters with SequenceLength and cuts at the byte reached. Example: "é" (bytes C3 A9)
// with n = 1 is longer than one byte, so the walk runs; it moves 2 bytes, and both bytes are kept.
std::string CutToChars(std::string_view utf8, std::size_t n)
{
    if (utf8.size() <= n) // every character takes a byte at least
        return std::string(utf8);
    std::size_t i = 0;
    // The i < size test stops the walk when the text has fewer than n characters.
    for (std::size_t chars = 0; chars < n && i < utf8.size(); ++chars) {
        const std::size_t len = SequenceLength(utf8, i);
        i += len ? len : 1;
    }
    return std::string(utf8.substr(0, i));
}

// Steps exactly as CutToChars does, counting each malformed byte once, so CharCount(CutToChars(t,
// n)) never exceeds n.
std::size_t CharCount(std::string_view utf8)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++chars) {
        const std::size_t len = SequenceLength(utf8, i);
        i += len ? len : 1;
    }
    return chars;
}

std::string SanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each malformed byte becomes one '?', and the scan resumes at the next byte. Example: a lone
    // C3 at the end of the text yields "?".
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = SequenceLength(text, i);
        if (len) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

void SetExchangeCodePage(std::string codePage)
{
    TableFor(codePage); // refuses an unknown code page now rather than at the next export
    // The setting is stored only after the table is built, so a throw leaves the previous code
    // page in force.
    ExchangeCodePageSetting() = std::move(codePage);
}

const std::string& ExchangeCodePage()
{
    return ExchangeCodePageSetting();
}

std::string Utf8ToCodePage(std::string_view utf8, const std::string& codePage)
{
    const CodePageTable& table = TableFor(codePage);
    // When the code page keeps ASCII as it is, pure ASCII text is already valid in that code page
    // and is returned unchanged.
    if (table.asciiAsIs && AllAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = SequenceLength(utf8, i, &cp);
        // A malformed byte is replaced and skipped on its own, as in SanitizeUtf8.
        if (!len) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        const auto it = table.fromUnicode.find(cp);
        out += it == table.fromUnicode.end() ? '?' : static_cast<char>(it->second);
    }
    return out;
}

std::string CodePageToUtf8(std::string_view bytes, const std::string& codePage)
{
    const CodePageTable& table = TableFor(codePage);
    if (table.asciiAsIs && AllAscii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Each byte maps on its own, so the output has exactly one character per input byte.
        const char32_t cp = table.toUnicode[static_cast<unsigned char>(c)];
        if (cp == Invalid)
            out += '?';
        else
            AppendUtf8(out, cp);
    }
    return out;
}

std::string FormatGeneral(double value)
{
    std::string text;
    AppendGeneral(text, value);
    return text;
}

void AppendGeneral(std::string& out, double value)
{
    char buf[64];
    // std::to_chars does not consult the locale. Examples: 0.1 gives "0.1" and 1e20 gives "1e+20";
    // 64 bytes is more than this form can take.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    out.append(buf, result.ptr);
}

} // namespace velnor
