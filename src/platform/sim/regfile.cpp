// .reg files for the simulated registry, in the format regedit exports and imports.
#include "platform/sim/registry.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace sim {

namespace {

// LoadRegText accepts either header and reads what follows in the same way; ToRegText writes the
// first one.
constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kHeader4 = u"REGEDIT4";

// A carriage return is cut at the end but not at the front: LoadRegText splits at the line feed,
// which leaves the \r of a CRLF pair as the last character.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The bytes FF FE at the start select UTF-16 with the low byte first; without them the text is
// taken as UTF-8, less its byte order mark if it has one.
std::u16string DecodeFile(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string text((bytes.size() - 2) / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The casts to unsigned char stop a byte of 0x80 or more from being sign-extended into
            // the other half where char is signed. Bytes 41 30 give 0x41 | 0x30 << 8 = 0x3041.
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                            (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
        }
        return text;
    }
    std::string_view utf8(bytes);
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.remove_prefix(3);
    }
    return FromUtf8(utf8);
}

// Carries the place of one logical line so that a failure in a helper can name it. source_ is a
// view, so the name passed in must outlive the parser.
class Parser {
public:
    Parser(std::string_view source, std::size_t line) : source_(source), line_(line) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw RegFileError(std::string(source_) + ":" + std::to_string(line_) + ": " + what);
    }

    // A quoted string starting at s[pos] == '"'; handles \\ and \" escapes.
    std::u16string Quoted(std::u16string_view s, std::size_t& pos) const {
        std::u16string out;
        ++pos;
        while (pos < s.size()) {
            char16_t c = s[pos++];
            if (c == u'"') {
                return out;
            }
            // The character after a backslash is taken as it stands, so \n in the file gives the
            // letter n, not a line break.
            if (c == u'\\' && pos < s.size()) {
                out.push_back(s[pos++]);
            } else {
                out.push_back(c);
            }
        }
        Fail("unterminated string");
    }

    // Splits at commas and reads each item as one byte: "1, ff" gives 01 and FF. Empty input gives
    // no bytes, and a comma at the end is accepted, but an empty item between two commas fails.
    std::vector<BYTE> HexBytes(std::u16string_view s) const {
        std::vector<BYTE> bytes;
        for (std::u16string_view rest = s; !Trim(rest).empty();) {
            rest = Trim(rest);
            std::size_t comma = rest.find(u',');
            std::u16string_view item = Trim(rest.substr(0, comma));
            if (item.size() != 2 && item.size() != 1) {
                Fail("expected hex bytes such as 01,ff");
            }
            unsigned v = 0;
            for (char16_t c : item) {
                v = v * 16 + Digit(c);
            }
            bytes.push_back(static_cast<BYTE>(v));
            if (comma == std::u16string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
        return bytes;
    }

    unsigned Digit(char16_t c) const {
        if (c >= u'0' && c <= u'9') {
            return c - u'0';
        }
        if (c >= u'a' && c <= u'f') {
            return c - u'a' + 10;
        }
        if (c >= u'A' && c <= u'F') {
            return c - u'A' + 10;
        }
        Fail("not a hexadecimal digit");
    }

private:
    std::string_view source_;
    std::size_t line_;
};

// prefixLength is the number of characters already on the line. After "a"=hex: (8 characters) 23
// bytes bring the column to 8 + 23 * 3 = 77, over 76, and the line breaks; a continued line starts
// at column 2 and holds 25 bytes.
void AppendHex(std::u16string& out, std::size_t prefixLength, const std::vector<BYTE>& data) {
    static const char16_t digits[] = u"0123456789abcdef";
    std::size_t column = prefixLength;
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
        column += 2;
        // A break follows a comma, so the last byte has neither comma nor backslash after it and
        // LoadRegText doesn't join the next line to this one.
        if (i + 1 < data.size()) {
            out.push_back(u',');
            ++column;
            if (column > 76) {
                out += u"\\\r\n  ";
                column = 2;
            }
        }
    }
}

// The counterpart of Quoted: C:\a becomes C:\\a. The caller adds the quotes around it.
std::u16string Escape(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'\\' || c == u'"') {
            out.push_back(u'\\');
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

void Registry::LoadRegFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw RegFileError(file.string() + ": cannot open the file");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadRegText(DecodeFile(bytes), file.string());
}

// Works in two passes: physical lines become logical ones, then the logical lines are applied to
// the tree one by one. An error throws from the middle of the second pass, with the lines before
// it already in effect.
void Registry::LoadRegText(std::u16string_view text, std::string_view sourceName) {
    // Join continued lines first, remembering where each logical line started.
    struct Line {
        std::u16string text;
        std::size_t number;
    };
    std::vector<Line> lines;
    std::size_t number = 0;
    bool continuing = false;
    while (!text.empty() || number == 0) {
        std::size_t cut = text.find(u'\n');
        std::u16string_view raw = text.substr(0, cut);
        text = cut == std::u16string_view::npos ? std::u16string_view() : text.substr(cut + 1);
        ++number;
        std::u16string_view piece = Trim(raw);
        if (continuing) {
            lines.back().text += piece;
        } else {
            lines.push_back({std::u16string(piece), number});
        }
        // Only a value's data goes on over a line end: a key line or a comment that ends in a
        // backslash (a folder, say) is whole.
        const std::u16string& joined = lines.back().text;
        // The start of the joined line decides, not the start of this piece, which for a continued
        // line is just more data.
        continuing = !piece.empty() && piece.back() == u'\\' && !joined.empty() &&
                     joined.front() != u'[' && joined.front() != u';';
        if (continuing) {
            lines.back().text.pop_back();
        }
        if (text.empty()) {
            break;
        }
    }

    // The key that value lines go to; null until the first key line and again after a deleting
    // one.
    std::shared_ptr<Node> current;
    bool headerSeen = false;
    for (const Line& line : lines) {
        Parser parser(sourceName, line.number);
        std::u16string_view s = line.text;
        if (s.empty() || s.front() == u';') {
            continue;
        }
        if (!headerSeen) {
            if (s != kHeader && s != kHeader4) {
                parser.Fail("expected \"Windows Registry Editor Version 5.00\"");
            }
            headerSeen = true;
            continue;
        }
        if (s.front() == u'[') {
            // A lone [ fails here as well, so s has at least two characters when 2 is taken from
            // its size below.
            if (s.back() != u']') {
                parser.Fail("a key line must end with ]");
            }
            std::u16string_view path = s.substr(1, s.size() - 2);
            bool remove = !path.empty() && path.front() == u'-';
            if (remove) {
                path.remove_prefix(1);
            }
            // What comes before the first backslash names the root. With no backslash rest is
            // empty, and then Make returns the root itself while DeleteKey does nothing.
            std::size_t cut = path.find(u'\\');
            std::u16string_view rootName = path.substr(0, cut);
            std::u16string_view rest =
                cut == std::u16string_view::npos ? std::u16string_view() : path.substr(cut + 1);
            HKEY root = nullptr;
            for (const auto& [key, node] : roots_) {
                // The names compared are the full ones from RootNames, without regard to case; a
                // short form such as HKLM is reported as unknown.
                if (EqualsNoCase(node->name, rootName)) {
                    root = key;
                }
            }
            if (root == nullptr) {
                parser.Fail("unknown root key " + ToUtf8(rootName));
            }
            if (remove) {
                DeleteKey(root, rest);
                current = nullptr;
            } else {
                current = Make(Root(root), rest);
            }
            continue;
        }
        if (!current) {
            parser.Fail("a value before any [key] line (or after a deleted key)");
        }
        std::size_t pos = 0;
        std::u16string name;
        if (s.front() == u'@') {
            pos = 1;
        } else if (s.front() == u'"') {
            name = parser.Quoted(s, pos);
        } else {
            parser.Fail("expected a value name in quotes, or @");
        }
        std::u16string_view rest = Trim(s.substr(pos));
        if (rest.empty() || rest.front() != u'=') {
            parser.Fail("expected = after the value name");
        }
        rest = Trim(rest.substr(1));
        RegValue value;
        value.name = name;
        if (rest == u"-") {
            current->values.erase(name);
            continue;
        }
        if (!rest.empty() && rest.front() == u'"') {
            std::size_t p = 0;
            std::u16string str = parser.Quoted(rest, p);
            if (!Trim(rest.substr(p)).empty()) {
                parser.Fail("unexpected text after the string");
            }
            value.type = win::REG_SZ;
            // One more character than the text has, left zero, is the terminator: "ab" takes (2 +
            // 1) * 2 = 6 bytes, of which 4 are copied over.
            value.data.resize((str.size() + 1) * 2, 0);
            std::memcpy(value.data.data(), str.data(), str.size() * 2);
        } else if (rest.substr(0, 6) == u"dword:") {
            std::u16string_view digits = Trim(rest.substr(6));
            // Eight digits fill the 32 bits of v, so the loop below can't overflow. dword:1f gives
            // 1 * 16 + 15 = 31.
            if (digits.empty() || digits.size() > 8) {
                parser.Fail("dword: needs 1 to 8 hexadecimal digits");
            }
            DWORD v = 0;
            for (char16_t c : digits) {
                v = v * 16 + parser.Digit(c);
            }
            value.type = win::REG_DWORD;
            value.data.resize(4);
            std::memcpy(value.data.data(), &v, 4);
        } else if (rest.substr(0, 4) == u"hex:") {
            value.type = win::REG_BINARY;
            value.data = parser.HexBytes(rest.substr(4));
        } else if (rest.substr(0, 4) == u"hex(") {
            std::size_t close = rest.find(u"):");
            // The type starts at index 4, after hex(, so close == 4 means no digits and close > 12
            // more than eight. hex(7): has close == 5 and type 7.
            if (close == std::u16string_view::npos || close == 4 || close > 12) {
                parser.Fail("expected hex(type):bytes, the type in 1 to 8 hexadecimal digits");
            }
            DWORD type = 0;
            for (char16_t c : rest.substr(4, close - 4)) {
                type = type * 16 + parser.Digit(c);
            }
            value.type = type;
            value.data = parser.HexBytes(rest.substr(close + 2));
        } else {
            parser.Fail("expected a value: \"text\", dword:, hex: or hex(type):");
        }
        // A value that is already there keeps the spelling of its name and takes the new type and
        // data. The old name must be copied before the move overwrites it.
        auto found = current->values.find(name);
        if (found != current->values.end()) {
            value.name = found->second.name;
            found->second = std::move(value);
        } else {
            current->values.emplace(name, std::move(value));
        }
    }
    if (!headerSeen) {
        Parser(sourceName, 1).Fail("expected \"Windows Registry Editor Version 5.00\"");
    }
}

void Registry::WriteNode(std::u16string& out, const std::u16string& path, const Node& node) const {
    // A key with subkeys but no values gets no line of its own, since Make creates it on loading
    // from the paths of its subkeys. A key with neither is written, or it would be lost.
    if (!node.values.empty() || node.subkeys.empty()) {
        out += u"[" + path + u"]\r\n";
        for (const auto& [key, value] : node.values) {
            std::u16string line =
                value.name.empty() ? std::u16string(u"@=") : u"\"" + Escape(value.name) + u"\"=";
            // The quoted form stands for text plus one terminator, so it is used just for data of
            // that shape. Other REG_SZ data, of odd length, say, or without the terminator, is
            // written as hex(1): and keeps its bytes.
            bool plainString = value.type == win::REG_SZ && value.data.size() % 2 == 0 &&
                               value.data.size() >= 2 && value.data[value.data.size() - 1] == 0 &&
                               value.data[value.data.size() - 2] == 0;
            if (plainString) {
                // Leaves out the terminator: 6 bytes give 6 / 2 - 1 = 2 characters, and 2 bytes an
                // empty string.
                std::u16string text(value.data.size() / 2 - 1, u'\0');
                std::memcpy(text.data(), value.data.data(), text.size() * 2);
                plainString = text.find(u'\0') == std::u16string::npos;
                if (plainString) {
                    line += u"\"" + Escape(text) + u"\"";
                }
            }
            if (plainString) {
                // written above
            } else if (value.type == win::REG_DWORD && value.data.size() == 4) {
                DWORD v = 0;
                std::memcpy(&v, value.data.data(), 4);
                static const char16_t digits[] = u"0123456789abcdef";
                line += u"dword:";
                // Runs over all eight hexadecimal digits, highest first, and keeps leading zeros:
                // 31 becomes 0000001f.
                for (int shift = 28; shift >= 0; shift -= 4) {
                    line.push_back(digits[(v >> shift) & 15]);
                }
            } else {
                if (value.type == win::REG_BINARY) {
                    line += u"hex:";
                } else {
                    static const char16_t digits[] = u"0123456789abcdef";
                    line += u"hex(";
                    // Every digit of the type, without leading zeros, as regedit writes it.
                    int shift = 28;
                    // Stops at shift 0 even if the type is 0, so at least one digit is written.
                    // For type 0x10 the shift falls from 28 to 4 and the digits are 1 and 0.
                    while (shift > 0 && (value.type >> shift) == 0) {
                        shift -= 4;
                    }
                    for (; shift >= 0; shift -= 4) {
                        line.push_back(digits[(value.type >> shift) & 15]);
                    }
                    line += u"):";
                }
                AppendHex(line, line.size(), value.data);
            }
            out += line + u"\r\n";
        }
        out += u"\r\n";
    }
    for (const auto& [name, child] : node.subkeys) {
        WriteNode(out, path + u"\\" + child->name, *child);
    }
}

std::u16string Registry::ToRegText() const {
    std::u16string out(kHeader);
    out += u"\r\n\r\n";
    for (const auto& [key, root] : roots_) {
        for (const auto& [name, child] : root->subkeys) {
            WriteNode(out, root->name + u"\\" + child->name, *child);
        }
    }
    return out;
}

void Registry::SaveRegFile(const std::filesystem::path& file) const {
    std::u16string text = ToRegText();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw RegFileError(file.string() + ": cannot write the file");
    }
    out.put(static_cast<char>(0xFF));
    out.put(static_cast<char>(0xFE));
    // Low byte first, to match the FF FE mark, whatever the byte order of the host; DecodeFile
    // reads it back the same way.
    for (char16_t c : text) {
        out.put(static_cast<char>(c & 0xFF));
        out.put(static_cast<char>(c >> 8));
    }
}

} // namespace sim
