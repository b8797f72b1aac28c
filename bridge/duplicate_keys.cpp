/*
 * Finds repeated object keys by running the JSON library's SAX parser over the raw text, because
 * the parsed value keeps only one occurrence of each key. The scanner keeps a stack of open
 * containers, each with its JSON pointer. Every value event, including the start of a nested
 * container, moves the parent's position, so the pointers stay in step with the text. A text that
 * fails to parse gives no duplicates at all, even those seen before the error.
 */
#include "bridge/duplicate_keys.hpp"

#include <nlohmann/json.hpp>
#include <set>

namespace norvek::bridge {

namespace {

using Json = nlohmann::json;

// Walks the text's events keeping, for each open object, the keys seen so far.
class DuplicateScanner final : public nlohmann::json_sax<Json> {
public:
    std::vector<DuplicateKey> found;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }

    bool start_object(std::size_t) override
    {
        // The pointer comes from the parent before the new frame is pushed; for example, an object
        // under key "a" of the root gets "/a".
        m_stack.push_back(Frame{true, next_pointer(), {}, {}, 0});
        return true;
    }
    bool key(string_t& key) override
    {
        Frame& frame = m_stack.back();
        // A second "id" in the root records {"", "id"}, and every further repeat of it is recorded
        // again.
        if (!frame.keys.insert(key).second)
            found.push_back(DuplicateKey{frame.pointer, key});
        // Remembered so that the value that follows gets pointer_step(key) appended to this
        // object's pointer.
        frame.current_key = key;
        return true;
    }
    bool end_object() override
    {
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        m_stack.push_back(Frame{false, next_pointer(), {}, {}, 0});
        return true;
    }
    bool end_array() override
    {
        m_stack.pop_back();
        return true;
    }
    // Returning false stops the parse, so sax_parse reports failure.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Frame {
        bool object;
        std::string pointer;
        std::set<std::string> keys;
        std::string current_key;
        std::size_t next_index;
    };

    bool value()
    {
        next_pointer();
        return true;
    }

    // The pointer of the value that starts now; moves an array to its next index.
    std::string next_pointer()
    {
        // The root value has the empty pointer.
        if (m_stack.empty())
            return {};
        Frame& parent = m_stack.back();
        if (parent.object)
            return parent.pointer + pointer_step(parent.current_key);
        // Post-increment: the first element of "/list" is "/list/0" and the next is "/list/1".
        return parent.pointer + "/" + std::to_string(parent.next_index++);
    }

    std::vector<Frame> m_stack;
};

} // namespace

std::string pointer_step(std::string_view key)
{
    std::string step = "/";
    for (char c : key) {
        // Each character maps on its own, so "a/b~" becomes "/a~1b~0".
        if (c == '~')
            step += "~0";
        else if (c == '/')
            step += "~1";
        else
            step += c;
    }
    return step;
}

std::vector<DuplicateKey> find_duplicate_keys(std::string_view json_text)
{
    DuplicateScanner scanner;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(json_text.begin(), json_text.end(), &scanner);
    } catch (const std::exception&) {
        // An exception thrown during the parse counts as a failed parse.
        parsed = false;
    }
    if (!parsed)
        return {};
    return std::move(scanner.found);
}

std::vector<DuplicateKey> duplicate_keys_below(const std::vector<DuplicateKey>& duplicates, std::string_view pointer)
{
    std::vector<DuplicateKey> below;
    for (const DuplicateKey& duplicate : duplicates) {
        std::string_view object = duplicate.object;
        if (!object.starts_with(pointer))
            continue;
        std::string_view rest = object.substr(pointer.size());
        // "/optionsX" is a sibling of "/options", not inside it.
        if (!rest.empty() && rest.front() != '/')
            continue;
        // Matching pointers become relative; a duplicate in the value at the pointer itself gets
        // "", its own root.
        below.push_back(DuplicateKey{std::string(rest), duplicate.key});
    }
    return below;
}

} // namespace norvek::bridge
