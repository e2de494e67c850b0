// Pieces of the listings' formats, written at `p` into a buffer the caller
// sized, so that every format writes an address, a quoted address and a
// CSV field the same way.
#pragma once

#include <cstring>
#include <string_view>

namespace maskcraft::put {

inline char* Put(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());  // an empty view may have no data at all
    return p + text.size();
}

// "10.0.0.1", quotes included, as JSON writes an address.
template <class Address>
char* PutQuoted(char* p, Address a) {
    *p++ = '"';
    p = a.FormatTo(p);
    *p++ = '"';
    return p;
}

// A CSV field, quoted when it holds a comma, a quote or a line end: at most
// twice its length and two bytes more.
inline char* PutCsvField(char* p, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return Put(p, text);
    *p++ = '"';
    for (const char c : text) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    return p;
}

}  // namespace maskcraft::put
