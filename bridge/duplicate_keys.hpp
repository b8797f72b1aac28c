#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace norvek::bridge {

// A key that occurs more than once in one object of a JSON text. The parsed
// value keeps only the last occurrence, so a record that must refuse repeated
// fields has to look at the text itself.
struct DuplicateKey {
    // JSON pointer (RFC 6901) of the object holding the key; "" is the root.
    std::string object;
    std::string key;

    bool operator==(const DuplicateKey&) const = default;
};

// Every repeated key of the text, in the order of the text; nothing for a text
// that does not parse (the transport has refused it already).
std::vector<DuplicateKey> find_duplicate_keys(std::string_view json_text);

// The duplicates inside the value at `pointer`, their pointers made relative
// to that value: below("/options") turns "/options/attachments/0" into
// "/attachments/0" and drops "/other".
std::vector<DuplicateKey> duplicate_keys_below(const std::vector<DuplicateKey>& duplicates, std::string_view pointer);

// "/" + the key escaped for a JSON pointer ("~" as "~0", "/" as "~1").
std::string pointer_step(std::string_view key);

} // namespace norvek::bridge
