#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace rt::json {

// Calls fn(c) for each character of a JSON text outside its strings, until fn returns false;
// false when it stopped early.
template <class Fn>
bool forEachOutsideStrings(std::string_view text, Fn fn)
{
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (!fn(c)) {
            return false;
        }
    }
    return true;
}

// Whether two keys are equal: first by their size, which tells most keys of a scene apart, then
// byte by byte, which for keys of a few bytes is quicker than a call to compare them.
inline bool sameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The order of keys as std::string has it, byte by byte as unsigned values, written out for
// keys of a few bytes, where a call to compare them costs more than comparing them.
inline bool keyLess(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

// A read-only JSON document for the scene loader, read in one pass with no allocation per value:
// strings point into the text (only those with escapes are copied), numbers are read once,
// values and members sit in two flat arrays. It reads what the full JSON library reads to the
// same values, with each object's members in key order as the library keeps them; what it does
// not take (a syntax error, a number past 18 digits or out of range, a byte order mark) makes
// parse() return false, and the caller asks the full library, which then says what is wrong.
// The names of the accessors are the library's, so that one reading of a scene serves both.
struct Member;

class Value {
public:
    enum class Kind : uint8_t { Null, Boolean, Unsigned, Integer, Float, String, Array, Object };

    class Iterator {
    public:
        explicit Iterator(const Member* m) : m_member(m) {}
        std::string_view key() const;
        const Value& value() const;
        const Value& operator*() const { return value(); }
        Iterator& operator++();
        bool operator==(const Iterator& o) const { return m_member == o.m_member; }
        bool operator!=(const Iterator& o) const { return m_member != o.m_member; }

    private:
        const Member* m_member;
    };

    bool is_null() const { return m_kind == Kind::Null; }
    bool is_boolean() const { return m_kind == Kind::Boolean; }
    bool is_number() const
    {
        return m_kind == Kind::Unsigned || m_kind == Kind::Integer || m_kind == Kind::Float;
    }
    bool is_number_integer() const { return m_kind == Kind::Unsigned || m_kind == Kind::Integer; }
    bool is_number_unsigned() const { return m_kind == Kind::Unsigned; }
    bool is_string() const { return m_kind == Kind::String; }
    bool is_array() const { return m_kind == Kind::Array; }
    bool is_object() const { return m_kind == Kind::Object; }

    const char* type_name() const
    {
        switch (m_kind) {
            case Kind::Null:
                return "null";
            case Kind::Boolean:
                return "boolean";
            case Kind::String:
                return "string";
            case Kind::Array:
                return "array";
            case Kind::Object:
                return "object";
            default:
                return "number";
        }
    }

    // Arrays and objects: how many items or members; else 1 (null: 0), as the library counts.
    size_t size() const
    {
        if (m_kind == Kind::Array || m_kind == Kind::Object) return m_count;
        return m_kind == Kind::Null ? 0 : 1;
    }
    bool empty() const { return size() == 0; }
    const Value& operator[](size_t i) const { return m_items[i]; }

    Iterator begin() const { return Iterator(m_kind == Kind::Object ? m_members : nullptr); }
    Iterator end() const;
    Iterator find(std::string_view key) const;

    template <class T>
    T get() const
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return std::string(m_string, m_count);
        } else if constexpr (std::is_same_v<T, bool>) {
            return m_boolean;
        } else {
            switch (m_kind) {
                case Kind::Unsigned:
                    return static_cast<T>(m_unsigned);
                case Kind::Integer:
                    return static_cast<T>(m_integer);
                case Kind::Float:
                    return static_cast<T>(m_float);
                default:
                    return T{};
            }
        }
    }

private:
    friend class Document;

    Kind m_kind = Kind::Null;
    uint32_t m_count = 0;  // string length, array items, object members
    union {
        bool m_boolean;
        uint64_t m_unsigned = 0;
        int64_t m_integer;
        double m_float;
        const char* m_string;
        const Value* m_items;
        const Member* m_members;
    };
};

struct Member {
    std::string_view key;
    Value value;
};

inline std::string_view Value::Iterator::key() const
{
    return m_member->key;
}

inline const Value& Value::Iterator::value() const
{
    return m_member->value;
}

inline Value::Iterator& Value::Iterator::operator++()
{
    ++m_member;
    return *this;
}

inline Value::Iterator Value::end() const
{
    return Iterator(m_kind == Kind::Object ? m_members + m_count : nullptr);
}

inline Value::Iterator Value::find(std::string_view key) const
{
    if (m_kind != Kind::Object) return end();
    const Member* last = m_members + m_count;
    // A scene's objects are mostly of a few members, where a look at each is the quicker way.
    if (m_count <= 8) {
        for (const Member* it = m_members; it != last; ++it)
            if (sameKey(it->key, key)) return Iterator(it);
        return Iterator(last);
    }
    const Member* it = std::lower_bound(
        m_members, last, key, [](const Member& m, std::string_view k) { return keyLess(m.key, k); });
    return Iterator(it != last && sameKey(it->key, key) ? it : last);
}

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads the whole text as one JSON value; false when this reader does not take it, or when
    // more than maxDepth arrays and objects are open at once (tooDeep() then says so; the reading
    // stops there, before it recurses any deeper).
    bool parse(std::string_view text, int maxDepth)
    {
        begin(text, maxDepth);
        if (text.size() >= UINT32_MAX || text.substr(0, 3) == "\xEF\xBB\xBF") return false;
        reserve();
        if (!value(m_root, 0)) return false;
        skipSpace();
        return m_at == m_text.size();
    }

    // Reading a text one value at a time, for a large object whose members are each used and
    // then dropped: start() takes the text, the calls below each step over what they read, and
    // next() reads one value as the root, in place of the one before (what root() gave before
    // is gone). Each returns false where the text is not as asked or not taken; hasDuplicate()
    // and tooDeep() then tell of the last value read. Space is skipped before each token.
    void start(std::string_view text, int maxDepth)
    {
        begin(text.size() < UINT32_MAX ? text : std::string_view(), maxDepth);
        // Room for the values of a symbol of a few hundred shapes and children; a larger one
        // goes on in blocks of its own.
        m_values.reserve(1024);
        m_members.reserve(1024);
    }
    bool token(char c)
    {
        skipSpace();
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }
    bool key(std::string_view& k)
    {
        skipSpace();
        return m_at < m_text.size() && m_text[m_at] == '"' && string(k);
    }
    // `depth` arrays and objects are open around the value.
    bool next(int depth)
    {
        clearValues();
        // Strings with escapes stay: a key read before the value may be one of them.
        return value(m_root, depth);
    }
    // How far into the text the reading is, in bytes.
    size_t offset() const { return m_at; }
    bool atEnd()
    {
        skipSpace();
        return m_at == m_text.size();
    }

    const Value& root() const { return m_root; }
    bool tooDeep() const { return m_tooDeep; }

    // The first key given twice in one object, in the order of the text (empty when none), and
    // how many arrays and objects were open around it (the top object counts 1).
    bool hasDuplicate() const { return m_duplicateAt != std::string_view::npos; }

    // An order to visit an object's members in that follows the text, given as their places in
    // key order (the order of begin() to end()): of the text's first member, its second, ...
    // Reading a large object's members (the symbols of a file) in key order would jump about
    // the values made from the text; this one walks through them. Empty where that is key order
    // itself: for an object of a few hundred members or fewer, and one whose text is in order.
    std::vector<uint32_t> textOrder(const Value& object) const
    {
        if (object.m_kind == Value::Kind::Object)
            for (const TextOrder& order : m_textOrders)
                if (order.members == object.m_members) return order.keyRanks;
        return {};
    }
    const std::string& duplicate() const { return m_duplicate; }
    int duplicateDepth() const { return m_duplicateDepth; }

private:
    struct Pending {
        std::string_view key;
        size_t at;  // of the key in the text
        Value value;
    };

    // Takes a text to read from its start, forgetting everything read before.
    void begin(std::string_view text, int maxDepth)
    {
        m_text = text;
        m_at = 0;
        m_maxDepth = maxDepth;
        m_decoded.clear();
        clearValues();
    }

    // Forgets every value read, keeping the room they had (the blocks of more room are let go:
    // the room of the last block is what a value then gets).
    void clearValues()
    {
        m_tooDeep = false;
        m_duplicateAt = std::string_view::npos;
        m_values.clear();
        m_fullValueBlocks.clear();
        m_members.clear();
        m_fullMemberBlocks.clear();
        m_textOrders.clear();
    }

    // Room for the values and members of the text, so that the arrays never move and a value
    // can point at its items as soon as they are placed; the count is one plain pass over the
    // bytes. Each member has a colon, and counting those inside strings too only leaves room to
    // spare. The values kept here are the items of arrays: each but the first of an array or an
    // object follows a comma, so the commas and opening brackets and braces less the colons
    // count them exactly, when no string holds one of those; each colon in a string makes that
    // one short, which moreRoomForValues() makes up for. (Counting every comma instead reserved
    // several times the room a file needs, which for a large file was mapped afresh, page by page,
    // at every reading.)
    void reserve()
    {
        size_t items = 1, members = 0;
        const char* p = m_text.data();
        const char* end = p + m_text.size();
        // Eight bytes at a time: a byte of the word that equals c becomes 1, all others 0; the
        // bytes of such words are added up by one multiplication.
        const auto matches = [](uint64_t word, char c) {
            const uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
            const uint64_t low = 0x7F7F7F7F7F7F7F7Full;
            return ~(((x & low) + low) | x | low) >> 7;
        };
        const auto sum = [](uint64_t bytes) {
            return static_cast<size_t>((bytes * 0x0101010101010101ull) >> 56);
        };
        for (; end - p >= 8; p += 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            items += sum(matches(word, ',') + matches(word, '[') + matches(word, '{'));
            members += sum(matches(word, ':'));
        }
        for (; p != end; ++p) {
            items += (*p == ',') + (*p == '[') + (*p == '{');
            members += *p == ':';
        }
        m_values.reserve(items > members ? items - members : 1);
        m_members.reserve(members);
    }

    void skipSpace()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            ++m_at;
        }
    }

    bool literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word) return false;
        m_at += word.size();
        return true;
    }

    bool value(Value& out, int depth)
    {
        skipSpace();
        if (m_at >= m_text.size()) return false;
        switch (m_text[m_at]) {
            case '{':
            case '[':
                if (depth >= m_maxDepth) {
                    m_tooDeep = true;
                    return false;
                }
                return m_text[m_at] == '{' ? object(out, depth + 1) : array(out, depth + 1);
            case '"': {
                std::string_view s;
                if (!string(s)) return false;
                out.m_kind = Value::Kind::String;
                out.m_string = s.data();
                out.m_count = static_cast<uint32_t>(s.size());
                return true;
            }
            case 't':
                out.m_kind = Value::Kind::Boolean;
                out.m_boolean = true;
                return literal("true");
            case 'f':
                out.m_kind = Value::Kind::Boolean;
                out.m_boolean = false;
                return literal("false");
            case 'n':
                out.m_kind = Value::Kind::Null;
                return literal("null");
            default:
                return number(out);
        }
    }

    bool array(Value& out, int depth)
    {
        ++m_at;  // [
        const size_t mark = m_itemStack.size();
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == ']') {
            ++m_at;
        } else {
            for (;;) {
                Value item;
                if (!value(item, depth)) return false;
                m_itemStack.push_back(item);
                skipSpace();
                if (m_at >= m_text.size()) return false;
                const char c = m_text[m_at++];
                if (c == ']') break;
                if (c != ',') return false;
            }
        }
        out.m_kind = Value::Kind::Array;
        out.m_count = static_cast<uint32_t>(m_itemStack.size() - mark);
        if (m_values.capacity() - m_values.size() < out.m_count) moreRoomForValues(out.m_count);
        out.m_items = m_values.data() + m_values.size();
        m_values.insert(m_values.end(), m_itemStack.begin() + static_cast<ptrdiff_t>(mark),
                        m_itemStack.end());
        m_itemStack.resize(mark);
        return true;
    }

    // The room counted for values ran out (strings held colons): the values placed so far stay
    // where they are, their block kept aside, and the next ones go to a new block.
    void moreRoomForValues(size_t count)
    {
        const size_t room = std::max({count, 2 * m_values.capacity(), size_t{64}});
        m_fullValueBlocks.push_back(std::move(m_values));
        m_values = {};
        m_values.reserve(room);
    }

    // As moreRoomForValues(), for members: reading value by value, the room is not counted.
    void moreRoomForMembers(size_t count)
    {
        const size_t room = std::max({count, 2 * m_members.capacity(), size_t{64}});
        m_fullMemberBlocks.push_back(std::move(m_members));
        m_members = {};
        m_members.reserve(room);
    }

    bool object(Value& out, int depth)
    {
        ++m_at;  // {
        const size_t mark = m_memberStack.size();
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == '}') {
            ++m_at;
        } else {
            for (;;) {
                skipSpace();
                if (m_at >= m_text.size() || m_text[m_at] != '"') return false;
                Pending p;
                p.at = m_at;
                if (!string(p.key)) return false;
                skipSpace();
                if (m_at >= m_text.size() || m_text[m_at++] != ':') return false;
                if (!value(p.value, depth)) return false;
                m_memberStack.push_back(p);
                skipSpace();
                if (m_at >= m_text.size()) return false;
                const char c = m_text[m_at++];
                if (c == '}') break;
                if (c != ',') return false;
            }
        }
        auto first = m_memberStack.begin() + static_cast<ptrdiff_t>(mark);
        auto last = m_memberStack.end();
        const bool reordered = sortByKey(first, last);
        // Equal keys stay in the order of the text: the second of each run is where the
        // library's reader would first see the key again.
        for (auto it = first; it != last; ++it) {
            if (it == first || !sameKey((it - 1)->key, it->key)) continue;
            if (it->at < m_duplicateAt) {
                m_duplicateAt = it->at;
                m_duplicate = std::string(it->key);
                m_duplicateDepth = depth;
            }
        }
        out.m_kind = Value::Kind::Object;
        out.m_count = static_cast<uint32_t>(last - first);
        if (m_members.capacity() - m_members.size() < out.m_count) moreRoomForMembers(out.m_count);
        out.m_members = m_members.data() + m_members.size();
        for (auto it = first; it != last; ++it) {
            // The library keeps the last of equal keys; a duplicate is refused anyway.
            if (it + 1 != last && sameKey((it + 1)->key, it->key)) {
                --out.m_count;
                continue;
            }
            m_members.push_back({it->key, it->value});
        }
        const auto n = static_cast<uint32_t>(last - first);
        if (reordered && n > kRadixFrom && out.m_count == n) {
            TextOrder& order = m_textOrders.emplace_back();
            order.members = out.m_members;
            order.keyRanks.resize(n);
            for (uint32_t r = 0; r < n; ++r) order.keyRanks[m_sortKeys[r].index] = r;
        }
        m_memberStack.resize(mark);
        return true;
    }

    // Members in key order, equal keys in the order of the text. A few members are put in
    // place one by one, which costs nothing when they already are in order; more are sorted,
    // where the place in the text tells equal keys apart. True when more were sorted: the r-th
    // in key order is then the m_sortKeys[r].index-th of the text.
    template <class It>
    bool sortByKey(It first, It last)
    {
        if (last - first <= 16) {
            for (It i = first + (first != last); i < last; ++i) {
                if (!keyLess(i->key, (i - 1)->key)) continue;
                Pending p = std::move(*i);
                It j = i;
                do {
                    *j = std::move(*(j - 1));
                    --j;
                } while (j != first && keyLess(p.key, (j - 1)->key));
                *j = std::move(p);
            }
            return false;
        }
        const auto n = static_cast<uint32_t>(last - first);
        m_sortKeys.clear();
        m_sortKeys.reserve(n);
        bool sorted = true;
        for (uint32_t i = 0; i < n; ++i) {
            m_sortKeys.push_back({prefixOf(first[i].key), i});
            if (sorted && i > 0 && keyLess(first[i].key, first[i - 1].key)) sorted = false;
        }
        if (sorted) return false;
        // The first eight bytes as one number put most keys in order; equal ones are compared
        // whole, and equal keys keep the order of the text.
        const auto less = [first](const SortKey& a, const SortKey& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            const std::string_view ka = first[a.index].key, kb = first[b.index].key;
            if (keyLess(ka, kb)) return true;
            return !keyLess(kb, ka) && a.index < b.index;
        };
        if (n <= kRadixFrom) {
            std::sort(m_sortKeys.begin(), m_sortKeys.end(), less);
        } else {
            // A large object (the symbols of a file) is put in order of the prefixes in time
            // linear in its size; that order is stable, so only keys of one prefix are left to
            // compare whole, and those are few.
            radixSortByPrefix();
            for (auto run = m_sortKeys.begin(); run != m_sortKeys.end();) {
                auto end = run + 1;
                while (end != m_sortKeys.end() && end->prefix == run->prefix) ++end;
                if (end - run > 1) std::sort(run, end, less);
                run = end;
            }
        }
        m_sortScratch.clear();
        m_sortScratch.reserve(n);
        for (const SortKey& k : m_sortKeys) m_sortScratch.push_back(first[k.index]);
        std::copy(m_sortScratch.begin(), m_sortScratch.end(), first);
        return true;
    }

    struct SortKey {
        uint64_t prefix;
        uint32_t index;
    };

    // From how many members an object's keys are ordered by radix rather than by comparison.
    static constexpr uint32_t kRadixFrom = 256;

    // m_sortKeys in order of their prefixes, a byte at a time from the lowest (least significant
    // digit first), equal prefixes kept in their order. A byte all prefixes share (as the first
    // bytes of names such as "page01_...") needs no pass.
    void radixSortByPrefix()
    {
        const size_t n = m_sortKeys.size();
        uint32_t counts[8][256] = {};
        for (const SortKey& k : m_sortKeys)
            for (int b = 0; b < 8; ++b) ++counts[b][(k.prefix >> (8 * b)) & 0xFF];
        m_radixScratch.resize(n);
        for (int b = 0; b < 8; ++b) {
            uint32_t* count = counts[b];
            if (count[(m_sortKeys[0].prefix >> (8 * b)) & 0xFF] == n) continue;
            uint32_t at = 0;
            for (int d = 0; d < 256; ++d) {
                const uint32_t c = count[d];
                count[d] = at;
                at += c;
            }
            for (const SortKey& k : m_sortKeys) m_radixScratch[count[(k.prefix >> (8 * b)) & 0xFF]++] = k;
            m_sortKeys.swap(m_radixScratch);
        }
    }

    // A key's first eight bytes, the first the highest, shorter keys filled up with zeros: where
    // two of these differ, they are in the order of their keys.
    static uint64_t prefixOf(std::string_view key)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < 8; ++i)
            v = v << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        return v;
    }

    bool number(Value& out)
    {
        const size_t start = m_at;
        const auto digit = [this] {
            return m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9';
        };
        const bool negative = m_text[m_at] == '-';
        if (negative) ++m_at;
        if (!digit()) return false;
        if (m_text[m_at] == '0') {
            ++m_at;
        } else {
            while (digit()) ++m_at;
        }
        const size_t intEnd = m_at;
        bool isFloat = false;
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (!digit()) return false;
            while (digit()) ++m_at;
            isFloat = true;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) ++m_at;
            if (!digit()) return false;
            while (digit()) ++m_at;
            isFloat = true;
        }
        const char* begin = m_text.data() + start;
        const char* end = m_text.data() + m_at;
        if (isFloat) {
            double d = 0;
            if (!shortDecimal(begin, end, d) && !longDecimal(begin, end, d)) return false;
            out.m_kind = Value::Kind::Float;
            out.m_float = d;
            return true;
        }
        const size_t digits = intEnd - start - (negative ? 1 : 0);
        if (digits > 18) return false;  // past what both integer kinds surely hold
        uint64_t u = 0;
        for (const char* p = begin + (negative ? 1 : 0); p != end; ++p)
            u = u * 10 + static_cast<uint64_t>(*p - '0');
        if (negative) {
            out.m_kind = Value::Kind::Integer;
            out.m_integer = -static_cast<int64_t>(u);
        } else {
            out.m_kind = Value::Kind::Unsigned;
            out.m_unsigned = u;
        }
        return true;
    }

    // A decimal without exponent of at most 15 digits, such as content writes ("-12.75"): its
    // digits and the power of ten are both exact doubles, so one division rounds it as the full
    // reading does. False for anything else.
    static bool shortDecimal(const char* begin, const char* end, double& out)
    {
        static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* p = begin;
        const bool negative = *p == '-';
        if (negative) ++p;
        uint64_t digits = 0;
        int count = 0, decimals = 0;
        bool point = false;
        for (; p != end; ++p) {
            if (*p == '.') {
                point = true;
                continue;
            }
            if (*p < '0' || *p > '9' || ++count > 15) return false;
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            if (point) ++decimals;
        }
        const double v = static_cast<double>(digits) / kPow10[decimals];
        out = negative ? -v : v;
        return true;
    }

    // Any other number, where the standard library reads floating point exactly (not every one
    // does: there the full library reads the file).
    static bool longDecimal(const char* begin, const char* end, double& out)
    {
#if defined(__cpp_lib_to_chars)
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        return ec == std::errc() && ptr == end;
#else
        (void)begin;
        (void)end;
        (void)out;
        return false;
#endif
    }

    // At the opening quote; leaves s pointing into the text, or into a decoded copy when the
    // string has escapes. UTF-8 is checked as the library checks it.
    bool string(std::string_view& s)
    {
        const size_t start = ++m_at;
        bool escaped = false;
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                if (!escaped) {
                    s = m_text.substr(start, m_at - start);
                    ++m_at;
                    return true;
                }
                std::string& out = m_decoded.emplace_back();
                if (!decode(m_text.substr(start, m_at - start), out)) return false;
                s = out;
                ++m_at;
                return true;
            }
            if (c == '\\') {
                escaped = true;
                if (++m_at >= m_text.size()) return false;
                ++m_at;  // the escape's letter; checked when decoded
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++m_at;
            } else if (!utf8()) {
                return false;
            }
        }
        return false;
    }

    // One UTF-8 sequence at m_at, as RFC 3629 allows it.
    bool utf8()
    {
        const auto at = [this](size_t i) -> unsigned {
            return m_at + i < m_text.size() ? static_cast<unsigned char>(m_text[m_at + i]) : 0u;
        };
        const unsigned c = at(0);
        const auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
        size_t n = 0;
        if (in(c, 0xC2, 0xDF))
            n = in(at(1), 0x80, 0xBF) ? 2 : 0;
        else if (c == 0xE0)
            n = in(at(1), 0xA0, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
        else if (in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF))
            n = in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
        else if (c == 0xED)
            n = in(at(1), 0x80, 0x9F) && in(at(2), 0x80, 0xBF) ? 3 : 0;
        else if (c == 0xF0)
            n = in(at(1), 0x90, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
        else if (in(c, 0xF1, 0xF3))
            n = in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
        else if (c == 0xF4)
            n = in(at(1), 0x80, 0x8F) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
        m_at += n;
        return n != 0;
    }

    static int hex4(std::string_view s, size_t at)
    {
        if (at + 4 > s.size()) return -1;
        int v = 0;
        for (size_t i = at; i < at + 4; ++i) {
            const char c = s[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return -1;
        }
        return v;
    }

    static void appendUtf8(std::string& out, uint32_t cp)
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

    // The body of a string with escapes (its other bytes already checked).
    static bool decode(std::string_view body, std::string& out)
    {
        out.reserve(body.size());
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] != '\\') {
                out += body[i];
                continue;
            }
            switch (body[++i]) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    const int hi = hex4(body, i + 1);
                    if (hi < 0) return false;
                    i += 4;
                    uint32_t cp = static_cast<uint32_t>(hi);
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low half alone
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (i + 2 >= body.size() || body[i + 1] != '\\' || body[i + 2] != 'u')
                            return false;
                        const int lo = hex4(body, i + 3);
                        if (lo < 0xDC00 || lo > 0xDFFF) return false;
                        i += 6;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(lo) - 0xDC00);
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
    int m_maxDepth = 0;
    bool m_tooDeep = false;
    Value m_root;
    std::vector<Value> m_values;
    std::vector<std::vector<Value>> m_fullValueBlocks;  // values placed before m_values
    std::vector<Member> m_members;
    std::vector<std::vector<Member>> m_fullMemberBlocks;  // members placed before m_members
    std::deque<std::string> m_decoded;  // strings with escapes; a deque keeps them in place
    std::vector<Value> m_itemStack;
    std::vector<Pending> m_memberStack;
    std::vector<SortKey> m_sortKeys;      // scratch of sortByKey
    std::vector<SortKey> m_radixScratch;  // scratch of radixSortByPrefix
    std::vector<Pending> m_sortScratch;   // scratch of sortByKey
    struct TextOrder {
        const Member* members;           // a large object's, whose text is not in key order
        std::vector<uint32_t> keyRanks;  // see textOrder()
    };
    std::vector<TextOrder> m_textOrders;
    size_t m_duplicateAt = std::string_view::npos;
    std::string m_duplicate;
    int m_duplicateDepth = 0;
};

}  // namespace rt::json
