#pragma once

#include <cctype>
#include <string_view>

// Calls fn(name, attributes) for each opening or empty tag of an SVG text, in order. Scanned by
// hand: a regular expression over a tag of a long path recurses once a character, past the stack
// of a sanitizer's build.
template <class Fn>
void forEachTag(std::string_view text, Fn fn)
{
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        size_t end = at + 1;
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == ':' ||
                text[end] == '.' || text[end] == '-' || text[end] == '_'))
            ++end;
        const std::string_view name = text.substr(at + 1, end - at - 1);
        const size_t close = text.find('>', end);
        if (close == std::string_view::npos) return;
        if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0])))
            fn(name, text.substr(end, close - end));
        at = close + 1;
    }
}
