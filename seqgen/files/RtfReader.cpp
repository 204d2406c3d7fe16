/*
 * Turns RTF bytes into plain text in one forward pass. A parser walks the input with a stack of
 * groups, each starting as a copy of its parent's destination, font and fallback count. Text bytes
 * gather in a buffer and are decoded onto the output when their code page changes, a brace arrives
 * or a character has to be appended directly. The pass succeeds when the outermost group closes;
 * an error ends it with empty text. The entry points check the input's size and start before the
 * parser is built.
 */
#include "RtfReader.h"

#include "CodePages.h"

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vorlen {
namespace {

// FontTable drops its text, the font names, but has its control words read for code pages. Skip
// drops text, yet braces, \bin lengths and \'hh digits inside it are still checked.
enum class Destination { Text, FontTable, Skip };

// Copied from the parent at '{' and discarded at '}', so a change made inside a group ends with
// that group.
struct Group {
    Destination destination = Destination::Text;
    int unicodeSkip = 1; // \ucN: fallback bytes that follow each \uN
    int font = -1;       // \fN in effect; -1 for the document's default font
};

// Destinations whose content is no part of the document's text. Ignorable ones ({\*\...}) are skipped
// whatever their name; these are the ones editors write without the asterisk.
const std::unordered_set<std::string_view>& skippedDestinations() {
    // The views point at string literals, which live as long as the program. Matching is exact and
    // case-sensitive.
    static const std::unordered_set<std::string_view> names = {
        "aftncn",
        "aftnsep",
        "aftnsepc",
        "annotation",
        "atnauthor",
        "atnid",
        "author",
        "buptim",
        "category",
        "colortbl",
        "comment",
        "company",
        "creatim",
        "datastore",
        "do",
        "doccomm",
        "docvar",
        "falt",
        "fldinst",
        "footer",
        "footerf",
        "footerl",
        "footerr",
        "footnote",
        "ftncn",
        "ftnsep",
        "ftnsepc",
        "header",
        "headerf",
        "headerl",
        "headerr",
        "info",
        "keywords",
        "latentstyles",
        "leveltext",
        "levelnumbers",
        "listoverridetable",
        "listtable",
        "listtext",
        "manager",
        "nonshppict",
        "object",
        "operator",
        "panose",
        "pict",
        "pn",
        "pntext",
        "pntxta",
        "pntxtb",
        "printim",
        "private",
        "revtbl",
        "revtim",
        "rsidtbl",
        "rxe",
        "shp",
        "shpinst",
        "stylesheet",
        "subject",
        "tc",
        "template",
        "themedata",
        "title",
        "txe",
        "userprops",
        "xe",
        "xmlnstbl",
    };
    return names;
}

// Control words that stand for one character of text.
struct SymbolWord {
    std::string_view word;
    char16_t character;
};
constexpr SymbolWord symbolWords[] = {
    {"tab", u'\t'},      {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003},
    {"enspace", 0x2002}, {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},
    {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},
    {"zwnj", 0x200C},    {"zwbo", 0x200B},      {"ltrmark", 0x200E},   {"rtlmark", 0x200F},
};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// The cast matters where char is signed: a byte such as 0xB3 would be negative there and be taken
// for a control byte.
bool isPlainText(char c) {
    return static_cast<unsigned char>(c) >= 0x20 && c != '\\' && c != '{' && c != '}';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Offset of the opening brace, or -1 when the data is not RTF.
qsizetype documentStart(QByteArrayView data) {
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf") ? i : -1;
}

// Serves for a single run(), and keeps only a view of the input, which must outlive it. The start
// offset must be that of the opening brace, so that the first step pushes the outermost group and
// group() has one to return.
class Parser {
public:
    Parser(QByteArrayView in, qsizetype start, qsizetype maxCharacters)
        : in_(in), pos_(start), maxCharacters_(maxCharacters) {}

    RtfReadResult run() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            RtfError error = RtfError::None;
            switch (c) {
            case '{':
                flush();
                skip_ = 0;
                if (groups_.size() >= RtfReader::maxDepth)
                    return {{}, RtfError::TooDeep};
                groups_.push_back(groups_.empty() ? Group{} : groups_.back());
                break;
            case '}':
                flush();
                skip_ = 0;
                // The stack cannot be empty here: the input begins with '{', and closing the
                // outermost group returns at once.
                groups_.pop_back();
                if (groups_.empty())
                    return finish(); // whatever follows the document is no part of it
                break;
            case '\\':
                if (pos_ == in_.size())
                    return {{}, RtfError::Unterminated};
                error = isLetter(in_[pos_]) ? controlWord() : controlSymbol();
                break;
            case '\0':
                return {{}, RtfError::NulCharacter};
            default:
                literal(c);
            }
            // One paragraph mark more than the limit may still be the last one, which is dropped.
            if (error == RtfError::None && out_.size() - 1 > maxCharacters_)
                error = RtfError::TooLong;
            if (error != RtfError::None)
                return {{}, error};
        }
        return {{}, RtfError::Unterminated};
    }

private:
    Group& group() { return groups_.back(); }

    bool skipFallback() {
        if (skip_ == 0)
            return false;
        --skip_;
        return true;
    }

    void literal(char c) {
        // Line ends and other control bytes are layout of the RTF file itself; a tab is text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return;
        if (skipFallback() || group().destination != Destination::Text)
            return;
        if (c == '\t') {
            append(u'\t');
            return;
        }
        // The rest of a run of plain text goes in at once.
        const qsizetype start = pos_ - 1;
        // The first byte got past the fallback check, so skip_ is 0 and the rest needs no check.
        // The run stops before a backslash, brace or control byte, which leaves a NUL for run() to
        // refuse.
        while (pos_ < in_.size() && isPlainText(in_[pos_]))
            ++pos_;
        textBytes(in_.sliced(start, pos_ - start));
    }

    RtfError controlWord() {
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]))
            ++pos_;
        const std::string_view word(in_.data() + start, size_t(pos_ - start));

        // A minus sign belongs to the word only when a digit follows; otherwise it stays in the
        // input as text.
        const bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && isDigit(in_[pos_ + 1]);
        if (negative)
            ++pos_;
        bool hasParam = false;
        long long value = 0;
        for (; pos_ < in_.size() && isDigit(in_[pos_]); ++pos_) {
            hasParam = true;
            // The cap keeps a long row of digits from overflowing. 99999999999 still fits here and
            // is clamped to 2147483647 below.
            value = std::min(value * 10 + (in_[pos_] - '0'), 1LL << 40);
        }
        // One space ends the word and is part of it; a second one is text.
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        const int param =
            int(std::clamp(negative ? -value : value, (long long)std::numeric_limits<int>::min(),
                           (long long)std::numeric_limits<int>::max()));

        // Comes before the fallback test because the raw data must be jumped over even then, or
        // its bytes would be parsed as RTF. Without a number param is 0 and no data is skipped.
        if (word == "bin") {
            // The data is skipped wherever it is; it counts as one fallback character.
            if (param < 0 || param > in_.size() - pos_)
                return RtfError::BadBinary;
            pos_ += param;
            skipFallback();
            return RtfError::None;
        }
        if (skipFallback())
            return RtfError::None;
        handleWord(word, hasParam, param);
        return RtfError::None;
    }

    void handleWord(std::string_view word, bool hasParam, int param) {
        Group& g = group();
        if (word == "u") {
            if (!hasParam)
                return;
            if (param >= -0x8000 && param <= 0xFFFF && g.destination == Destination::Text)
                append(char16_t(param < 0 ? param + 0x10000 : param)); // N is signed 16-bit
            // Set even when no character was appended, since the fallback is there all the same.
            skip_ = g.unicodeSkip;
            return;
        }
        if (word == "uc") {
            if (hasParam)
                g.unicodeSkip = std::clamp(param, 0, 255);
            return;
        }
        if (skippedDestinations().contains(word)) {
            g.destination = Destination::Skip;
            return;
        }
        if (word == "fonttbl") {
            // Only a Text group may turn into a font table; one inside a skipped group stays
            // skipped.
            if (g.destination == Destination::Text)
                g.destination = Destination::FontTable;
            return;
        }
        if (g.destination == Destination::FontTable) {
            fontTableWord(word, param);
            return;
        }
        // These words act before the destination is tested, so they count in skipped groups too.
        // The last one wins: \ansi\ansicpg1250 ends at 1250.
        if (word == "ansicpg") {
            if (param > 0)
                documentCodePage_ = param;
        } else if (word == "ansi") {
            documentCodePage_ = 1252;
        } else if (word == "mac") {
            documentCodePage_ = 10000;
        } else if (word == "pc") {
            documentCodePage_ = 437;
        } else if (word == "pca") {
            documentCodePage_ = 850;
        } else if (word == "deff") {
            defaultFont_ = param;
        } else if (word == "f") {
            g.font = param;
        } else if (word == "plain") {
            g.font = -1;
        }
        if (g.destination != Destination::Text)
            return;
        if (word == "cell" || word == "nestcell") {
            append(u'\t');
            lastCellEnd_ = out_.size();
        } else if (word == "row" || word == "nestrow") {
            if (lastCellEnd_ == out_.size())
                out_.chop(1); // cells are separated by tabs, not ended by them
            paragraphMark();
        } else if (word == "par" || word == "sect") {
            paragraphMark();
        } else if (word == "line" || word == "page") {
            // Not recorded as a paragraph end, so finish() keeps a closing \line: "0101\line"
            // reads as "0101" and a line break.
            append(u'\n');
        } else {
            for (const SymbolWord& s : symbolWords)
                if (word == s.word)
                    append(s.character);
        }
    }

    // \f names the font that the following \fcharset or \cpg describes, and the later of those two
    // wins. A charset without a code page of its own adds no entry, which leaves codePage() to use
    // the document's.
    void fontTableWord(std::string_view word, int param) {
        if (word == "f") {
            definingFont_ = param;
        } else if (word == "fcharset") {
            if (const int codePage = codePageOfCharset(param))
                fontCodePages_[definingFont_] = codePage;
        } else if (word == "cpg") {
            if (param > 0)
                fontCodePages_[definingFont_] = param;
        }
    }

    // run() has made sure that a byte follows the backslash.
    RtfError controlSymbol() {
        const char c = in_[pos_++];
        if (c == '\'') {
            if (in_.size() - pos_ < 2)
                return RtfError::BadHexEscape;
            // The digits are checked before the fallback and the destination, so a bad escape
            // fails the document even where its text would be dropped.
            const int high = hexValue(in_[pos_]);
            const int low = hexValue(in_[pos_ + 1]);
            if (high < 0 || low < 0)
                return RtfError::BadHexEscape;
            pos_ += 2;
            const char byte = char(high * 16 + low);
            if (!skipFallback() && group().destination == Destination::Text)
                textBytes(QByteArrayView(&byte, 1));
            return RtfError::None;
        }
        if (c == '*') {
            group().destination = Destination::Skip;
            return RtfError::None;
        }
        if (skipFallback() || group().destination != Destination::Text)
            return RtfError::None;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            textBytes(QByteArrayView(&c, 1));
            break;
        case '~':
            append(0x00A0);
            break;
        case '_':
            append(0x2011);
            break;
        case '\t':
            append(u'\t');
            break;
        case '\r':
        case '\n':
            paragraphMark(); // a backslash before a line end is an old spelling of \par
            break;
        default: // \- (optional hyphen), \: (index subentry), \| (formula) and the unknown: no text
            break;
        }
        return RtfError::None;
    }

    // Looks up the group's font, or the default font when the group has none, and uses the
    // document's code page when that font has no entry.
    int codePage() const {
        const int font = groups_.back().font >= 0 ? groups_.back().font : defaultFont_;
        const auto it = fontCodePages_.find(font);
        return it != fontCodePages_.end() ? it->second : documentCodePage_;
    }

    // Bytes of text are collected and decoded together so that double-byte code pages decode whole.
    void textBytes(QByteArrayView bytes) {
        const int cp = codePage();
        // Must come before the assignment below: flush() decodes the older bytes in the code page
        // they were collected under.
        if (cp != pendingCodePage_)
            flush();
        pendingCodePage_ = cp;
        pending_.append(bytes);
    }

    void flush() {
        if (pending_.isEmpty())
            return;
        decoder_.appendDecoded(out_, pendingCodePage_, pending_);
        pending_.clear();
    }

    // Flushing first keeps the order: bytes still pending precede this character in the document.
    void append(char16_t c) {
        flush();
        out_.append(QChar(c));
    }

    void paragraphMark() {
        append(u'\n');
        lastParagraphEnd_ = out_.size();
    }

    RtfReadResult finish() {
        // Pending text has to be in out_ before the sizes are compared, or a last line without
        // \par would lose the break before it. It also lets the length and NUL checks below see
        // the whole text.
        flush();
        if (lastParagraphEnd_ == out_.size())
            out_.chop(1);
        if (out_.size() > maxCharacters_)
            return {{}, RtfError::TooLong};
        if (out_.contains(QChar(0)))
            return {{}, RtfError::NulCharacter};
        return {out_, RtfError::None};
    }

    QByteArrayView in_;
    qsizetype pos_;
    qsizetype maxCharacters_;
    std::vector<Group> groups_;
    int skip_ = 0;
    int documentCodePage_ = 1252;
    int defaultFont_ = -1;
    int definingFont_ = -1;
    std::map<int, int> fontCodePages_;
    QByteArray pending_;
    int pendingCodePage_ = 0;
    CodePageDecoder decoder_;
    QString out_;
    // Length of out_ just after the last paragraph mark. It equals the final length only when
    // nothing follows that mark; -1 matches no length.
    qsizetype lastParagraphEnd_ = -1;
    qsizetype lastCellEnd_ = -1;
};

} // namespace

bool RtfReader::isRtf(QByteArrayView data) {
    return documentStart(data) >= 0;
}

// The size limit comes first, so oversized input is refused without being looked at.
RtfReadResult RtfReader::read(QByteArrayView data, qsizetype maxCharacters) {
    if (data.size() > maxInputBytes)
        return {{}, RtfError::TooLarge};
    const qsizetype start = documentStart(data);
    if (start < 0)
        return {{}, RtfError::NotRtf};
    return Parser(data, start, maxCharacters).run();
}

} // namespace vorlen
